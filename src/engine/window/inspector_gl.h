// Draws Dear ImGui's triangle lists with the window's GL functions (gl_api), into whatever
// framebuffer is bound: the inspector needs no GL loader of its own.
#pragma once

#include <cstddef>
#include <string>

#include "engine/window/gl_api.h"

struct ImDrawData;

namespace pt::engine {

class InspectorGl {
  public:
    InspectorGl() = default;
    InspectorGl(const InspectorGl&) = delete;
    InspectorGl& operator=(const InspectorGl&) = delete;
    ~InspectorGl();

    // Needs the window's context current and ImGui's context made. False, saying why, on failure.
    bool init(std::string& error);
    void render(const ImDrawData& data);

  private:
    GLuint program_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0, font_ = 0;
    GLint projection_at_ = -1, texture_at_ = -1;
    std::size_t vbo_capacity_ = 0, ibo_capacity_ = 0;
};

}  // namespace pt::engine
