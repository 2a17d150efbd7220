// Names in a value written while the game runs (a scenario's `set`, an edit in the inspector)
// refer to what is loaded now: objects by path in the loaded scenes, components on them,
// assets by name. The same codecs read such values as read scene files.
#pragma once

#include "engine/field_codec.h"

namespace pt::engine {

class LiveNames final : public LoadContext {
  public:
    Id resolve_object(const std::string& path) override;
    Id resolve_component(const std::string& path, const TypeInfo& type) override;
    const Asset* resolve_asset(const std::type_info& kind, const std::string& name) override;
};

}  // namespace pt::engine
