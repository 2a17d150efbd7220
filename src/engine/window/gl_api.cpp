/*
 * Fills the table of GL function pointers and builds shader programs through it. A successful load
 * has to come first, with a context current, because the other calls into GL go through the
 * pointers it sets. It also settles whether the context is ES, and that one flag picks the prelude
 * that compile puts ahead of both stages of each program.
 */
#include "engine/window/gl_api.h"

#include <cstring>

namespace pt::engine::gl {
namespace {
bool g_es = false;
}  // namespace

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
    // Stops at the first missing name: the pointers after it keep what they held, null on a first
    // load, and the ES flag is left as it was.
    PT_GL_FUNCTIONS(PT_GL_LOAD)
#undef PT_GL_LOAD
    // "OpenGL ES 3.0 ..." for ES contexts (WebGL 2 says so too); desktop versions start with
    // the number.
    const auto* version = reinterpret_cast<const char*>(GetString(GL_VERSION));
    g_es = version && std::strstr(version, "OpenGL ES") != nullptr;
    return true;
}

bool is_es() {
    return g_es;
}

bool& es_flag() {
    return g_es;
}

const char* shader_prelude() {
    return g_es ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                : "#version 330 core\n";
}

namespace {

GLuint compile(GLenum kind, const char* defines, const char* source, std::string& error) {
    GLuint s = CreateShader(kind);
    // GL reads the three strings as one source. The prelude leads because GLSL lets only blanks
    // and comments stand before #version.
    const char* parts[] = {shader_prelude(), defines, source};
    ShaderSource(s, 3, parts, nullptr);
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

GLuint make_program(const char* vertex, const char* fragment, std::string& error,
                    const char* defines) {
    GLuint v = compile(GL_VERTEX_SHADER, defines, vertex, error);
    if (!v) return 0;
    GLuint f = compile(GL_FRAGMENT_SHADER, defines, fragment, error);
    if (!f) {
        DeleteShader(v);
        return 0;
    }
    GLuint p = CreateProgram();
    AttachShader(p, v);
    AttachShader(p, f);
    LinkProgram(p);
    // While attached, a shader is only marked for deletion and goes with its program, so a failed
    // link has just the program to delete.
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
