#include "engine/window/gl_api.h"

namespace pt::engine::gl {

#define PT_GL_DEFINE(type, name) type name = nullptr;
PT_GL_FUNCTIONS(PT_GL_DEFINE)
#undef PT_GL_DEFINE

bool load(Loader loader, std::string& error) {
#define PT_GL_LOAD(type, name)                                \
    name = reinterpret_cast<type>(loader("gl" #name));        \
    if (!name) {                                              \
        error = "the OpenGL function gl" #name " is missing"; \
        return false;                                         \
    }
    PT_GL_FUNCTIONS(PT_GL_LOAD)
#undef PT_GL_LOAD
    return true;
}

}  // namespace pt::engine::gl
