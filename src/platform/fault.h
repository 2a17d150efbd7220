// Scene faults: an index outside an editor array, a required reference that is empty.
// The engine catches them around the call that hit them, logs scene, object, component and
// field, ends that call, and the game goes on.
#pragma once

#include <exception>
#include <string>

#include "platform/handle.h"

namespace pt {

class SceneFault : public std::exception {
  public:
    SceneFault(std::string detail, Id owner = {}, std::string field = {},
               const void* address = nullptr)
        : detail_(std::move(detail)), owner_(owner), field_(std::move(field)), address_(address) {}
    const char* what() const noexcept override { return detail_.c_str(); }
    const std::string& detail() const { return detail_; }
    // The component whose field it is, when known.
    Id owner() const { return owner_; }
    // The field (with index) when known, e.g. "Levels[5]".
    const std::string& field() const { return field_; }
    // Where the faulty handle lives, so the engine can find its field.
    const void* address() const { return address_; }

  private:
    std::string detail_;
    Id owner_;
    std::string field_;
    const void* address_;
};

// Raises a scene fault from game code for a configuration the scene must not have.
[[noreturn]] void scene_fault(std::string detail);

}  // namespace pt
