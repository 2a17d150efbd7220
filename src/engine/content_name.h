// Names from content files that become file names (templates, assets): they must stay inside
// the content folder, so a scene file can never make the game read some other file.
#pragma once

#include <string>
#include <string_view>

namespace pt::engine {

// Why a name cannot be used as a content name, or an empty string when it can. Rejected: the
// empty name, separators ('/', '\\'), "..", and control characters.
std::string content_name_problem(std::string_view name);

}  // namespace pt::engine
