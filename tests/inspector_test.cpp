// The inspector: what its tree lists, how its edits reach components (through the codecs a
// scene file is read with), and that opening it with F1 draws it over the frame.
#include "engine/window/inspector.h"

#include <SDL2/SDL.h>
#include <gmock/gmock.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "draw_test_support.h"
#include "engine/template_store.h"
#include "engine/window/inspector_edits.h"
#include "engine/window/inspector_model.h"
#include "engine/window/inspector_placing.h"
#include "engine/world.h"
#include "platform/activation.h"
#include "platform/attack_trigger.h"
#include "platform/mesh_renderers.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace pt::testing {
namespace {

using nlohmann::json;

// Six objects under three roots, which the tree and counter tests rely on. The save test replaces
// the first occurrence of the camera's position, of "Pawtown" and of the inactive flag in this
// text, then compares the file byte for byte, so an earlier occurrence of one of them would break
// it.
const char* kScene = R"({"objects": [
    {"name": "Camera", "tag": "MainCamera", "position": [0, 0, -4], "components": [{"type": "Camera"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform"}], "children": [
        {"name": "Title", "components": [
            {"type": "RectTransform", "fields": {"size_delta": [100, 20]}},
            {"type": "Text", "fields": {"text": "Pawtown"}}]},
        {"name": "Panel", "active": false, "children": [{"name": "Close"}]}]},
    {"name": "Bite", "components": [{"type": "AttackTrigger"}, {"type": "Activation"}]}]})";

// Throws on an unknown name, so a misspelt or renamed field fails the test with its name instead
// of returning null to the caller.
const FieldInfo& field(const Component& c, const char* name) {
    const FieldInfo* f = c.type().find_field(name);
    if (!f) throw std::runtime_error(std::string("no field ") + name);
    return *f;
}

TEST(Inspector, TheTreeListsEveryLoadedObjectUnderItsSceneWithItsActiveFlags) {
    SceneFixture f(kScene);
    std::vector<engine::inspect::TreeRow> rows;
    engine::inspect::list_tree(f.engine().world(), rows);
    std::string listed;
    // Writes each row as two spaces per depth, the label and a mark: + for active in the
    // hierarchy, (+) for switched on under an inactive parent, - for switched off, and none for a
    // scene. Close, at depth 3 under the inactive Panel, becomes six spaces and "Close (+)".
    for (const auto& r : rows)
        listed += std::string(static_cast<std::size_t>(r.depth) * 2, ' ') + std::string(r.label) +
                  (r.scene                 ? ""
                   : r.active_in_hierarchy ? " +"
                   : r.active_self         ? " (+)"
                                           : " -") +
                  "\n";
    EXPECT_EQ(listed,
              "scene\n"
              "  Camera +\n"
              "  Canvas +\n"
              "    Title +\n"
              "    Panel -\n"
              "      Close (+)\n"
              "  Bite +\n");

    // Objects kept across scene changes come after the scenes.
    dont_destroy_on_load(object_at("Bite"));
    engine::inspect::list_tree(f.engine().world(), rows);
    // Guards the size() - 2 below, which would wrap around with fewer than two rows.
    ASSERT_GE(rows.size(), 2u);
    EXPECT_TRUE(rows[rows.size() - 2].scene);
    EXPECT_EQ(rows[rows.size() - 2].label, "DontDestroyOnLoad");
    EXPECT_EQ(rows.back().label, "Bite");
}

TEST(Inspector, AnEditedFieldIsReadBackFromTheComponent) {
    SceneFixture f(kScene);
    auto& text = component_at<Text>("Canvas/Title");
    auto& rect = component_at<RectTransform>("Canvas/Title");
    auto& camera = component_at<Camera>("Camera");
    auto& bite = component_at<AttackTrigger>("Bite");
    // Each case looks at the component itself through holds, as well as reading the field back. A
    // codec that was wrong in the same way in both directions would pass the read-back alone.
    struct Case {
        Component* component;
        const char* field;
        json value;
        std::function<bool()> holds;
    } cases[] = {
        {&text, "text", "Woof", [&] { return text.text == "Woof"; }},
        {&text, "color", {1, 0.5, 0, 1}, [&] { return text.color.g == 0.5f && text.color.b == 0; }},
        {&text, "alignment", "lower_right",
         [&] { return text.alignment == TextAlignment::lower_right; }},
        {&rect, "size_delta", {64, 32}, [&] { return rect.size_delta == Vec2(64, 32); }},
        {&camera, "field_of_view", 45.5, [&] { return camera.field_of_view == 45.5f; }},
        {&bite, "stat", 3, [&] { return bite.stat == 3; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const FieldInfo& fi = field(*c.component, c.field);
        // An empty answer means the value was accepted; otherwise the answer is the reason.
        // Fractions such as 0.5 and 45.5 are exact in a float, so the values read back compare
        // equal without a tolerance.
        EXPECT_EQ(engine::inspect::write_field(*c.component, fi, c.value), "");
        EXPECT_TRUE(c.holds());
        EXPECT_EQ(engine::inspect::read_field(*c.component, fi), c.value);
    }
    // An enum field offers the names it accepts; text alignment has nine.
    EXPECT_EQ(engine::inspect::choices(field(text, "alignment")).size(), 9u);
}

TEST(Inspector, AValueTheSceneFileWouldRefuseIsRefusedAndChangesNothing) {
    SceneFixture f(kScene);
    auto& text = component_at<Text>("Canvas/Title");
    auto& canvas = component_at<Canvas>("Canvas");
    struct Case {
        Component* component;
        const char* field;
        json value;
        const char* reason;
    } cases[] = {
        {&text, "color", {255, 128, 0}, "colour components go from 0 to 1"},
        {&text, "alignment", "sideways", "unknown value \"sideways\""},
        {&text, "text", 7, "expected a string"},
        {&canvas, "camera", "Camera", "changed in the scene file"},
    };
    // The cases are a number out of range, an unknown enum name, a wrong JSON type and a
    // reference. The reference is refused although "Camera" names an object of this scene, because
    // references cannot be edited here at all.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const FieldInfo& fi = field(*c.component, c.field);
        // Taken before the attempt and compared afterwards, so a refused write that had already
        // stored part of its value would show.
        const json before = engine::inspect::read_field(*c.component, fi);
        EXPECT_THAT(engine::inspect::write_field(*c.component, fi, c.value),
                    ::testing::HasSubstr(c.reason));
        EXPECT_EQ(engine::inspect::read_field(*c.component, fi), before);
    }
    // A reference reads as the path of its target.
    canvas.camera = Ref<GameObject>(&object_at("Camera"));
    // The reference was set directly in C++, since write_field refuses it; reading one still
    // works.
    EXPECT_EQ(engine::inspect::read_field(canvas, field(canvas, "camera")), "Camera");
}

TEST(Inspector, PlacementIsEditedInTheSceneFilesUnits) {
    SceneFixture f(kScene);
    GameObject& camera = object_at("Camera");
    using engine::inspect::Placement;
    EXPECT_EQ(engine::inspect::write_placement(camera, Placement::rotation, {0, 90, 0}), "");
    // Rotation goes in and comes out as three angles in degrees, the form scene files use, not as
    // a quaternion.
    EXPECT_EQ(engine::inspect::read_placement(camera, Placement::rotation), json({0, 90, 0}));
    EXPECT_EQ(engine::inspect::write_placement(camera, Placement::position, {1, 2, 3}), "");
    EXPECT_EQ(camera.transform().local_position(), Vec3(1, 2, 3));
    // Two numbers are not a scale. Any non-empty answer counts as a refusal, and the scale must
    // still be 1 on each axis.
    EXPECT_NE(engine::inspect::write_placement(camera, Placement::scale, {1, 2}), "");
    EXPECT_EQ(camera.transform().local_scale(), Vec3(1, 1, 1));
}

// Reads in binary mode, so no line ending is converted and the comparison covers the exact bytes.
std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// What the inspector's save button does: the edits made go into the file the scene came from,
// and loading that file again gives the edited scene.
TEST(Inspector, EditsAreSavedIntoTheSceneFileTheSceneCameFrom) {
    SceneFixture f(kScene);
    engine::World& world = f.engine().world();
    // A copy of the path, because the load at the end replaces the scene that holds it.
    const std::string file = world.active_scene()->file;
    // Collects what save() will write. It is told which part of which object changed, not the new
    // value, so every edit here is made on the live object first and recorded afterwards.
    engine::inspect::UnsavedEdits unsaved;
    auto& text = component_at<Text>("Canvas/Title");
    ASSERT_EQ(engine::inspect::write_field(text, field(text, "text"), "Woof"), "");
    unsaved.field(world, text, field(text, "text"));
    GameObject& camera = object_at("Camera");
    using engine::inspect::Placement;
    for (float y : {0.5f, 1.0f, 1.5f}) {  // a drag: one edit, its last value
        ASSERT_EQ(engine::inspect::write_placement(camera, Placement::position, {0, y, -4}), "");
        unsaved.placement(world, camera, Placement::position);
    }
    GameObject& panel = object_at("Canvas/Panel");
    world.set_active(panel, true);
    unsaved.active(world, panel);
    // Objects kept across scenes and those the game made come from no file.
    GameObject& made = world.create_object("Made", *world.active_scene());
    unsaved.active(world, made);
    dont_destroy_on_load(object_at("Bite"));
    unsaved.active(world, object_at("Bite"));
    // The four are the text, the camera's position, the panel's flag and Made; the three steps of
    // the drag count once. Bite is counted apart, because it has moved to the scene of kept
    // objects, which has no file. Made counts here because its scene has a file, even though the
    // object is not in it.
    EXPECT_EQ(unsaved.size(), 4u);
    EXPECT_EQ(unsaved.without_a_file(), 1u);

    // An edit that cannot be placed in the file is reported without stopping the other three. The
    // list is empty afterwards, with the refused edit dropped as well.
    const std::vector<std::string> said = unsaved.save();
    EXPECT_THAT(said, ::testing::ElementsAre(
                          ::testing::HasSubstr("not saved: object \"Made\" is not in the file"),
                          "saved 3 edits to " + file));
    EXPECT_EQ(unsaved.size(), 0u);
    // Builds the expected file from the original text with only the three values exchanged, so
    // spacing, key order and line breaks elsewhere must survive the save.
    std::string expected = kScene;
    for (auto [from, to] :
         {std::pair{"[0, 0, -4]", "[0, 1.5, -4]"}, std::pair{"\"Pawtown\"", "\"Woof\""},
          std::pair{"\"active\": false", "\"active\": true"}})
        expected.replace(expected.find(from), std::strlen(from), to);
    EXPECT_EQ(file_text(file), expected);
    ASSERT_NE(f.engine().scenes().load_file_now(file, LoadMode::single), nullptr);
    // Looked up again, because the single-mode load destroyed the component that text refers to.
    EXPECT_EQ(component_at<Text>("Canvas/Title").text, "Woof");
}

// A placed template: its root's changes stay on the placed object, those inside it go under
// its overrides, and the file loads back to what was edited.
TEST(Inspector, EditsOfAPlacedTemplateAreSavedAsItsChanges) {
    SceneFixture f(
        R"({"objects": [{"name": "Ring3", "template": "Ring", "position": [0, 1, 0]}]})");
    engine::World& world = f.engine().world();
    const std::string file = world.active_scene()->file;
    engine::inspect::UnsavedEdits unsaved;
    // Glow comes from the template; the file's own text names only Ring3, so there is no entry for
    // Glow that the save could change.
    GameObject& glow = object_at("Ring3/Glow");
    world.set_active(glow, false);
    unsaved.active(world, glow);
    auto& look = component_at<MeshRenderer>("Ring3");
    // The colour is given as a hex string here, but it is saved and read back as four numbers, [0,
    // 1, 0, 1].
    ASSERT_EQ(engine::inspect::write_field(look, field(look, "color"), "#00FF00"), "");
    unsaved.field(world, look, field(look, "color"));
    EXPECT_THAT(unsaved.save(), ::testing::ElementsAre("saved 2 edits to " + file));
    // The new keys follow the existing ones on the same line, and only the changed field is
    // written, not the whole component of the template.
    EXPECT_EQ(file_text(file),
              R"({"objects": [{"name": "Ring3", "template": "Ring", "position": [0, 1, 0], )"
              R"("overrides": {"Glow": {"active": false}}, )"
              R"("components": [{"type": "MeshRenderer", "fields": {"color": [0, 1, 0, 1]}}]}]})");
    ASSERT_NE(f.engine().scenes().load_file_now(file, LoadMode::single), nullptr);
    EXPECT_FALSE(object_at("Ring3/Glow").active_self());
    EXPECT_EQ(engine::inspect::read_field(component_at<MeshRenderer>("Ring3"),
                                          field(component_at<MeshRenderer>("Ring3"), "color")),
              json({0, 1, 0, 1}));
}

// A camera above a floor, looking down at 45 degrees toward +z: its centre ray meets the floor's
// top at (2, 0, 0).
const char* kFloorScene = R"({"objects": [
  {"name": "Camera", "tag": "MainCamera", "position": [2, 6, -6], "rotation": [45, 0, 0],
   "components": [{"type": "Camera"}]},
  {"name": "Floor", "position": [0, -0.5, 0], "components": [
    {"type": "BoxCollider", "fields": {"size": [40, 1, 40]}}]},
  {"name": "Ring1", "template": "Ring", "position": [0, 3, 9]}
]}
)";

// Lists the type names in component order, so that two objects can be compared by what they are
// built from.
std::vector<std::string> component_types(const GameObject& o) {
    std::vector<std::string> out;
    for (const auto& c : o.components()) out.push_back(c->type().name);
    return out;
}

// Placing where the camera looks, moving the new piece, saving: the file gains that one object,
// every other byte as it was, and loads back to a ring made from the template.
TEST(Inspector, ATemplatePlacedWhereTheCameraLooksIsSavedAsAPlacedTemplate) {
    SceneFixture f(kFloorScene);
    engine::World& world = f.engine().world();
    const std::string file = world.active_scene()->file;
    engine::inspect::UnsavedEdits unsaved;
    Vec3 at;
    std::string why;
    // The camera is 6 above the floor's top, which lies at -0.5 + 0.5 = 0. At 45 degrees the ray
    // drops 6 while moving 6 forward, from z -6 to 0, with x staying at 2.
    ASSERT_TRUE(engine::inspect::looked_at(at, why)) << why;
    EXPECT_NEAR(at.x, 2, 1e-3);
    EXPECT_NEAR(at.y, 0, 1e-3);
    EXPECT_NEAR(at.z, 0, 1e-3);

    // The ring the file places is collected: its name still belongs to the file.
    world.destroy_now(object_at("Ring1"));
    // Returns the new object's id, or an empty one with the reason in why. Placing also records
    // the object in unsaved, so no separate call is needed to have it saved.
    const Id placed = engine::inspect::place_template(f.engine(), "Ring", at, unsaved, why);
    ASSERT_FALSE(placed.empty()) << why;
    GameObject& ring = *world.find_object(placed);
    // Ring1 is gone from the world but still has its entry in the file, so taking that name again
    // would leave two objects called Ring1 there after the save.
    EXPECT_EQ(ring.name(), "Ring2");
    EXPECT_EQ(ring.transform().position(), at);
    // The piece has to belong to the active scene, as that is how its edits find the file to go
    // into.
    EXPECT_EQ(ring.scene_name(), world.active_scene()->name);
    const Id second = engine::inspect::place_template(f.engine(), "Ring", at, unsaved, why);
    ASSERT_FALSE(second.empty()) << why;
    EXPECT_EQ(world.find_object(second)->name(), "Ring3");
    world.destroy_now(*world.find_object(second));  // gone before the save: still saved

    // Moved and edited like any object of the file.
    using engine::inspect::Placement;
    ASSERT_EQ(engine::inspect::write_placement(ring, Placement::position, {2, 1, 0}), "");
    unsaved.placement(world, ring, Placement::position);
    GameObject& glow = object_at("Ring2/Glow");
    world.set_active(glow, false);
    unsaved.active(world, glow);
    // Two placings, one move and one flag make four edits, though they end up as only two new
    // entries in the file.
    EXPECT_THAT(unsaved.save(), ::testing::ElementsAre("saved 4 edits to " + file));

    // The later edits are folded into the new entry: Ring2 appears once, at [2, 1, 0] and with its
    // override, not at the point where it was placed. Ring3 keeps the placing point [2, 0, 0].
    // Both go in before the last closing bracket, which is why the search runs from the end.
    std::string expected = kFloorScene;
    expected.insert(expected.rfind("\n]}"),
                    ",\n  {\"name\": \"Ring2\", \"template\": \"Ring\", \"position\": [2, 1, 0], "
                    "\"overrides\": {\"Glow\": {\"active\": false}}},\n  "
                    "{\"name\": \"Ring3\", \"template\": \"Ring\", \"position\": [2, 0, 0]}");
    EXPECT_EQ(file_text(file), expected);

    ASSERT_NE(f.engine().scenes().load_file_now(file, LoadMode::single), nullptr);
    GameObject& loaded = object_at("Ring2");
    EXPECT_EQ(loaded.transform().position(), Vec3(2, 1, 0));
    // Compares with the template's own object, so a piece that came back from the file without
    // some of its components would be noticed.
    EXPECT_EQ(component_types(loaded),
              component_types(*world.find_object(f.engine().scenes().templates().find("Ring"))));
    EXPECT_FALSE(object_at("Ring2/Glow").active_self());
    // Glow's sibling stays on, so the override reaches only the child it names.
    EXPECT_TRUE(object_at("Ring2/Marker").active_self());
}

// The list to choose from: every template file of the content, loaded or not, and nothing else
// of the folder (a save half done beside a template, a note, a folder).
TEST(Inspector, TheTemplatesOfferedAreTheContentsTemplateFiles) {
    TempDir content;
    // Ring is written before Key, so that the sorted order expected below cannot come from the
    // order of creation.
    for (const char* file :
         {"templates/Ring.json", "templates/Key.json", "templates/notes.txt",
          "templates/.Ring.json.Ab12cd", "templates/.hidden.json", "templates/old/Gate.json"})
        content.write(file, R"({"objects": [{"name": "X"}]})");
    engine::World world;
    engine::TemplateStore store(world, content.path().string());
    // Names come without their extension and in alphabetical order. The text file, the two names
    // that start with a dot and the file in the subfolder are left out.
    EXPECT_THAT(store.available(), ::testing::ElementsAre("Key", "Ring"));
    // A folder that does not exist gives an empty list instead of an error.
    EXPECT_THAT(engine::TemplateStore(world, (content.path() / "none").string()).available(),
                ::testing::IsEmpty());
}

TEST(Inspector, LookingAtNothingPlacesOnTheGroundAheadAndNoCameraPlacesNothing) {
    // None of these scenes has a floor, so the ground is the plane y = 0. The first camera looks
    // up and never meets it; it faces +x, so the point lies kPlacingAhead along x. The second
    // would meet it only about 82 units away (30 / tan 20°) and gets the nearer point toward -z.
    // The third looks straight down and gets the point right below itself.
    struct Case {
        const char* camera;  // position and rotation
        Vec3 expected;
    } cases[] = {
        {R"("position": [1, 2, 0], "rotation": [-30, 90, 0])",
         {1 + engine::inspect::kPlacingAhead, 0, 0}},
        {R"("position": [1, 30, 5], "rotation": [20, 180, 0])",
         {1, 0, 5 - engine::inspect::kPlacingAhead}},
        {R"("position": [1, 3, 5], "rotation": [90, 0, 0])", {1, 0, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.camera);
        SceneFixture f(std::string(R"({"objects": [{"name": "Camera", "tag": "MainCamera", )") +
                       c.camera + R"(, "components": [{"type": "Camera"}]}]})");
        Vec3 at;
        std::string why;
        ASSERT_TRUE(engine::inspect::looked_at(at, why)) << why;
        EXPECT_NEAR(glm::length(at - c.expected), 0, 1e-3);
    }
    // An untagged Lamp is the only object, so there is no main camera to look through.
    SceneFixture f(R"({"objects": [{"name": "Lamp"}]})");
    Vec3 at;
    std::string why;
    EXPECT_FALSE(engine::inspect::looked_at(at, why));
    EXPECT_THAT(why, ::testing::HasSubstr("no main camera"));
    engine::inspect::UnsavedEdits unsaved;
    // An unknown template gives an empty id and a reason that names it, and leaves no edit behind
    // that a later save would try to write.
    EXPECT_TRUE(
        engine::inspect::place_template(f.engine(), "NoSuchPiece", at, unsaved, why).empty());
    EXPECT_THAT(why, ::testing::HasSubstr("NoSuchPiece"));
    EXPECT_EQ(unsaved.size(), 0u);
}

TEST(Inspector, CountsWhatTheEngineRuns) {
    SceneFixture f(kScene);
    auto& bite = component_at<Activation>("Bite");
    // The delayed calls are compared with this first count rather than with fixed numbers, so
    // calls already pending do not matter.
    const auto before = engine::inspect::counters(f.engine());
    EXPECT_EQ(before.objects, 6u);
    // A delayed call is counted until it falls due.
    bite.invoke("show", 1.0);
    EXPECT_EQ(engine::inspect::counters(f.engine()).delayed_calls, before.delayed_calls + 1);
    // Runs 0.2 s beyond the call's delay of one second, so it has certainly fallen due.
    f.engine().run_seconds(1.2);
    EXPECT_EQ(engine::inspect::counters(f.engine()).delayed_calls, before.delayed_calls);
}

// Puts a key press and its release in SDL's queue; nothing reacts until the window next runs a
// frame. The second push reuses the event, so only the type changes and the key stays F1.
void press_f1() {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_F1;
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    SDL_PushEvent(&e);
}

TEST(Inspector, F1OpensItOverTheFrameAndClosesItAgain) {
    SceneFixture f(kScene);
    engine::Window& w = draw_window();
    std::string error;
    auto inspector = engine::Inspector::attach(w, f.engine(), error);
    ASSERT_TRUE(inspector) << error;
    engine::PlayLimits one_frame;
    one_frame.frames = 1;
    // Runs exactly one frame and returns its pixels. Nothing in kScene moves, so two frames with
    // the inspector in the same state can be compared for equality.
    auto frame = [&] {
        w.run(f.engine(), one_frame);
        engine::Image8 image;
        w.capture(image);
        return image.rgba;
    };
    const auto closed = frame();
    press_f1();
    const auto open = frame();
    EXPECT_TRUE(inspector->is_open());
    EXPECT_NE(open, closed) << "the inspector's window is drawn over the frame";
    press_f1();
    EXPECT_EQ(frame(), closed);
    EXPECT_FALSE(inspector->is_open());
    // Destroying the inspector detaches it from the window, which must still be able to draw
    // afterwards.
    inspector.reset();
    EXPECT_EQ(frame(), closed) << "a detached inspector leaves the frame alone";
}

// Queues a left press and release at a point in window pixels, measured from the top-left corner.
// Like press_f1, it takes effect only in the next frame that runs.
void click(int x, int y) {
    SDL_Event e{};
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    e.type = SDL_MOUSEBUTTONDOWN;
    SDL_PushEvent(&e);
    e.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&e);
}

TEST(Inspector, AClickOnItsWindowDoesNotReachTheGameAndOneBesideItDoes) {
    // A button over the whole window that says when it was pressed.
    SceneFixture f(R"({"objects": [{"name": "Canvas", "components": [
        {"type": "Canvas", "fields": {"reference_resolution": [200, 150]}}], "children": [
        {"name": "Everywhere", "components": [
            {"type": "RectTransform", "fields": {"anchor_min": [0, 0], "anchor_max": [1, 1], "size_delta": [0, 0]}},
            {"type": "Image"},
            {"type": "Button", "fields": {"on_click": [
                {"target": "Canvas/Status", "component": "Text", "operation": "set_text", "arg": "pressed"}]}}]},
        {"name": "Status", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]}]})");
    engine::Window& w = draw_window();
    std::string error;
    auto inspector = engine::Inspector::attach(w, f.engine(), error);
    ASSERT_TRUE(inspector) << error;
    // Opened directly, without the key, so this test does not depend on how F1 is handled.
    inspector->set_open(true);
    engine::PlayLimits one_frame;
    one_frame.frames = 1;
    w.run(f.engine(), one_frame);  // the inspector's window is placed near the top-left corner
    Text& status = component_at<Text>("Canvas/Status");
    click(40, 40);
    // Two frames follow each click, so a press passed on a frame late would still show up before
    // the text is checked.
    w.run(f.engine(), one_frame);
    w.run(f.engine(), one_frame);
    EXPECT_EQ(status.text, "") << "the click landed on the inspector";
    // This point lies in the gap between the window's corner and the inspector. The button covers
    // the whole window, so only the inspector can make the two clicks end differently.
    click(4, 4);
    w.run(f.engine(), one_frame);
    w.run(f.engine(), one_frame);
    EXPECT_EQ(status.text, "pressed") << "the click beside the inspector reaches the game";
}

}  // namespace
}  // namespace pt::testing
