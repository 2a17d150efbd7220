/*
 * Stands in for a GL driver by giving each function of the PT_GL_FUNCTIONS table a stub that
 * counts its calls and returns a plausible answer. The enum, names, counters and stubs are all
 * expanded from that one table, so one index fits them all. stub_function() finds a stub by its GL
 * name, the stub_calls() overloads read the counters, and TableScope puts the real function
 * pointers back when it ends.
 */
#include "engine/window/gl_stub.h"

#include <array>
#include <cstring>
#include <tuple>
#include <type_traits>

namespace pt::engine::gl {
namespace {

enum class Fn {
#define PT_GL_ENUM(type, name) name,
    PT_GL_FUNCTIONS(PT_GL_ENUM)
#undef PT_GL_ENUM
        count
};

constexpr const char* names[] = {
#define PT_GL_NAME(type, name) #name,
    PT_GL_FUNCTIONS(PT_GL_NAME)
#undef PT_GL_NAME
};

std::array<std::uint64_t, static_cast<std::size_t>(Fn::count)> counts{};
// One counter serves every kind of object. It is raised before use, so the first name is 1 and
// none is 0, which GL keeps for no object. Resetting the call counts does not restart it.
GLuint next_name = 0;

constexpr bool makes_names(Fn f) {
    return f == Fn::GenTextures || f == Fn::GenBuffers || f == Fn::GenVertexArrays ||
           f == Fn::GenFramebuffers || f == Fn::GenRenderbuffers;
}

// What each stub answers: the least a caller needs to go on as with a working driver.
template <Fn F, class R, class... A>
R answer(A... args) {
    ++counts[static_cast<std::size_t>(F)];
    if constexpr (makes_names(F)) {
        // The arguments are unpacked inside the constexpr branch, so only functions with this
        // signature have to fit it.
        const auto [n, out] = std::tuple<A...>(args...);
        for (GLsizei i = 0; i < n; ++i) out[i] = ++next_name;
    } else if constexpr (F == Fn::GetShaderiv || F == Fn::GetProgramiv) {
        *std::get<2>(std::tuple<A...>(args...)) = GL_TRUE;  // compiled, linked
    } else if constexpr (F == Fn::GetShaderInfoLog || F == Fn::GetProgramInfoLog) {
        const auto [object, size, length, log] = std::tuple<A...>(args...);
        if (size > 0) log[0] = '\0';
        if (length) *length = 0;
    }
    if constexpr (F == Fn::CreateShader || F == Fn::CreateProgram) return ++next_name;
    if constexpr (F == Fn::CheckFramebufferStatus) return GL_FRAMEBUFFER_COMPLETE;
    if constexpr (F == Fn::GetString) return reinterpret_cast<const GLubyte*>("no driver");
    // Zero is a valid location, so callers see every uniform as found.
    if constexpr (F == Fn::GetUniformLocation) return 0;
    if constexpr (!std::is_void_v<R>) return R{};
}

template <Fn F, class P>
struct Stub;
// Splits the function pointer type into result and arguments, giving each stub the exact signature
// its table entry has.
template <Fn F, class R, class... A>
struct Stub<F, R (*)(A...)> {
    static R call(A... args) { return answer<F, R, A...>(args...); }
};

// The stubs by name, in the table's order.
void* const stubs[] = {
#define PT_GL_STUB(type, name) reinterpret_cast<void*>(&Stub<Fn::name, type>::call),
    PT_GL_FUNCTIONS(PT_GL_STUB)
#undef PT_GL_STUB
};

}  // namespace

void* stub_function(const char* name) {
    // The table's names have no prefix: "glClear" is looked up as "Clear". Names without "gl", or
    // not in the table, give null.
    if (std::strncmp(name, "gl", 2) != 0) return nullptr;
    for (std::size_t i = 0; i < std::size(names); ++i)
        if (std::strcmp(names[i], name + 2) == 0) return stubs[i];
    return nullptr;
}

std::uint64_t stub_calls() {
    std::uint64_t total = 0;
    for (std::uint64_t c : counts) total += c;
    return total;
}

// Takes the name without its "gl" prefix; an unknown name gives 0, just like a function that was
// not called.
std::uint64_t stub_calls(std::string_view function) {
    for (std::size_t i = 0; i < std::size(names); ++i)
        if (function == names[i]) return counts[i];
    return 0;
}

void reset_stub_calls() {
    counts.fill(0);
}

// One member per function pointer, initialised from the current table, so creating a Saved is what
// takes the copy.
struct TableScope::Saved {
#define PT_GL_SAVE(type, name) type name##_ = name;
    PT_GL_FUNCTIONS(PT_GL_SAVE)
#undef PT_GL_SAVE
    bool es_ = es_flag();
};

TableScope::TableScope() : saved_(new Saved) {}

// Restores the ES flag along with the pointers, since both may have changed while the scope was
// open.
TableScope::~TableScope() {
#define PT_GL_RESTORE(type, name) name = saved_->name##_;
    PT_GL_FUNCTIONS(PT_GL_RESTORE)
#undef PT_GL_RESTORE
    es_flag() = saved_->es_;
    delete saved_;
}

}  // namespace pt::engine::gl
