/*
 * Defines the OpenGL function pointers, fills them through the caller's loader and builds shader
 * programs with them. `load` must succeed before `make_program` is called, as the pointers start
 * out null.
 */
#include "engine/window/gl_api.h"

namespace pt::engine::gl {

#define PT_GL_DEFINE(type, name) type name = nullptr;
PT_GL_FUNCTIONS(PT_GL_DEFINE)
#undef PT_GL_DEFINE

bool load(Loader loader, std::string& error) {
// The first missing name ends the load, leaving the pointers before it set and those after it
// untouched.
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

namespace {

GLuint compile(GLenum kind, const char* source, std::string& error) {
    GLuint s = CreateShader(kind);
    ShaderSource(s, 1, &source, nullptr);
    CompileShader(s);
    GLint ok = 0;
    GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok) return s;
    char log[2048];
    GetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string("a shader did not compile: ") + log;
    DeleteShader(s);
    return 0;
}

}  // namespace

GLuint make_program(const char* vertex, const char* fragment, std::string& error) {
    GLuint v = compile(GL_VERTEX_SHADER, vertex, error);
    if (!v) return 0;
    GLuint f = compile(GL_FRAGMENT_SHADER, fragment, error);
    if (!f) {
        DeleteShader(v);
        return 0;
    }
    GLuint p = CreateProgram();
    AttachShader(p, v);
    AttachShader(p, f);
    LinkProgram(p);
    // Deleting an attached shader only marks it; GL frees it when the program goes, so every path
    // after linking is covered.
    DeleteShader(v);
    DeleteShader(f);
    GLint ok = 0;
    GetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        GetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("a shader program did not link: ") + log;
        DeleteProgram(p);
        return 0;
    }
    return p;
}

}  // namespace pt::engine::gl
