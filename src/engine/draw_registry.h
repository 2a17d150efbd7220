// The components drawing needs, listed while they are live (active and enabled), so a frame's
// drawing visits what it draws and never walks the whole world.
//
// Entries hold a component's id beside its address and are checked against the running world
// before use: an entry left behind by a world that ended without calls is dropped unread.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/engine.h"
#include "platform/handle.h"

namespace pt {
class Renderer;
class Camera;
class Light;
class RenderSettings;
class Canvas;
class ParticleSystem;
class HudMarker;
class FocusPause;
class ScrollRect;
}  // namespace pt

namespace pt::engine {

template <class T>
class LiveList {
  public:
    void add(T& c) { entries_.push_back({c.id(), &c, &c, &current_world()}); }
    void remove(const T& c) {
        for (std::size_t i = entries_.size(); i-- > 0;) {
            if (entries_[i].id == c.id()) {
                entries_[i] = entries_.back();
                entries_.pop_back();
                return;
            }
        }
    }
    // Calls f(T&) for every entry of this world, in no particular order.
    template <class F>
    void for_each(const World& world, F&& f) {
        for (std::size_t i = 0; i < entries_.size();) {
            Entry& e = entries_[i];
            if (e.world == &world) {
                const Component* found = world.find_component(e.id);
                if (!found || found != e.base) {
                    entries_[i] = entries_.back();
                    entries_.pop_back();
                    continue;
                }
                f(*e.ptr);
            }
            ++i;
        }
    }
    std::size_t size() const { return entries_.size(); }

  private:
    struct Entry {
        Id id;
        T* ptr;                 // followed only once `base` is what the id finds
        const Component* base;  // the same address, taken while it was live
        const World* world;
    };
    std::vector<Entry> entries_;
};

struct DrawRegistry {
    LiveList<Renderer> renderers;
    LiveList<Camera> cameras;
    LiveList<Light> lights;
    LiveList<RenderSettings> settings;
    LiveList<Canvas> canvases;
    LiveList<ParticleSystem> particles;
    LiveList<HudMarker> markers;
    LiveList<FocusPause> focus_pauses;
    LiveList<ScrollRect> scroll_rects;
};

// The running engine's lists.
DrawRegistry& draw_registry();

}  // namespace pt::engine
