/*
 * Returns the reason for the first check a name fails, so later problems go unreported.
 */
#include "engine/content_name.h"

namespace pt::engine {

std::string content_name_problem(std::string_view name) {
    if (name.empty()) return "the name is empty";
    if (name.find_first_of("/\\") != std::string_view::npos)
        return "a name may not contain '/' or '\\'";
    if (name.find("..") != std::string_view::npos) return "a name may not contain \"..\"";
    // Without the cast, UTF-8 bytes above 0x7f could be negative and count as control characters.
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return "a name may not contain control characters";
    return {};
}

}  // namespace pt::engine
