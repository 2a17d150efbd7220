// The inspector: a Dear ImGui overlay on the game's window, opened and closed with F1. It
// shows the tree of loaded scenes (active flags can be switched), the selected object's
// placement and components with their fields (edited through the reflection table's codecs,
// as a scene file writes them), the settings store the game runs on (list, edit, add, delete),
// the time scale, the frame time and the engine's counters. A copy of one of the content's
// templates can be placed where the camera looks. Edits of placements, active flags and fields,
// and the placed templates, can be saved into the scene files the objects came from. While it has
// the mouse or the keyboard, the game does not see those events.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/window/inspector_edits.h"
#include "engine/window/inspector_gl.h"
#include "engine/window/inspector_model.h"

union SDL_Event;
struct ImGuiContext;

namespace pt::engine {

class Engine;
class SettingsStore;
class Window;

class Inspector {
  public:
    // Plugs into the window's seams; nullptr, saying why, when ImGui cannot draw there. The
    // window and the engine must outlive the inspector, which unplugs itself when it goes.
    static std::unique_ptr<Inspector> attach(Window& window, Engine& engine, std::string& error);
    ~Inspector();
    Inspector(const Inspector&) = delete;
    Inspector& operator=(const Inspector&) = delete;

    bool is_open() const { return open_; }
    void set_open(bool open) { open_ = open; }
    // Shows without letting anything be changed, saying why (a recorded run: an edit is no
    // input a replay could make again). An empty reason lets edits through again.
    void set_read_only(std::string why) { read_only_ = std::move(why); }
    // The object whose components are shown; an empty handle shows none.
    void select(Id object) { selected_ = object; }
    Id selected() const { return selected_; }

  private:
    Inspector(Window& window, Engine& engine) : window_(window), engine_(engine) {}
    // Whether the event is the inspector's alone.
    bool filter(const SDL_Event& e);
    bool over_inspector(float x, float y) const;
    void overlay();
    void draw_saving();
    void draw_placing();
    void draw_counters();
    void draw_tree();
    void draw_object();
    void draw_component(Component& component);
    void draw_field(Component& component, const FieldInfo& field);
    void draw_placement(GameObject& object);
    void draw_store(SettingsStore& store);
    void draw_store_keys(SettingsStore& store);
    void refused(const std::string& what, const std::string& why);

    Window& window_;
    Engine& engine_;
    ImGuiContext* context_ = nullptr;
    bool platform_ready_ = false;
    InspectorGl gl_;
    bool open_ = false;
    // Where the inspector's window was last drawn, in window points, and whether a drag or a
    // popup holds the pointer.
    float window_x0_ = 0, window_y0_ = 0, window_x1_ = 0, window_y1_ = 0;
    bool item_active_ = false, popup_open_ = false;
    Id selected_;
    std::vector<inspect::TreeRow> rows_;
    std::string error_;  // the last edit refused, shown until the next edit
    inspect::UnsavedEdits unsaved_;
    std::vector<std::string> saved_;  // what the last save said, a line per file
    std::string read_only_;           // why nothing may be changed; empty when edits go through
    std::array<float, 120> frame_ms_{};
    std::size_t frame_next_ = 0;
    std::size_t frames_seen_ = 0;         // samples filled, up to the ring's size
    std::vector<std::string> templates_;  // the content's templates, read when the list opens
    std::string template_;                // the one chosen to place
    std::string new_key_;
    int new_type_ = 0;
    float new_value_ = 0;
};

}  // namespace pt::engine
