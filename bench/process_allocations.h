// Counts every heap allocation of the process, the engine's, the standard library's and the
// libraries' alike, and the bytes live, by standing in for malloc and its kin. Include it in
// exactly one file of a benchmark executable of its own: it replaces the process's allocator
// entry points.
#pragma once

#include <malloc.h>

#include <atomic>
#include <cstddef>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
}

namespace process_allocations {

inline std::atomic<long long> count{0};
inline std::atomic<long long> live_bytes{0};

inline void taken(void* p) {
    if (!p) return;
    count.fetch_add(1, std::memory_order_relaxed);
    live_bytes.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
}

inline void given_back(void* p) {
    if (p)
        live_bytes.fetch_sub(static_cast<long long>(malloc_usable_size(p)),
                             std::memory_order_relaxed);
}

}  // namespace process_allocations

extern "C" void* malloc(std::size_t n) {
    void* p = __libc_malloc(n);
    process_allocations::taken(p);
    return p;
}
extern "C" void* calloc(std::size_t a, std::size_t b) {
    void* p = __libc_calloc(a, b);
    process_allocations::taken(p);
    return p;
}
extern "C" void* realloc(void* old, std::size_t n) {
    process_allocations::given_back(old);
    void* p = __libc_realloc(old, n);
    process_allocations::taken(p);
    return p;
}
extern "C" void free(void* p) {
    process_allocations::given_back(p);
    __libc_free(p);
}
