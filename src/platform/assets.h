// Assets referenced by name from scene files: sprites, textures, sound clips, materials,
// animation controllers, cut-scenes. They live as long as the program.
#pragma once

#include <string>
#include <string_view>
#include <typeinfo>

namespace pt {

class Asset {
  public:
    explicit Asset(std::string name) : name_(std::move(name)) {}
    virtual ~Asset() = default;
    const std::string& name() const { return name_; }

  private:
    std::string name_;
};

class Sprite : public Asset {
  public:
    using Asset::Asset;
};

// Finds a loaded asset of a kind by name; nullptr when none.
const Asset* find_asset(const std::type_info& kind, std::string_view name);
template <class A>
const A* find_asset(std::string_view name) {
    return static_cast<const A*>(find_asset(typeid(A), name));
}

}  // namespace pt
