// A GL function table that draws nothing: every function only counts its calls and answers
// what a working driver would (fresh object names, compiled shaders, a complete framebuffer).
// With it the renderer runs without a context or a driver, so a benchmark measures our own
// drawing code alone (reading the scene, culling, batching, laying out the interface and
// submitting the commands) and a test can count the calls a frame makes.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/window/gl_api.h"

namespace pt::engine::gl {

// A loader for GlRenderer::init that hands out the counting stubs.
void* stub_function(const char* name);

// Calls made through the stubs since the last reset, in total and per function ("DrawArrays").
std::uint64_t stub_calls();
std::uint64_t stub_calls(std::string_view function);
void reset_stub_calls();

// Saves the function table (and whether it is ES's) on construction and puts it back on
// destruction, so stubs or another context's table loaded meanwhile do not outlive their use
// (a real window in the same process keeps drawing).
class TableScope {
  public:
    TableScope();
    ~TableScope();
    TableScope(const TableScope&) = delete;
    TableScope& operator=(const TableScope&) = delete;

  private:
    struct Saved;
    Saved* saved_;
};

}  // namespace pt::engine::gl
