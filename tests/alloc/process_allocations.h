// Counts every heap allocation of the process (the engine's, the standard library's and the
// libraries' alike: Bullet, SQLite, FreeType) and the bytes live, by standing in for malloc and
// its kin. The one allocation counter of the tests and the benchmarks: include it in exactly one
// file of an executable of its own, since it replaces the process's allocator entry points.
//
// Under the sanitizers the allocator is theirs: nothing is replaced and `counting` is false, so
// a test that needs the count says it is skipped.
#pragma once

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define PROCESS_ALLOCATIONS_COUNTED 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PROCESS_ALLOCATIONS_COUNTED 0
#endif
#endif
#ifndef PROCESS_ALLOCATIONS_COUNTED
#define PROCESS_ALLOCATIONS_COUNTED 1
#endif

namespace process_allocations {

inline constexpr bool counting = PROCESS_ALLOCATIONS_COUNTED;
inline std::atomic<long long> count{0};
inline std::atomic<long long> live_bytes{0};

// The allocations `work` makes (with those of any other thread meanwhile).
template <class Work>
long long made_by(Work&& work) {
    const long long before = count.load();
    work();
    return count.load() - before;
}

}  // namespace process_allocations

#if PROCESS_ALLOCATIONS_COUNTED

#include <errno.h>
#include <malloc.h>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace process_allocations {

inline void* taken(void* p) {
    if (!p) return p;
    count.fetch_add(1, std::memory_order_relaxed);
    live_bytes.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    return p;
}

inline void given_back(void* p) {
    if (p)
        live_bytes.fetch_sub(static_cast<long long>(malloc_usable_size(p)),
                             std::memory_order_relaxed);
}

}  // namespace process_allocations

extern "C" void* malloc(std::size_t n) {
    return process_allocations::taken(__libc_malloc(n));
}
extern "C" void* calloc(std::size_t a, std::size_t b) {
    return process_allocations::taken(__libc_calloc(a, b));
}
extern "C" void* realloc(void* old, std::size_t n) {
    process_allocations::given_back(old);
    void* p = __libc_realloc(old, n);
    // A failed realloc leaves the old block where it was, still live.
    if (!p && old && n) process_allocations::live_bytes += malloc_usable_size(old);
    return process_allocations::taken(p);
}
// Over-aligned allocations (aligned operator new, Bullet's aligned blocks) come this way.
extern "C" void* memalign(std::size_t alignment, std::size_t n) {
    return process_allocations::taken(__libc_memalign(alignment, n));
}
extern "C" void* aligned_alloc(std::size_t alignment, std::size_t n) {
    return process_allocations::taken(__libc_memalign(alignment, n));
}
extern "C" int posix_memalign(void** out, std::size_t alignment, std::size_t n) {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* p = process_allocations::taken(__libc_memalign(alignment, n));
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
extern "C" void free(void* p) {
    process_allocations::given_back(p);
    __libc_free(p);
}

#endif
