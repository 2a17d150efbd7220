#include "engine/sanitizer_support.h"

#ifdef PAWTOWN_LSAN_SUPPRESSIONS
#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

// Every program of the sanitizer build reads the tree's list of leaks that are not ours (the
// libraries below the window) without being told: a bare `build/asan/pawtown play` too. An
// LSAN_OPTIONS given on top still applies.
extern "C" const char* __lsan_default_options() {
    return "suppressions=\"" PAWTOWN_LSAN_SUPPRESSIONS "\"";
}
// Nothing calls the hook above by name, so a program would leave this file out of the engine's
// archive; the build asks for this symbol in every program that links the engine, which brings
// the file, and the hook with it.
extern "C" const char pawtown_reads_lsan_suppressions = 1;
#endif

namespace pt::engine {

void keep_libraries_for_leak_reports() {
#ifdef PAWTOWN_LSAN_SUPPRESSIONS
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            if (info->dlpi_name && *info->dlpi_name)
                static_cast<std::vector<std::string>*>(out)->emplace_back(info->dlpi_name);
            return 0;
        },
        &names);
    // Opening a loaded library again with RTLD_NODELETE keeps it mapped through any dlclose.
    for (const std::string& name : names)
        dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

}  // namespace pt::engine
