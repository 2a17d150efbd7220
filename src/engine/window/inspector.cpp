/*
 * Draws a debugging panel over the running game with ImGui and lets it change objects, settings
 * and the time scale. attach hooks it into the window twice: filter sees input events and decides
 * which ones the game must not get, and overlay builds and renders the panel. Panels read the
 * current state again each frame, edit a copy and write it back. Accepted edits to objects are
 * noted in unsaved_ until the save button writes them to the scene files. A text in read_only_
 * disables the editing controls.
 */
#include "engine/window/inspector.h"

#include <SDL2/SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cstdint>

#include "engine/engine.h"
#include "engine/settings_store.h"
#include "engine/template_store.h"
#include "engine/window/inspector_placing.h"
#include "engine/window/window.h"
#include "platform/object.h"
#include "platform/time.h"

namespace pt::engine {
namespace {

using nlohmann::json;

const ImVec4 kDimmed(0.55f, 0.55f, 0.55f, 1);
const ImVec4 kRefused(1, 0.45f, 0.4f, 1);

bool is_mouse(Uint32 type) {
    return type == SDL_MOUSEMOTION || type == SDL_MOUSEBUTTONDOWN || type == SDL_MOUSEBUTTONUP ||
           type == SDL_MOUSEWHEEL || type == SDL_FINGERDOWN || type == SDL_FINGERUP ||
           type == SDL_FINGERMOTION;
}

bool is_keyboard(Uint32 type) {
    return type == SDL_KEYDOWN || type == SDL_KEYUP || type == SDL_TEXTINPUT ||
           type == SDL_TEXTEDITING;
}

// A handle as an ImGui id that stays the same for the object's whole life.
const void* id_of(Id id) {
    // The index fills the upper half and the generation the lower, so index 2 with generation 5
    // becomes 0x200000005. An object that takes over an index under a new generation does not
    // inherit the widget state of the old one.
    return reinterpret_cast<const void*>((std::uintptr_t(id.index) << 32) | id.generation);
}

// Up to four floats of a scene-file array ([x, y, z], [r, g, b, a]).
void floats_of(const json& j, float* out, int n) {
    // Always fills all `n` floats, with 0 for whatever is absent or not a number: [1, "a"] read as
    // three gives 1, 0, 0.
    for (int i = 0; i < n; ++i)
        out[i] = j.is_array() && i < static_cast<int>(j.size()) && j[i].is_number()
                     ? j[i].get<float>()
                     : 0.0f;
}

json array_of(const float* v, int n) {
    json out = json::array();
    for (int i = 0; i < n; ++i) out.push_back(v[i]);
    return out;
}

// A value written the way the scene file shows it, cut short for one line.
std::string one_line(const json& value) {
    // Bytes that are not valid UTF-8 are replaced, since by default dump throws on them.
    std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
    // 57 characters and three dots make exactly the 60 allowed.
    if (text.size() > 60) text = text.substr(0, 57) + "...";
    return text;
}

}  // namespace

std::unique_ptr<Inspector> Inspector::attach(Window& window, Engine& engine, std::string& error) {
    // Owned from the start, so each early return below runs the destructor, which undoes just the
    // steps that were reached.
    std::unique_ptr<Inspector> in(new Inspector(window, engine));
    IMGUI_CHECKVERSION();
    in->context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(in->context_);
    ImGuiIO& io = ImGui::GetIO();
    // The inspector writes no file: no window layout, no log beside the game.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    if (!ImGui_ImplSDL2_InitForOpenGL(window.sdl_window(), window.gl_context())) {
        error = "the inspector could not take the window's input";
        return nullptr;
    }
    // Tells the destructor that the SDL backend needs shutting down, which must not happen if its
    // start failed.
    in->platform_ready_ = true;
    if (!in->gl_.init(error)) return nullptr;
    // The callbacks hold a plain pointer. It stays right when the unique_ptr is moved, and the
    // destructor takes the callbacks away before the object goes.
    Inspector* self = in.get();
    window.set_event_filter([self](const SDL_Event& e) { return self->filter(e); });
    window.set_overlay([self] { self->overlay(); });
    return in;
}

Inspector::~Inspector() {
    // The hooks go first, so the window cannot call into an inspector that is half torn down.
    window_.set_event_filter(nullptr);
    window_.set_overlay(nullptr);
    if (!context_) return;
    ImGui::SetCurrentContext(context_);
    if (platform_ready_) ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(context_);
}

// True keeps the event from the game. The order of the tests matters: F1 works even while the
// panel is closed, ImGui hears an event before it is judged, and releases are let through before
// any test of position.
bool Inspector::filter(const SDL_Event& e) {
    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F1) {
        // Holding the key sends repeats, which would flicker the panel open and shut.
        if (!e.key.repeat) open_ = !open_;
        return true;
    }
    if (e.type == SDL_KEYUP && e.key.keysym.sym == SDLK_F1) return true;
    // Closed, ImGui hears nothing: its queue of typed characters would only grow.
    if (!open_) return false;
    ImGui::SetCurrentContext(context_);
    ImGui_ImplSDL2_ProcessEvent(&e);
    // Letting go always reaches the game too, so nothing it saw pressed stays held.
    if (e.type == SDL_KEYUP || e.type == SDL_MOUSEBUTTONUP || e.type == SDL_FINGERUP) return false;
    const ImGuiIO& io = ImGui::GetIO();
    if (e.type == SDL_MOUSEMOTION) return over_inspector(e.motion.x, e.motion.y);
    if (e.type == SDL_MOUSEBUTTONDOWN) return over_inspector(e.button.x, e.button.y);
    if (e.type == SDL_FINGERDOWN || e.type == SDL_FINGERMOTION) {
        // SDL gives touch positions as shares of the window: 0.5 in a window 1280 wide is 640.
        int w = 0, h = 0;
        SDL_GetWindowSize(window_.sdl_window(), &w, &h);
        return over_inspector(e.tfinger.x * static_cast<float>(w),
                              e.tfinger.y * static_cast<float>(h));
    }
    // Of the mouse and touch events only the wheel gets this far, the others having returned
    // above.
    if (is_mouse(e.type)) return io.WantCaptureMouse;
    if (is_keyboard(e.type)) return io.WantCaptureKeyboard;
    return false;
}

// Decided by where the pointer is now, not by what ImGui knew at its last frame: a pointer that
// jumps onto the game and clicks at once must reach the game.
bool Inspector::over_inspector(float x, float y) const {
    // A drag may leave the panel and a popup may stick out of it, so while either is going on the
    // pointer belongs to the inspector everywhere.
    if (open_ && (popup_open_ || item_active_)) return true;
    return open_ && x >= window_x0_ && y >= window_y0_ && x < window_x1_ && y < window_y1_;
}

void Inspector::overlay() {
    if (!open_) return;
    ImGui::SetCurrentContext(context_);
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    // Applies only the first time the window appears, so moving or resizing it lasts for the
    // session. With no layout file, the next run starts here again.
    ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(460, 560), ImGuiCond_FirstUseEver);
    // False when the panel is collapsed, yet End has to be called either way. The close button
    // clears open_ through the pointer, which stops the overlay from the next frame on.
    const bool expanded = ImGui::Begin("Inspector (F1)", &open_);
    // over_inspector tests the pointer against this rectangle when events arrive between frames.
    window_x0_ = ImGui::GetWindowPos().x;
    window_y0_ = ImGui::GetWindowPos().y;
    window_x1_ = window_x0_ + ImGui::GetWindowWidth();
    window_y1_ = window_y0_ + ImGui::GetWindowHeight();
    if (expanded) {
        draw_counters();
        if (!read_only_.empty())
            ImGui::TextColored(kDimmed, "Shown only, nothing can be changed: %s",
                               read_only_.c_str());
        if (!error_.empty()) ImGui::TextColored(kRefused, "%s", error_.c_str());
        if (ImGui::BeginTabBar("tabs")) {
            if (ImGui::BeginTabItem("Scenes")) {
                // The tree is listed after saving and placing have run, and the object comes after
                // the tree, so a click in the tree shows its object in the same frame.
                draw_saving();
                draw_placing();
                draw_tree();
                draw_object();
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("Settings")) {
                draw_store(current_store());
                ImGui::EndTabItem();
            }
            ImGui::EndTabBar();
        }
    }
    // Noted while the ImGui frame is still being built, for over_inspector to use until the next
    // one.
    item_active_ = ImGui::IsAnyItemActive();
    popup_open_ =
        ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
    ImGui::End();
    ImGui::Render();
    gl_.render(*ImGui::GetDrawData());
}

void Inspector::refused(const std::string& what, const std::string& why) {
    // An empty `why` means success and wipes the previous message, so callers report every
    // attempt, not just failures.
    error_ = why.empty() ? std::string() : what + ": " + why;
}

// Edits change the running game only until they are saved into the scene files they came from.
void Inspector::draw_saving() {
    const std::size_t n = unsaved_.size();
    ImGui::BeginDisabled(n == 0 || !read_only_.empty());
    const std::string label = n == 0 ? std::string("No edits to save")
                                     : "Save " + std::to_string(n) + (n == 1 ? " edit" : " edits") +
                                           " to the scene files";
    // The result lines stay on screen until the next save replaces them.
    if (ImGui::Button(label.c_str())) saved_ = unsaved_.save();
    ImGui::EndDisabled();
    if (unsaved_.without_a_file() > 0) {
        ImGui::SameLine();
        ImGui::TextColored(kDimmed, "(%zu of objects from no scene file: not saved)",
                           unsaved_.without_a_file());
    }
    // The start of the line alone decides the colour: anything that does not begin with "saved "
    // is shown as a refusal.
    for (const std::string& line : saved_)
        ImGui::TextColored(line.starts_with("saved ") ? kDimmed : kRefused, "%s", line.c_str());
}

// A new piece of the level where the camera looks, selected so it can be moved at once.
void Inspector::draw_placing() {
    ImGui::BeginDisabled(!read_only_.empty());
    ImGui::SetNextItemWidth(160);
    if (ImGui::BeginCombo("##template", template_.empty() ? "template..." : template_.c_str())) {
        // The templates are listed once when the list opens, not on each frame it stays open.
        if (ImGui::IsWindowAppearing()) templates_ = engine_.scenes().templates().available();
        for (const std::string& name : templates_)
            if (ImGui::Selectable(name.c_str(), name == template_)) template_ = name;
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    // Nested inside the block above: the button is disabled when the inspector is read-only or
    // when no template is chosen.
    ImGui::BeginDisabled(template_.empty());
    if (ImGui::Button("Place where the camera looks")) {
        Vec3 at;
        std::string why;
        Id placed;
        // `at` is used only if a point was found. Otherwise `why` holds the reason, `placed` stays
        // empty and the selection is left alone.
        if (inspect::looked_at(at, why))
            placed = inspect::place_template(engine_, template_, at, unsaved_, why);
        refused("placing " + template_, why);
        if (!placed.empty()) selected_ = placed;
    }
    ImGui::EndDisabled();
    ImGui::EndDisabled();
}

void Inspector::draw_counters() {
    const inspect::Counters c = inspect::counters(engine_);
    // frame_ms_ is a ring: the newest time overwrites the oldest, and frame_next_ then points at
    // the oldest one left.
    frame_ms_[frame_next_] = c.frame_ms;
    frame_next_ = (frame_next_ + 1) % frame_ms_.size();
    frames_seen_ = std::min(frames_seen_ + 1, frame_ms_.size());
    float sum = 0, most = 0;
    // The sum covers the whole ring, so slots not written yet must hold zero. After frames of 10,
    // 20 and 30 ms the mean is 60 / 3 = 20.
    for (float ms : frame_ms_) {
        sum += ms;
        most = std::max(most, ms);
    }
    ImGui::Text("frame %.1f ms   mean %.1f ms   longest %.1f ms", static_cast<double>(c.frame_ms),
                static_cast<double>(sum / static_cast<float>(frames_seen_)),
                static_cast<double>(most));
    // Starting at frame_next_ draws the ring from oldest to newest. The scale reaches at least 20
    // ms, so small wobbles between fast frames do not fill the graph.
    ImGui::PlotLines("##frames", frame_ms_.data(), static_cast<int>(frame_ms_.size()),
                     static_cast<int>(frame_next_), "last 2 s", 0.0f, std::max(most, 20.0f),
                     ImVec2(ImGui::GetContentRegionAvail().x, 36));
    ImGui::Text("objects %zu   routines %zu   delayed calls %zu   trigger pairs %zu", c.objects,
                c.routines, c.delayed_calls, c.trigger_pairs);
    float scale = c.time_scale;
    ImGui::BeginDisabled(!read_only_.empty());
    ImGui::SetNextItemWidth(160);
    if (ImGui::DragFloat("time scale", &scale, 0.01f, 0.0f, 100.0f, "%.3f"))
        pt::time::set_scale(scale);
    ImGui::SameLine();
    if (ImGui::SmallButton("1x")) pt::time::set_scale(1);
    ImGui::EndDisabled();
}

// The rows are a flat list with a depth each, parents before their children. Indenting and folding
// are done by hand here, which is why the nodes push nothing onto ImGui's own tree stack.
void Inspector::draw_tree() {
    inspect::list_tree(engine_.world(), rows_);
    ImGui::BeginChild("tree", ImVec2(0, 200), true);
    int closed_below = -1;  // rows deeper than this sit under a closed node
    for (const inspect::TreeRow& row : rows_) {
        // With depths 0, 1, 2, 1 and the second row closed, the row of depth 2 is skipped, and the
        // next of depth 1 ends the skipping.
        if (closed_below >= 0 && row.depth > closed_below) continue;
        closed_below = -1;
        ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_NoTreePushOnOpen |
                                   ImGuiTreeNodeFlags_OpenOnArrow |
                                   ImGuiTreeNodeFlags_SpanAvailWidth;
        if (!row.has_children) flags |= ImGuiTreeNodeFlags_Leaf;
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() +
                             static_cast<float>(row.depth) * ImGui::GetFontSize());
        bool opened;
        if (row.scene) {
            ImGui::PushID(row.label.data());
            opened = ImGui::TreeNodeEx("##scene", flags | ImGuiTreeNodeFlags_DefaultOpen, "%.*s",
                                       static_cast<int>(row.label.size()), row.label.data());
            ImGui::PopID();
        } else {
            GameObject* object = engine_.world().find_object(row.object);
            // A handle that no longer resolves gets no row.
            if (!object) continue;
            ImGui::PushID(id_of(row.object));
            // The box shows the object's own switch, while the dimmed text below also reflects
            // inactive parents. A ticked object can therefore be grey.
            bool active = row.active_self;
            ImGui::BeginDisabled(!read_only_.empty());
            if (ImGui::Checkbox("##active", &active)) {
                engine_.world().set_active(*object, active);
                unsaved_.active(engine_.world(), *object);
            }
            ImGui::EndDisabled();
            ImGui::SameLine();
            if (row.object == selected_) flags |= ImGuiTreeNodeFlags_Selected;
            if (!row.active_in_hierarchy) ImGui::PushStyleColor(ImGuiCol_Text, kDimmed);
            opened = ImGui::TreeNodeEx("##object", flags, "%.*s",
                                       static_cast<int>(row.label.size()), row.label.data());
            if (!row.active_in_hierarchy) ImGui::PopStyleColor();
            // A click on the arrow only folds or unfolds the node and leaves the selection as it
            // was.
            if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) selected_ = row.object;
            ImGui::PopID();
        }
        if (!opened) closed_below = row.depth;
    }
    ImGui::EndChild();
}

void Inspector::draw_object() {
    // The selection is a handle looked up anew each frame, so an object destroyed by the game
    // simply drops out of the panel instead of leaving a dangling pointer.
    GameObject* object = engine_.world().find_object(selected_);
    if (!object) {
        selected_ = {};
        ImGui::TextColored(kDimmed, "Select an object in the tree.");
        return;
    }
    // Widgets of different objects share labels such as "position", and this id keeps their
    // editing state apart.
    ImGui::PushID(id_of(selected_));
    ImGui::Text("%s", object->path().c_str());
    ImGui::TextColored(kDimmed, "scene %s   tag %s   layer %d", object->scene_name().c_str(),
                       object->tag().c_str(), object->layer());
    ImGui::BeginDisabled(!read_only_.empty());
    draw_placement(*object);
    for (const auto& component : object->components()) draw_component(*component);
    ImGui::EndDisabled();
    ImGui::PopID();
}

void Inspector::draw_placement(GameObject& object) {
    if (!ImGui::CollapsingHeader("Transform", ImGuiTreeNodeFlags_DefaultOpen)) return;
    static const char* const labels[] = {"position", "rotation", "scale"};
    for (int i = 0; i < 3; ++i) {
        // The index serves as the enum value too, so the labels must stay in the order of
        // inspect::Placement.
        const auto part = static_cast<inspect::Placement>(i);
        float v[3];
        floats_of(inspect::read_placement(object, part), v, 3);
        // Rotation moves ten times faster per pixel than position and scale.
        if (ImGui::DragFloat3(labels[i], v, part == inspect::Placement::rotation ? 0.5f : 0.05f)) {
            const std::string why = inspect::write_placement(object, part, array_of(v, 3));
            refused(labels[i], why);
            // Only an accepted change counts as unsaved. A refused one disappears by itself,
            // because the values are read from the object again next frame.
            if (why.empty()) unsaved_.placement(engine_.world(), object, part);
        }
    }
}

void Inspector::draw_component(Component& component) {
    const TypeInfo& type = component.type();
    ImGui::PushID(id_of(component.id()));
    // Only a Behaviour can be switched on and off, so other components get no box.
    auto* behaviour = dynamic_cast<Behaviour*>(&component);
    if (behaviour) {
        bool enabled = behaviour->enabled();
        if (ImGui::Checkbox("##enabled", &enabled))
            engine_.world().set_enabled(*behaviour, enabled);
        ImGui::SameLine();
    }
    if (ImGui::CollapsingHeader(type.name.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
        if (type.fields.empty()) ImGui::TextColored(kDimmed, "no fields");
        for (const FieldInfo& field : type.fields) draw_field(component, field);
    }
    ImGui::PopID();
}

// The value travels as JSON. Each case copies it into a local for its widget and sets `edited`
// only when the user changed something, and the code after the switch is the single place that
// writes. Values of an unexpected type show a fallback such as 0 and are not written back unless
// edited.
void Inspector::draw_field(Component& component, const FieldInfo& field) {
    const json value = inspect::read_field(component, field);
    const char* name = field.name.c_str();
    json edited;
    switch (inspect::kind_of(field)) {
        case inspect::FieldKind::integer: {
            int v = value.is_number() ? value.get<int>() : 0;
            if (ImGui::DragInt(name, &v)) edited = v;
            break;
        }
        case inspect::FieldKind::real: {
            float v = value.is_number() ? value.get<float>() : 0;
            if (ImGui::DragFloat(name, &v, 0.01f)) edited = v;
            break;
        }
        case inspect::FieldKind::boolean: {
            bool v = value.is_boolean() && value.get<bool>();
            if (ImGui::Checkbox(name, &v)) edited = v;
            break;
        }
        case inspect::FieldKind::text: {
            std::string v = value.is_string() ? value.get<std::string>() : "";
            // Text is handed over on Enter, so the component never sees half-typed strings.
            if (ImGui::InputText(name, &v, ImGuiInputTextFlags_EnterReturnsTrue)) edited = v;
            break;
        }
        case inspect::FieldKind::vec2:
        case inspect::FieldKind::vec3:
        case inspect::FieldKind::rotation: {
            // Rotations are edited as three numbers, like a vec3.
            const int n = inspect::kind_of(field) == inspect::FieldKind::vec2 ? 2 : 3;
            float v[3];
            floats_of(value, v, n);
            if (n == 2 ? ImGui::DragFloat2(name, v, 0.05f) : ImGui::DragFloat3(name, v, 0.05f))
                edited = array_of(v, n);
            break;
        }
        case inspect::FieldKind::color: {
            float v[4];
            floats_of(value, v, 4);
            if (ImGui::ColorEdit4(name, v, ImGuiColorEditFlags_Float)) {
                // Numbers typed into the colour fields can lie outside 0 to 1, so they are limited
                // before being written.
                for (float& c : v) c = std::clamp(c, 0.0f, 1.0f);
                edited = array_of(v, 4);
            }
            break;
        }
        case inspect::FieldKind::enumeration: {
            const auto& names = inspect::choices(field);
            const std::string current = value.is_string() ? value.get<std::string>() : "?";
            if (ImGui::BeginCombo(name, current.c_str())) {
                for (const std::string& choice : names)
                    if (ImGui::Selectable(choice.c_str(), choice == current)) edited = choice;
                ImGui::EndCombo();
            }
            break;
        }
        // References and the remaining kinds are only displayed: `edited` stays null and nothing
        // is written.
        case inspect::FieldKind::reference:
            ImGui::LabelText(name, "%s",
                             value.is_string() ? value.get<std::string>().c_str() : "none");
            break;
        case inspect::FieldKind::other:
            ImGui::LabelText(name, "%s", one_line(value).c_str());
            // The full value, indented, appears on hover, up to 4000 characters so that a huge one
            // cannot swamp the tooltip.
            if (ImGui::IsItemHovered())
                ImGui::SetTooltip("%s", value.dump(2, ' ', false, json::error_handler_t::replace)
                                            .substr(0, 4000)
                                            .c_str());
            break;
    }
    // Null means the widget was left alone, as on nearly every frame.
    if (edited.is_null()) return;
    const std::string why = inspect::write_field(component, field, edited);
    refused(component.type().name + "." + field.name, why);
    // Noted for saving only once the component has taken the value.
    if (why.empty()) unsaved_.field(engine_.world(), component, field);
}

void Inspector::draw_store(SettingsStore& store) {
    ImGui::TextColored(kDimmed, "%s", store.path().empty() ? "(in memory)" : store.path().c_str());
    ImGui::BeginDisabled(!read_only_.empty());
    draw_store_keys(store);
    ImGui::EndDisabled();
}

void Inspector::draw_store_keys(SettingsStore& store) {
    if (ImGui::BeginTable(
            "keys", 3,
            ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY | ImGuiTableFlags_BordersInnerV,
            ImVec2(0, 300))) {
        ImGui::TableSetupColumn("key");
        ImGui::TableSetupColumn("value");
        ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed, 50);
        for (const SettingsStore::Entry& entry : store.list()) {
            // Each row repeats the names "##v", "delete" and "confirm". The key as id keeps them
            // apart, so a popup belongs to the row whose button opened it.
            ImGui::PushID(entry.key.c_str());
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(entry.key.c_str());
            ImGui::TableNextColumn();
            ImGui::SetNextItemWidth(-1);
            if (entry.type == ValueType::int32) {
                int v = entry.int_value;
                // A typed number is stored on Enter, not at each digit.
                if (ImGui::InputInt("##v", &v, 1, 10, ImGuiInputTextFlags_EnterReturnsTrue))
                    store.set_int(entry.key, v);
            } else {
                float v = entry.float_value;
                if (ImGui::InputFloat("##v", &v, 0, 0, "%.4g",
                                      ImGuiInputTextFlags_EnterReturnsTrue))
                    store.set_float(entry.key, v);
            }
            ImGui::TableNextColumn();
            // A key is deleted only once asked twice: a slip must not cost a player's progress.
            if (ImGui::SmallButton("delete")) ImGui::OpenPopup("confirm");
            if (ImGui::BeginPopup("confirm")) {
                ImGui::Text("Delete \"%s\"?", entry.key.c_str());
                if (ImGui::Button("delete")) {
                    store.delete_key(entry.key);
                    ImGui::CloseCurrentPopup();
                }
                ImGui::SameLine();
                if (ImGui::Button("keep")) ImGui::CloseCurrentPopup();
                ImGui::EndPopup();
            }
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    ImGui::SetNextItemWidth(160);
    ImGui::InputText("##new key", &new_key_);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(60);
    // ImGui expects the choices separated by zero bytes and ended by an empty one. The position
    // becomes new_type_: 0 for int, 1 for float.
    ImGui::Combo("##type", &new_type_, "int\0float\0");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(80);
    ImGui::InputFloat("##new value", &new_value_);
    ImGui::SameLine();
    if (ImGui::Button("add") && !new_key_.empty()) {
        // The value field is a float for both types. An int drops its fraction, so 2.9 is stored
        // as 2.
        if (new_type_ == 0)
            store.set_int(new_key_, static_cast<int>(new_value_));
        else
            store.set_float(new_key_, new_value_);
        // Only the key is emptied, which blocks adding it twice by a second click. Type and value
        // stay for the next key.
        new_key_.clear();
    }
}

}  // namespace pt::engine
