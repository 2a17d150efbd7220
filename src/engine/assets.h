// The asset registry: every asset a scene file may name, read from content/assets/*.json.
// A file lists assets by kind, {"sprites": ["coin", "lock"]}; an entry is a name or an object
// {"name": "bark", ...} carrying what that kind needs. Each kind is one line in the table of
// kinds in assets.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>

#include "platform/assets.h"

namespace pt::engine {

class AssetRegistry {
  public:
    // Replaces the registry with the assets of every *.json file in a folder, read in name
    // order. Throws LoadError naming the file on a malformed file, an unknown kind or a name
    // given twice within a kind; the registry is then left as it was.
    void load_folder(const std::string& folder);
    // The asset of a kind by name; nullptr when none.
    const Asset* find(const std::type_info& kind, std::string_view name) const;
    std::size_t size() const { return assets_.size(); }
    void clear();
    // Changes whenever the assets are replaced or cleared, so that a holder of an asset pointer
    // outside the scenes (the sky) can tell that its asset is gone.
    std::uint64_t generation() const { return generation_; }

    // The key of a kind in asset files ("sprites"), or nullptr for a type that is no asset kind.
    static const char* kind_name(const std::type_info& kind);

    // The failure find_asset last wrote to the log, so that a broken folder is said once.
    std::string reported_failure;

  private:
    friend const AssetRegistry& loaded_assets();
    void read_folder(const std::string& folder, bool folder_required);

    std::map<std::pair<std::type_index, std::string>, std::unique_ptr<Asset>, std::less<>> assets_;
    std::string folder_;      // the folder read last
    bool chosen_ = false;     // loaded explicitly: stays until cleared
    bool attempted_ = false;  // folder_ was read (or failed to read)
    std::string failure_;     // why reading folder_ failed, when it did
    std::uint64_t generation_ = 0;
};

// The running engine's registry, as it is (for loading it explicitly). Each engine has its own:
// materials are changed by the game, and those changes end with the engine.
AssetRegistry& asset_registry();
// The running engine's registry, read on first use from its content root's assets/ folder
// unless it was loaded explicitly. A missing folder means no assets. Throws LoadError while
// that folder holds a malformed file.
const AssetRegistry& loaded_assets();

}  // namespace pt::engine
