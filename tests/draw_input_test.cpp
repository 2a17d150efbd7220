// Clicks, drags, keys and focus reach the on-screen controls the way a player expects. The
// interface is laid out as it would be drawn, without a window: the pointer lands on what the
// player saw.
#include <string>

#include "draw_test_support.h"
#include "engine/window/controls.h"
#include "engine/window/ui_layout.h"
#include "platform/joystick.h"
#include "platform/log.h"
#include "platform/scroll_rect.h"
#include "platform/ui.h"

namespace pt::testing {
namespace {

// These cases build small interface scenes from JSON text, feed pointer, key and stick events into
// Controls, and check what the scene's components hold after a frame. Each event is given a fresh
// layout, so it is matched against the elements as they stand at that moment. A frame then lets
// the controls act before the engine steps, and the results are read back from a status text, a
// Joystick, a ScrollRect's content or the global input state. Two cases go straight to layout_ui
// and compare rectangles in window pixels. The scene helpers splice text fragments together, so
// the commas inside those fragments matter.
constexpr float kW = 1280, kH = 720;

// A 1280 x 720 canvas: a Start button of 200 x 100 in the middle (x 540..740, y 310..410)
// whose click changes the status text, and the objects each case adds after it.
// `button` adds fields to the Start button, `group` components to the canvas.
std::string menu(const std::string& start_extra, const std::string& after = "",
                 const std::string& button = "", const std::string& group = "") {
    // The arguments are pasted into the JSON as they are, so each brings its own comma.
    // `start_extra` and `button` stand before other members and end with one, as in "active":
    // false, while `after` and `group` continue a list and begin with one. The objects of `after`
    // come later in the canvas's children than Start and are therefore drawn over it.
    return R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"})" + group +
           R"(], "children": [
        {"name": "Status", "components": [{"type": "RectTransform", "fields": {"anchored_position": [0, 300]}},
                                          {"type": "Text", "fields": {"text": "Ready"}}]},
        {"name": "Start", )" +
           start_extra + R"("components": [
            {"type": "RectTransform", "fields": {"size_delta": [200, 100]}},
            {"type": "Image"},
            {"type": "Button", "fields": {)" +
           button + R"("on_click": [
                {"target": "Canvas/Status", "component": "Text", "operation": "set_text", "arg": "Started"}]}}],
         "children": [{"name": "Label", "components": [
            {"type": "RectTransform", "fields": {"size_delta": [200, 100]}},
            {"type": "Text", "fields": {"text": "Start"}}]}]})" +
           after + "]}]}";
}

// Joins one scene with the controls that act on it. The lookups component_at and find_object take
// no engine, so the cases keep one Input alive at a time: one for each pass of a loop, or one in a
// block of its own.
class Input {
  public:
    explicit Input(const std::string& json) : scene_(json), controls_(scene_.engine().input()) {}
    // Lays the interface out again on each call, so a change made by the last event or frame is
    // already in the rectangles the next event is tested against. The same UiFrame is refilled
    // each time: a reference kept from an earlier call shows the newer layout after the next one.
    engine::UiFrame& ui() {
        ui_.clear();
        // The safe area is the whole window here. The state of the controls goes in as well,
        // because a held button is laid out smaller than one at rest.
        engine::layout_ui(scene_.engine().world(), {kW, kH}, {0, 0, kW, kH}, nullptr,
                          controls_.state(), ui_);
        return ui_;
    }
    // Press and release each get their own layout, the second one made while the button is held.
    // The frame at the end is part of the click: the status is read only after it has run.
    void click(Vec2 down, Vec2 up) {
        controls_.pointer_down(down, ui());
        controls_.pointer_up(up, ui());
        frame();
    }
    void frame() {
        // The controls go first, so that what they hand on is there for the step that follows.
        // With the two swapped, a result would be read one frame too early.
        controls_.before_frame(ui());
        scene_.engine().step();
    }
    // Looked up afresh on each call. A case knows which click ran by this text alone: "Ready"
    // means that none did.
    std::string status() { return component_at<Text>("Canvas/Status").text; }
    engine::Controls& controls() { return controls_; }
    engine::Engine& engine() { return scene_.engine(); }

  private:
    // Members are built in the order of their declaration, and controls_ takes the input of the
    // engine inside scene_, so scene_ has to stay above it. They are destroyed in reverse, so the
    // controls go before the engine they refer to.
    SceneFixture scene_;
    engine::Controls controls_;
    engine::UiFrame ui_;
};

// Centred on the canvas, it spans x 440..840 and y 210..510, which covers the whole of Start. Half
// transparent is still enough to take a press; the cases below show what lets one through.
const std::string kCover = R"(,{"name": "Cover", "components": [
    {"type": "RectTransform", "fields": {"size_delta": [400, 300]}}, {"type": "Image", "fields": {"color": [0, 0, 0, 0.5]}}]})";

// Whether the click ran is decided by both ends of it: press and release have to land on Start,
// with nothing in front that blocks them and nothing that makes the button or its group refuse.
TEST(DrawInput, AClickPressesTheTopmostButtonUnderThePointer) {
    // Start spans x 540..740 and y 310..410. `outside` is 160 pixels past its right side, and
    // `edge` is 5 pixels inside its right and lower sides, where a release must still count
    // although the held button is drawn smaller.
    const Vec2 centre(640, 360), outside(900, 360), edge(735, 405);
    struct Case {
        const char* name;
        std::string scene;
        Vec2 down, up;
        bool pressed;
    } cases[] = {
        {"at the button's centre", menu(""), centre, centre, true},
        {"on its label near the edge", menu(""), edge, edge, true},
        {"outside it", menu(""), outside, outside, false},
        {"down on it, up outside", menu(""), centre, outside, false},
        {"down outside, up on it", menu(""), outside, centre, false},
        {"a panel drawn over it takes the click", menu("", kCover), centre, centre, false},
        {"a panel that blocks no raycasts lets it through",
         menu("", R"(,{"name": "Cover", "components": [
            {"type": "RectTransform", "fields": {"size_delta": [400, 300]}}, {"type": "Image"},
            {"type": "CanvasGroup", "fields": {"blocks_raycasts": false}}]})"),
         centre, centre, true},
        {"an image that lets presses through (a shade over the game)",
         menu("", R"(,{"name": "Cover", "components": [
            {"type": "RectTransform", "fields": {"size_delta": [400, 300]}},
            {"type": "Image", "fields": {"color": [0, 0, 0, 0.35], "blocks_presses": false}}]})"),
         centre, centre, true},
        {"a fully transparent panel lets it through", menu("", R"(,{"name": "Cover", "components": [
            {"type": "RectTransform", "fields": {"size_delta": [400, 300]}}, {"type": "Image"},
            {"type": "CanvasGroup", "fields": {"alpha": 0}}]})"),
         centre, centre, true},
        {"a button that is not interactable", menu("", "", R"("interactable": false, )"), centre,
         centre, false},
        {"a group that is not interactable",
         menu("", "", "", R"(, {"type": "CanvasGroup", "fields": {"interactable": false}})"),
         centre, centre, false},
        {"a hidden button", menu(R"("active": false, )"), centre, centre, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each case, since a click leaves "Started" in the status text and would
        // hide a later case that presses nothing.
        Input in(c.scene);
        in.click(c.down, c.up);
        EXPECT_EQ(in.status(), c.pressed ? "Started" : "Ready");
    }
}

TEST(DrawInput, KeysPressShortcutsAndTheFocusedButton) {
    // Space presses a button whose shortcut it is; Enter presses the focused one only.
    Input in(menu("", R"(,{"name": "Jump", "components": [
        {"type": "RectTransform", "fields": {"anchored_position": [400, -200]}}, {"type": "Image"},
        {"type": "Button", "fields": {"on_click": [
            {"target": "Canvas/Status", "component": "Text", "operation": "set_text", "arg": "Jumped"}]}},
        {"type": "KeyShortcut", "fields": {"key": "space"}}]})"));
    // Enter has no button to go to until Tab has moved the focus. It must not fall back on Start,
    // even though that is the first button of the scene.
    in.controls().key(engine::ControlKey::enter, true, in.ui());
    in.frame();
    EXPECT_EQ(in.status(), "Ready") << "nothing is focused yet";
    in.controls().key(engine::ControlKey::space, true, in.ui());
    in.frame();
    EXPECT_EQ(in.status(), "Jumped");
    // The key that worked as a shortcut is also visible to scripts as a held key; no release has
    // been sent.
    EXPECT_TRUE(in.engine().input().key_down(input::Key::space));
    in.controls().key(engine::ControlKey::tab, true, in.ui());  // Start: first in drawing order
    // Tab and Enter are sent with no frame between them, so Enter has to find the focus that Tab
    // has just moved.
    in.controls().key(engine::ControlKey::enter, true, in.ui());
    in.frame();
    EXPECT_EQ(in.status(), "Started");
    in.controls().key(engine::ControlKey::escape, true, in.ui());
    in.frame();
    // No button here has escape as its shortcut, so the press comes through to the scene as the
    // back key.
    EXPECT_TRUE(input::back_key_down());
}

// Begins with a comma, to be passed as `after`. Anchored positions count y upward while window
// pixels count it downward, so (-400, -200) from the middle (640, 360) puts the centre at (240,
// 560). The knob is a child drawn over that centre, so a press there lands on the knob and still
// has to reach the pad.
const std::string kPad = R"(,{"name": "Pad", "components": [
    {"type": "RectTransform", "fields": {"anchored_position": [-400, -200], "size_delta": [200, 200]}},
    {"type": "Image"},
    {"type": "Joystick", "fields": {"handle": "Canvas/Pad/Knob", "handle_range": 50}}],
  "children": [{"name": "Knob", "components": [
    {"type": "RectTransform", "fields": {"size_delta": [60, 60]}}, {"type": "Image"}]}]})";

TEST(DrawInput, TheJoystickFollowsADragThatStartsOnItsPad) {
    // The pad spans x 140..340, y 460..660; its centre is (240, 560) and its radius 100.
    Input in(menu("", kPad));
    Joystick& pad = component_at<Joystick>("Canvas/Pad");
    in.controls().pointer_down({240, 560}, in.ui());
    in.controls().pointer_move({290, 560}, in.ui());
    EXPECT_FALSE(pad.held()) << "a drag takes effect at the frame's input step";
    in.frame();
    EXPECT_TRUE(pad.held());
    // The pointer is 50 pixels right of the centre, half of the radius of 100, which gives 0.5.
    EXPECT_NEAR(pad.value().x, 0.5f, 1e-4);
    EXPECT_NEAR(pad.value().y, 0, 1e-4);
    in.controls().pointer_move({240, 300}, in.ui());  // far above, off the pad: full up
    in.frame();
    // The pointer is 260 pixels above the centre, 2.6 times the radius, and the value is held at
    // 1. Up on the screen is positive y, although pixel y falls.
    EXPECT_NEAR(pad.value().y, 1, 1e-4);
    // The knob is drawn where the drag holds it, 50 units up.
    const engine::UiFrame& ui = in.ui();
    bool knob_moved = false;
    // At rest the knob's top edge is at 560 - 30 = 530, half its height above the centre. Fully
    // up, the handle range of 50 brings it to 480; this window is 720 pixels high, so one unit is
    // one pixel.
    for (const engine::UiTarget& t : ui.targets)
        if (find_object("Canvas/Pad/Knob")->id() == t.object)
            knob_moved = std::abs(t.rect.y - (560 - 30 - 50)) < 0.5f;
    EXPECT_TRUE(knob_moved);
    in.controls().pointer_up({240, 300}, in.ui());
    in.frame();
    // Letting go must also bring the value back to zero, or the pad would go on steering with its
    // last direction.
    EXPECT_FALSE(pad.held());
    EXPECT_EQ(pad.value(), Vec2(0, 0));

    // A drag that starts off the pad does not take it.
    in.controls().pointer_down({600, 600}, in.ui());
    // The press was at (600, 600), right of the pad's edge at x 340. Passing over the pad's centre
    // afterwards does not grab it: where a drag begins decides what it holds.
    in.controls().pointer_move({240, 560}, in.ui());
    in.frame();
    EXPECT_FALSE(pad.held());
}

// Each pointer id has its own press and its own target, so the events of two fingers may be mixed
// in any order within a frame.
TEST(DrawInput, OneFingerHoldsTheJoystickWhileAnotherTapsAButton) {
    Input in(menu("", kPad));
    Joystick& pad = component_at<Joystick>("Canvas/Pad");
    constexpr engine::PointerId thumb = 7, finger = 8;
    in.controls().pointer_down({240, 560}, in.ui(), thumb);
    in.controls().pointer_move({290, 560}, in.ui(), thumb);
    in.controls().pointer_down({640, 360}, in.ui(), finger);  // on Start, the pad still held
    // A step of 5 pixels across and 2 down stays on Start, so the release is still a tap.
    in.controls().pointer_move({645, 362}, in.ui(), finger);
    in.controls().pointer_up({645, 362}, in.ui(), finger);
    in.frame();
    EXPECT_EQ(in.status(), "Started");
    EXPECT_TRUE(pad.held()) << "the tap elsewhere lets go of nothing the thumb holds";
    EXPECT_NEAR(pad.value().x, 0.5f, 1e-4);
    // The thumb moves on while the other finger is down on the pad's far side of the screen.
    in.controls().pointer_down({1000, 600}, in.ui(), finger);
    // Now 100 pixels above the centre, the full radius, so y reaches 1. The other finger's press
    // at (1000, 600) must not become the pad's pointer.
    in.controls().pointer_move({240, 460}, in.ui(), thumb);
    in.frame();
    EXPECT_NEAR(pad.value().y, 1, 1e-4);
    in.controls().pointer_up({240, 460}, in.ui(), thumb);
    in.frame();
    EXPECT_FALSE(pad.held());
    in.controls().pointer_up({1000, 600}, in.ui(), finger);
}

TEST(DrawInput, ArrowsAndTheStickSteerTheFirstJoystick) {
    Input in(menu("", kPad));
    Joystick& pad = component_at<Joystick>("Canvas/Pad");
    in.controls().key(engine::ControlKey::right, true, in.ui());
    in.controls().key(engine::ControlKey::up, true, in.ui());
    in.frame();
    // Two arrows together give a direction of length 1, not (1, 1): each axis is 1 / sqrt(2),
    // about 0.7071, so a diagonal steers no harder than a single arrow.
    EXPECT_NEAR(pad.value().x, 0.7071f, 1e-3);
    EXPECT_NEAR(pad.value().y, 0.7071f, 1e-3);
    // Both keys have to come up before the pad counts as let go, as the stick checks below begin
    // from a pad that is not held.
    in.controls().key(engine::ControlKey::right, false, in.ui());
    in.controls().key(engine::ControlKey::up, false, in.ui());
    in.frame();
    EXPECT_FALSE(pad.held());
    in.controls().pad_stick({0.1f, 0.1f});  // inside the dead zone
    in.frame();
    EXPECT_FALSE(pad.held());
    in.controls().pad_stick({-0.8f, 0});
    in.frame();
    // Outside the dead zone the stick's value arrives as it is, -0.8 and not a value stretched to
    // make up for the zone.
    EXPECT_NEAR(pad.value().x, -0.8f, 1e-4);
}

TEST(DrawInput, DragsOnTheFreeScreenTurnTheViewBesideTheJoystick) {
    Input in(menu("", kPad));
    Joystick& pad = component_at<Joystick>("Canvas/Pad");
    constexpr engine::PointerId thumb = 3, finger = 4;
    // A finger on the free screen, away from every element: its moves turn the view, a
    // screen's height (720 pixels) for input::drag_units, y upward.
    const float unit = input::drag_units / kH;
    in.controls().pointer_down({1100, 500}, in.ui(), finger);
    in.controls().pointer_down({240, 560}, in.ui(), thumb);  // and the thumb on the pad
    in.controls().pointer_move({1150, 480}, in.ui(), finger);
    in.controls().pointer_move({290, 560}, in.ui(), thumb);
    in.controls().pointer_move({1190, 455}, in.ui(), finger);
    in.frame();
    // The finger went from x 1100 by way of 1150 to 1190, 90 pixels in all, and from y 500 up to
    // 455, 45 pixels. The moves within a frame are added up, and upward counts as positive.
    EXPECT_NEAR(input::look().x, 90 * unit, 1e-4f) << "both moves of the frame";
    EXPECT_NEAR(input::look().y, 45 * unit, 1e-4f);
    EXPECT_NEAR(pad.value().x, 0.5f, 1e-4) << "while the thumb steers";
    in.frame();
    // The look is the movement of one frame and not a position, so it has to fall back to zero
    // when no new move arrives.
    EXPECT_EQ(input::look(), Vec2(0)) << "a finger held still turns nothing";
    // The release comes 20 pixels left of the last move at x 1190, with no move event in between.
    // That last stretch still counts, so the look is -20 pixels' worth.
    in.controls().pointer_up({1170, 455}, in.ui(), finger);
    in.frame();
    EXPECT_NEAR(input::look().x, -20 * unit, 1e-4f) << "up to where it came up";
    EXPECT_TRUE(pad.held());
    in.controls().pointer_up({290, 560}, in.ui(), thumb);

    // A press that lands on an element is no drag of the view, even when it moves off it.
    for (const Vec2 on : {Vec2(640, 360), Vec2(240, 560)}) {
        // The first round presses Start and the second the pad. Both pointers end well off what
        // they pressed, at (940, 460) and (540, 660), so Start's click does not run either.
        in.controls().pointer_down(on, in.ui(), finger);
        in.controls().pointer_move(on + Vec2(300, 100), in.ui(), finger);
        in.frame();
        EXPECT_EQ(input::look(), Vec2(0));
        in.controls().pointer_up(on + Vec2(300, 100), in.ui(), finger);
        in.frame();
    }
    // The press on Start was released away from it, so it neither turned the view nor pressed the
    // button.
    EXPECT_EQ(in.status(), "Ready");
}

TEST(DrawInput, ShiftArrowsAndTheRightStickTurnTheViewWhileHeld) {
    Input in(menu("", kPad));
    Joystick& pad = component_at<Joystick>("Canvas/Pad");
    in.controls().look_key(engine::ControlKey::right, true);
    in.controls().look_key(engine::ControlKey::up, true);
    in.frame();
    // The two keys share one rate, as the arrows share the stick: the direction has length 1, so
    // each axis gets 0.7071 of look_key_rate.
    const float rate = engine::Controls::look_key_rate * 0.7071f;
    EXPECT_NEAR(input::look().x, rate, 1e-4f);
    EXPECT_NEAR(input::look().y, rate, 1e-4f);
    // No new key event is sent before this frame. A held key gives its rate again in each frame,
    // unlike a finger, which counts only when it moves.
    in.frame();
    EXPECT_NEAR(input::look().x, rate, 1e-4f) << "every frame they are held";
    EXPECT_FALSE(pad.held()) << "the arrows with Shift do not steer";
    in.controls().look_key(engine::ControlKey::right, false);
    in.controls().look_key(engine::ControlKey::up, false);
    in.frame();
    EXPECT_EQ(input::look(), Vec2(0));

    in.controls().pad_look({0.1f, 0.1f});  // inside the dead zone
    in.frame();
    EXPECT_EQ(input::look(), Vec2(0));
    in.controls().pad_look({0.8f, -0.3f});
    in.frame();
    // Beyond the dead zone both axes pass unchanged, each with its own sign.
    EXPECT_NEAR(input::look().x, 0.8f, 1e-4f);
    EXPECT_NEAR(input::look().y, -0.3f, 1e-4f);
    // The stick was not brought back to the middle first, so the zero that follows comes from
    // losing the focus alone.
    in.controls().focus_lost(in.engine().world());
    in.frame();
    EXPECT_EQ(input::look(), Vec2(0)) << "what was held is let go with the focus";
}

TEST(DrawInput, LosingFocusPressesTheScenesPauseButton) {
    const std::string pause = R"({"name": "Pause", "components": [
        {"type": "FocusPause", "fields": {"pause_button": "Canvas/Start"}}]})";
    {
        // The first 13 characters of the menu text are {"objects": [ and they are replaced by the
        // same opening followed by the Pause object and a comma. Changing how menu() begins, even
        // by a space, means changing this count.
        Input in(menu("", kPad).replace(0, 13, R"({"objects": [)" + pause + ","));
        in.controls().pointer_down({240, 560}, in.ui());
        in.frame();
        // True says that a pause button was found and pressed. Its click shows in the status after
        // the next frame, and the pad that was held by the pointer has to be free by then too.
        EXPECT_TRUE(in.controls().focus_lost(in.engine().world()));
        in.frame();
        EXPECT_EQ(in.status(), "Started");
        EXPECT_FALSE(component_at<Joystick>("Canvas/Pad").held()) << "the held pad is let go";
    }
    {
        // A hidden pause button is not pressed (the game is already on its pause screen).
        Input in(menu(R"("active": false, )").replace(0, 13, R"({"objects": [)" + pause + ","));
        // False says that nothing was pressed. The FocusPause still names Start, but Start is
        // inactive.
        EXPECT_FALSE(in.controls().focus_lost(in.engine().world()));
    }
}

// Expected rectangles are x, y, width and height in window pixels from the top left, while the
// fields count y upward. For the top-right case the pivot lies 10 units in and 20 down from the
// corner, so x is 1280 - 10 - 100 = 1170 and y is 20. Stretched, the size is the parent's plus the
// negative delta: 1280 - 40 = 1240 by 720 - 20 = 700.
TEST(DrawInput, RectanglesFollowAnchorsPivotsScaleAndTheCanvasScaler) {
    // The three text members are pasted in as JSON values: two objects and a list. The pivot case
    // keeps the lower left corner at (640, 360), scales 100 x 100 to 200 x 50, and so has its top
    // at 360 - 50 = 310. Matching the width gives 2560 / 1280 = 2 pixels a unit, although the
    // height has not grown.
    struct Case {
        const char* name;
        const char* canvas_fields;
        const char* rect_fields;
        const char* scale;
        Vec2 window;
        engine::Rect expected;
    } cases[] = {
        {"centred",
         "{}",
         R"({"size_delta": [200, 100]})",
         "[1, 1, 1]",
         {1280, 720},
         {540, 310, 200, 100}},
        {"top-right corner",
         "{}",
         R"({"anchor_min": [1, 1], "anchor_max": [1, 1], "pivot": [1, 1], "anchored_position": [-10, -20], "size_delta": [100, 50]})",
         "[1, 1, 1]",
         {1280, 720},
         {1170, 20, 100, 50}},
        {"stretched with margins",
         "{}",
         R"({"anchor_min": [0, 0], "anchor_max": [1, 1], "size_delta": [-40, -20]})",
         "[1, 1, 1]",
         {1280, 720},
         {20, 10, 1240, 700}},
        {"scaled about its pivot",
         "{}",
         R"({"pivot": [0, 0], "size_delta": [100, 100]})",
         "[2, 0.5, 1]",
         {1280, 720},
         {640, 310, 200, 50}},
        {"twice the reference size",
         "{}",
         R"({"size_delta": [200, 100]})",
         "[1, 1, 1]",
         {2560, 1440},
         {1080, 620, 400, 200}},
        {"constant pixel size",
         R"({"scale_mode": "constant_pixel_size"})",
         R"({"size_delta": [200, 100]})",
         "[1, 1, 1]",
         {2560, 1440},
         {1180, 670, 200, 100}},
        {"matching the width of a wide window",
         R"({"match_width_or_height": 0})",
         R"({"size_delta": [200, 100]})",
         "[1, 1, 1]",
         {2560, 720},
         {1080, 260, 400, 200}},
        // The shorter side is 720 units either way the screen is held: one unit is a pixel in
        // a tall window of 720 x 1280, two in a wide one of 2880 x 1440.
        {"the shorter side of a tall window",
         R"({"screen_match_mode": "shorter_side"})",
         R"({"size_delta": [200, 100]})",
         "[1, 1, 1]",
         {720, 1280},
         {260, 590, 200, 100}},
        {"the shorter side of a wide window",
         R"({"screen_match_mode": "shorter_side"})",
         R"({"size_delta": [200, 100]})",
         "[1, 1, 1]",
         {2880, 1440},
         {1240, 620, 400, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneFixture f(
            std::string(
                R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas", "fields": )") +
            c.canvas_fields + R"(}], "children": [{"name": "Box", "scale": )" + c.scale +
            R"(, "components": [{"type": "RectTransform", "fields": )" + c.rect_fields +
            R"(}, {"type": "Image"}]}]}]})");
        engine::UiFrame ui;
        engine::layout_ui(f.engine().world(), c.window, {0, 0, c.window.x, c.window.y}, nullptr, {},
                          ui);
        // Only Box draws anything, so one item is expected. ASSERT ends the test when that is not
        // so, before items[0] is read.
        ASSERT_EQ(ui.items.size(), 1u);
        const engine::Rect& r = ui.items[0].rect;
        EXPECT_NEAR(r.x, c.expected.x, 0.01);
        EXPECT_NEAR(r.y, c.expected.y, 0.01);
        EXPECT_NEAR(r.w, c.expected.w, 0.01);
        EXPECT_NEAR(r.h, c.expected.h, 0.01);
    }
}

TEST(DrawInput, TheSafeAreaIsWhatCanvasesLayOutIn) {
    // Constant pixel size keeps one unit at one pixel, and the anchors and pivot put Corner in the
    // top left of its canvas, so its position shows directly where the canvas begins.
    SceneFixture f(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas",
        "fields": {"scale_mode": "constant_pixel_size"}}], "children": [{"name": "Corner", "components": [
        {"type": "RectTransform", "fields": {"anchor_min": [0, 1], "anchor_max": [0, 1], "pivot": [0, 1], "size_delta": [10, 10]}},
        {"type": "Image"}]}]}]})");
    engine::UiFrame ui;
    // A notch of 40 pixels at the top and 30 at the left.
    engine::layout_ui(f.engine().world(), {1280, 720}, {30, 40, 1250, 680}, nullptr, {}, ui);
    ASSERT_EQ(ui.items.size(), 1u);
    // The safe area is given as x, y, width and height: 30 + 1250 reaches the right side at 1280,
    // and 40 + 680 the bottom at 720. The corner lands at its origin and not at (0, 0).
    EXPECT_NEAR(ui.items[0].rect.x, 30, 0.01);
    EXPECT_NEAR(ui.items[0].rect.y, 40, 0.01);
}

// A canvas of 640 x 360 units in the 1280 x 720 window, so one unit is two pixels. The viewport
// View spans x 40..1240, y 160..560 in pixels; its content Strip (a sibling drawn after it, as
// the level selection's strip is) holds a Card button of 200 x 200 pixels at the centre whose
// click changes the status text. The strip's x may go from -200 to 100.
std::string strip(const std::string& view_extra = "",
                  const std::string& strip_components = R"({"type": "RectTransform"})") {
    // `view_extra` ends with a comma like menu()'s `start_extra`, while `strip_components`
    // replaces the whole component list, so a case can leave the RectTransform out. The limits are
    // canvas units, not pixels. The status text is 150 units up, at pixel y 60, and so lies
    // outside the viewport.
    return R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas",
        "fields": {"reference_resolution": [640, 360]}}], "children": [
        {"name": "Status", "components": [{"type": "RectTransform", "fields": {"anchored_position": [0, 150]}},
                                          {"type": "Text", "fields": {"text": "Ready"}}]},
        {"name": "View", )" +
           view_extra +
           R"("components": [{"type": "RectTransform", "fields": {"size_delta": [600, 200]}},
            {"type": "ScrollRect", "fields": {"content": "Canvas/Strip", "min_position": [-200, -50],
                                               "max_position": [100, 50]}}]},
        {"name": "Strip", "components": [)" +
           strip_components + R"(], "children": [
            {"name": "Card", "components": [
                {"type": "RectTransform", "fields": {"size_delta": [100, 100]}}, {"type": "Image"},
                {"type": "Button", "fields": {"on_click": [
                    {"target": "Canvas/Status", "component": "Text", "operation": "set_text", "arg": "Started"}]}}]}]}]}]})";
}

// In canvas units: a drag of 100 pixels in this window moves it by 50.
Vec2 strip_at() {
    return component_at<RectTransform>("Canvas/Strip").anchored_position;
}

// Once a press over the viewport has moved far enough it belongs to the scrolling, and its release
// presses nothing, even on the card. The first case moves 10 and 6 pixels, about 11.7 in all,
// which is still a tap.
TEST(DrawInput, APressThatMovesFarOverAViewportDragsItsContentInsteadOfPressing) {
    struct Case {
        const char* name;
        Vec2 down, move, up;
        bool pressed;
        float strip_x;  // canvas units: the pointer's pixels halved
    } cases[] = {
        {"a tap that trembles under the threshold", {640, 360}, {650, 366}, {650, 366}, true, 0},
        {"a drag that starts on the card", {640, 360}, {700, 360}, {740, 380}, false, 50},
        {"a drag from the empty viewport", {200, 360}, {180, 360}, {100, 300}, false, -50},
        {"a drag that ends outside the viewport", {640, 360}, {600, 360}, {560, 700}, false, -40},
        {"a drag that ends back where it began", {640, 360}, {700, 360}, {640, 360}, false, 0},
        {"a press outside the viewport", {640, 650}, {760, 650}, {760, 650}, false, 0},
    };
    for (const Case& c : cases) {
        Input in(strip());
        in.controls().pointer_down(c.down, in.ui());
        in.controls().pointer_move(c.move, in.ui());
        in.frame();
        // The release is at a different point from the last move, and that last step scrolls too.
        // In the second case the move gives 60 pixels, or 30 units, and the release another 40
        // pixels, which makes 50 units.
        in.controls().pointer_up(c.up, in.ui());
        in.frame();
        EXPECT_EQ(in.status(), c.pressed ? "Started" : "Ready") << c.name;
        EXPECT_NEAR(strip_at().x, c.strip_x, 1e-3) << c.name;
        // Some of these drags also move up or down, and the limits would allow 50 units either
        // way. Zero here is due to the axis being off, not to a limit.
        EXPECT_EQ(strip_at().y, 0) << c.name << ": the strip scrolls only across";
        EXPECT_NEAR(find_object("Canvas/Strip")->transform().local_position().x, c.strip_x, 1e-3)
            << c.name << ": the transform follows the anchored position";
    }
}

TEST(DrawInput, AScrollRectKeepsItsContentWithinItsLimits) {
    Input in(strip());
    RectTransform& rect = component_at<RectTransform>("Canvas/Strip");
    Transform& t = find_object("Canvas/Strip")->transform();
    // A z that the scrolling has no reason to write, so that a step which set the whole position
    // would show.
    t.set_local_position({0, 0, 7});
    in.controls().pointer_down({640, 360}, in.ui());
    for (float x = 660; x <= 1240; x += 20) {  // 600 px right: 300 units, past the limit of 100
        in.controls().pointer_move({x, 360}, in.ui());
        in.frame();
    }
    EXPECT_NEAR(rect.anchored_position.x, 100, 1e-3);
    // Coming back, the strip follows at once from where the limit held it.
    in.controls().pointer_move({1140, 360}, in.ui());
    in.frame();
    // From x 1240 back to 1140 is 100 pixels, or 50 units: 100 - 50 = 50. If the 200 units past
    // the limit had been saved up, the strip would still be standing at 100.
    EXPECT_NEAR(rect.anchored_position.x, 50, 1e-3);
    EXPECT_EQ(t.local_position(), Vec3(50, 0, 7)) << "z is left alone";
    in.controls().pointer_up({1140, 360}, in.ui());
    in.frame();

    // Both axes, the limits given either way round; steps no finger makes are ignored.
    ScrollRect& scroll = component_at<ScrollRect>("Canvas/View");
    scroll.vertical = true;
    // The corners now come as (100, 50) and (-200, -50). The range has to stay the same, so the
    // limits must be put in order for each axis before they are applied.
    std::swap(scroll.min_position, scroll.max_position);
    // Deltas are canvas units and add to where the strip stands, at first (50, 0). The first step
    // would reach (-950, 80) and is held at (-200, 50); the next adds 30 and -60 for (-170, -10).
    // A step with a NAN is dropped as a whole, so its 5 in y is not added either. The last stops
    // at y -50.
    struct Step {
        Vec2 delta, expected;
    } steps[] = {{{-1000, 80}, {-200, 50}},
                 {{30, -60}, {-170, -10}},
                 {{NAN, 5}, {-170, -10}},
                 {{0, -500}, {-170, -50}}};
    for (const Step& s : steps) {
        in.engine().input().drag_scroll(Ref<ScrollRect>(scroll), s.delta);
        in.frame();
        EXPECT_EQ(rect.anchored_position, s.expected);
    }
    EXPECT_EQ(t.local_position(), Vec3(-170, -50, 7));
}

TEST(DrawInput, ADisabledOrHiddenScrollRectTakesNoDrag) {
    struct Case {
        const char* name;
        std::string view_extra;
        bool disable;
    } cases[] = {
        {"disabled", "", true},
        {"inactive", R"("active": false, )", false},
    };
    for (const Case& c : cases) {
        Input in(strip(c.view_extra));
        // The lookup finds the component even when View is inactive. Strip is a sibling of View
        // and not its child, so hiding View leaves the card visible and able to be pressed.
        ScrollRect& scroll = component_at<ScrollRect>("Canvas/View");
        if (c.disable) scroll.set_enabled(false);
        // A press on the card that moves 30 pixels and comes up on it is a plain click again.
        in.controls().pointer_down({640, 360}, in.ui());
        in.controls().pointer_move({670, 360}, in.ui());
        in.frame();
        in.controls().pointer_up({670, 360}, in.ui());
        in.frame();
        EXPECT_EQ(in.status(), "Started") << c.name;
        // Nor does a drag queued by a script.
        in.engine().input().drag_scroll(Ref<ScrollRect>(scroll), {40, 0});
        in.frame();
        EXPECT_EQ(strip_at(), Vec2(0, 0)) << c.name;
    }

    // Disabled in the middle of a drag: the strip stops, and the lift still presses nothing.
    Input in(strip());
    in.controls().pointer_down({640, 360}, in.ui());
    in.controls().pointer_move({680, 360}, in.ui());
    in.frame();
    component_at<ScrollRect>("Canvas/View").set_enabled(false);
    // This step of 40 pixels arrives after the ScrollRect was disabled and must not count: the
    // strip stays at the 20 units from the first 40 pixels.
    in.controls().pointer_move({720, 360}, in.ui());
    in.frame();
    // The card has moved 40 pixels right and spans x 580..780, so the release is on it. The press
    // had already become a drag, and disabling the ScrollRect does not turn it back into a click.
    in.controls().pointer_up({640, 360}, in.ui());
    in.frame();
    EXPECT_NEAR(strip_at().x, 20, 1e-3);
    EXPECT_EQ(in.status(), "Ready");
}

TEST(DrawInput, AScrollRectWhoseContentCannotMoveSaysWhichAndTheGameGoesOn) {
    // Strip has an Image but no RectTransform, so there is no anchored position for a scroll to
    // change.
    Input in(strip("", R"({"type": "Image", "fields": {"color": [0, 0, 0, 0]}})"));
    // Lines from loading the scene are cleared away, so an error found below was written by this
    // drag or the frame after it.
    log::clear();
    in.engine().input().drag_scroll(Ref<ScrollRect>(component_at<ScrollRect>("Canvas/View")),
                                    {40, 0});
    in.frame();
    bool told = false;
    // One single line has to carry it all: the error level, the path of the ScrollRect, and the
    // path of the content with the reason. Other lines may stand around it.
    for (const auto& line : log::lines())
        told =
            told || (line.level == log::Level::error &&
                     line.text.find("Canvas/View") != std::string::npos &&
                     line.text.find("\"Canvas/Strip\" has no RectTransform") != std::string::npos);
    EXPECT_TRUE(told);
    in.frame();  // the frame goes on
}

// A button whose click sets the status text to `says`, with the components `extra` adds.
std::string status_button(const std::string& name, const std::string& rect, const std::string& says,
                          const std::string& extra = "", const std::string& children = "") {
    // Returns an object without a leading comma, so callers add one when it continues a list.
    // `rect` is a whole JSON object, `extra` starts with a comma, and `children` is the inside of
    // a list. Nothing is escaped, so a quote in `name` or `says` would break the scene.
    return R"({"name": ")" + name + R"(", "components": [
        {"type": "RectTransform", "fields": )" +
           rect + R"(}, {"type": "Image"},
        {"type": "Button", "fields": {"on_click": [
            {"target": "Canvas/Status", "component": "Text", "operation": "set_text", "arg": ")" +
           says + R"("}]}})" + extra + R"(], "children": [)" + children + "]}";
}

// Passed as `extra`, it gives a button the escape key as its shortcut.
const std::string kEscape = R"(, {"type": "KeyShortcut", "fields": {"key": "escape"}})";

// A modal popup of 300 x 200 at the top (x 490..790, y 10..210), clear of Start, with an OK
// button of its own; `later` is drawn after it.
std::string popup(const std::string& popup_extra = "", const std::string& later = "") {
    // Starts with a comma, ready to follow Start as `after`. An anchored y of 250 puts the centre
    // at pixel 360 - 250 = 110, and Ok sits there, spanning x 590..690 and y 85..135.
    return R"(,{"name": "Popup", )" + popup_extra + R"("components": [
        {"type": "RectTransform", "fields": {"anchored_position": [0, 250], "size_delta": [300, 200]}},
        {"type": "Image", "fields": {"modal": true}}], "children": [)" +
           status_button("Ok", R"({"size_delta": [100, 50]})", "Ok", kEscape) + "]}" + later;
}

TEST(DrawInput, AModalPopupTakesEveryPressBeneathItButNotItsOwn) {
    // The tap at `start` lies 150 pixels below the popup's lower edge at y 210, so it is the modal
    // flag that stops it and not the popup's rectangle. `later_at` is the middle of Later: 640 +
    // 460 and 360 + 240.
    const Vec2 start(640, 360), ok(640, 110), later_at(1100, 600);
    const std::string later =
        "," + status_button("Later", R"({"anchored_position": [460, -240]})", "Later");
    struct Case {
        const char* name;
        std::string scene;
        Vec2 at;
        const char* status;
    } cases[] = {
        {"a tap beside the popup", menu("", popup()), start, "Ready"},
        {"a tap on the popup's own button", menu("", popup()), ok, "Ok"},
        {"a tap on what is drawn after it", menu("", popup("", later)), later_at, "Later"},
        {"a tap once it is hidden", menu("", popup(R"("active": false, )")), start, "Started"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Input in(c.scene);
        in.click(c.at, c.at);
        EXPECT_EQ(in.status(), std::string(c.status));
    }
    // Keys and the focus reach only what a tap could: a Jump beneath the popup keeps its Space
    // key to itself, and Tab goes straight to the popup's button.
    const std::string jump =
        "," + status_button("Jump", R"({"anchored_position": [500, -250]})", "Jumped",
                            R"(, {"type": "KeyShortcut", "fields": {"key": "space"}})");
    // Jump comes before the popup in the canvas's children and is therefore beneath it, as Start
    // is.
    Input in(menu("", jump + popup()));
    in.controls().key(engine::ControlKey::space, true, in.ui());
    in.frame();
    EXPECT_EQ(in.status(), "Ready") << "Space pressed the Jump beneath the popup";
    // Start and Jump come first in drawing order, yet Tab passes over both, so one Tab and one
    // Enter reach Ok.
    in.controls().key(engine::ControlKey::tab, true, in.ui());
    in.controls().key(engine::ControlKey::enter, true, in.ui());
    in.frame();
    EXPECT_EQ(in.status(), "Ok");
}

TEST(DrawInput, TheBackKeyGoesToTheTopmostButtonThatTakesItThenToTheScene) {
    // A back button on the screen and a popup over it whose OK also takes the back key.
    const std::string back =
        "," + status_button("Back", R"({"anchored_position": [-560, 300]})", "Back", kEscape);
    // Back and the popup's Ok have the same shortcut. The popup comes later in the canvas's
    // children, so its button is the topmost and gets the key first.
    Input in(menu("", back + popup()));
    in.controls().key(engine::ControlKey::escape, true, in.ui());
    in.frame();
    EXPECT_EQ(in.status(), "Ok") << "the popup's button first";
    EXPECT_FALSE(input::back_key_down()) << "a button took the key: the scene does not hear it";
    // With the popup hidden, its button no longer competes for the key. Escape is sent down three
    // times in this test with no release in between, and each time counts as a press of its own.
    object_at("Canvas/Popup").set_active(false);
    in.controls().key(engine::ControlKey::escape, true, in.ui());
    in.frame();
    EXPECT_EQ(in.status(), "Back") << "then the screen's back button";
    object_at("Canvas/Back").set_active(false);
    in.controls().key(engine::ControlKey::escape, true, in.ui());
    in.frame();
    EXPECT_TRUE(input::back_key_down()) << "with no button for it, the scene hears the back key";
}

// A press is refused when the button is not interactable or when the object named by its `lock` is
// showing. Either way on_locked runs and the button shakes, but only the first keeps on_click from
// running. Both events write the same text, so the status shows whichever ran last.
TEST(DrawInput, AHeldButtonSinksAndARefusedPressShakesAndSaysWhy) {
    // Start's note for a refused press changes the status too.
    const std::string note = R"("on_locked": [
        {"target": "Canvas/Status", "component": "Text", "operation": "set_text", "arg": "Locked"}], )";
    // It has no Image and draws nothing: whether the object is active is all that the lock goes
    // by.
    const std::string padlock = R"(,{"name": "Padlock", "components": [
        {"type": "RectTransform", "fields": {"anchored_position": [0, -300]}}]})";
    struct Case {
        const char* name;
        std::string button;
        bool padlock_shown;
        const char* status;  // after a tap
        bool shakes;
    } cases[] = {
        {"an open button", note, false, "Started", false},
        {"one that cannot be pressed", note + R"("interactable": false, )", false, "Locked", true},
        // The click still runs, so the game decides what the press does: the note comes first.
        {"one whose padlock shows", note + R"("lock": "Canvas/Padlock", )", true, "Started", true},
        {"one whose padlock is hidden", note + R"("lock": "Canvas/Padlock", )", false, "Started",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Input in(menu("", padlock, c.button));
        object_at("Canvas/Padlock").set_active(c.padlock_shown);
        const Id start = object_at("Canvas/Start").id();
        // Sinking follows this flag alone, so a button with its padlock showing still sinks while
        // held, although it shakes afterwards.
        const bool open = component_at<Button>("Canvas/Start").interactable;
        const Vec2 at(640, 360);
        engine::Rect r;
        in.controls().pointer_down(at, in.ui());
        // Laid out after the press and before any frame, so the sinking has to show at once,
        // through the controls' state.
        ASSERT_TRUE(in.ui().drawn_rect(start, r));
        // At rest Start is 200 pixels wide. A button that gives way is drawn at least half a pixel
        // narrower, and one that is not interactable keeps its full width.
        EXPECT_EQ(r.w < 199.5f, open) << "drawn " << r.w << " wide while held";
        in.controls().pointer_up(at, in.ui());
        in.frame();
        EXPECT_EQ(in.status(), std::string(c.status));
        bool shaken = false;
        // A shake passes back through its resting place, so one sample could miss it. Twelve
        // frames are looked at, and a single one with the left edge more than half a pixel from
        // 540 is enough. Where no shake is expected, the sinking must be over by the first sample,
        // since a narrower button also has its edge elsewhere.
        for (int f = 0; f < 12; ++f) {
            ASSERT_TRUE(in.ui().drawn_rect(start, r));
            shaken = shaken || std::abs(r.x - 540) > 0.5f;
            in.engine().step();
        }
        EXPECT_EQ(shaken, c.shakes);
        // Together with the twelve above, 42 frames after the one that ran the click, the button
        // must be back within a hundredth of a pixel.
        in.engine().run_frames(30);
        ASSERT_TRUE(in.ui().drawn_rect(start, r));
        EXPECT_NEAR(r.x, 540, 0.01) << "the shake dies away";
    }
}

}  // namespace
}  // namespace pt::testing
