// The marker HUD points the player to a target wherever it is: in view at the target, out of
// view or behind on the screen's edge on the side the target is on, with an arrow toward it;
// the distance is the dog's along the ground; the task banner never hides a marker.
#include <cstdio>
#include <string>

#include "draw_test_support.h"
#include "engine/window/scene_view.h"
#include "engine/window/ui_layout.h"
#include "platform/hud_marker.h"

namespace pt::testing {
namespace {

constexpr float kW = 1280, kH = 720;

// The colour doubles as the marker's identity: marker_of() finds it again by colour, so markers of
// one scene need different ones. Text beyond the 400-character buffer would be cut off and leave
// broken JSON, so names must stay short.
std::string marker(const char* name, Vec3 at, const char* colour, bool distance = false) {
    char text[400];
    std::snprintf(text, sizeof text,
                  R"({"name": "%s", "position": [%g, %g, %g], "components": [{"type": "HudMarker",
                    "fields": {"color": "%s", "show_distance": %s}}]})",
                  name, static_cast<double>(at.x), static_cast<double>(at.y),
                  static_cast<double>(at.z), colour, distance ? "true" : "false");
    return text;
}

// The camera looks along +Z from 2 m up; the dog stands 10 m ahead, under a target hung 6 m
// above its ground point.
std::string world(const std::string& markers, const std::string& ui = "") {
    // The markers go in as top-level objects already joined by commas, and there must be at least
    // one, as a comma stands before them. If a ui object is given it has to be named "Banner",
    // because the list of things to keep clear refers to it by that path.
    return std::string(R"({"objects": [
        {"name": "Eye", "tag": "MainCamera", "position": [0, 2, 0],
         "components": [{"type": "Camera", "fields": {"field_of_view": 60}}]},
        {"name": "Dog", "position": [0, -4, 10]},
        {"name": "Hud", "components": [{"type": "MarkerHud", "fields": {
            "player_camera": "Eye", "player": "Dog", "keep_clear": [)") +
           (ui.empty() ? "" : R"("Canvas/Banner")") + R"(]}}]},
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [)" +
           ui + "]}," + markers + "]}";
}

// The pointers lead into the frame's item list, so they hold only while that frame lives and is
// not laid out again. A part that was not found stays null.
struct Laid {
    const engine::UiItem* disc = nullptr;
    const engine::UiItem* arrow = nullptr;
    const engine::UiItem* label = nullptr;
};

// The marker of a colour in the laid-out frame: its disc, then its arrow and label.
Laid marker_of(const engine::UiFrame& ui, Color colour) {
    Laid m;
    for (std::size_t i = 0; i < ui.items.size(); ++i) {
        const engine::UiItem& item = ui.items[i];
        if (item.kind != engine::UiItem::Kind::disc || !(item.color == colour)) continue;
        m.disc = &item;
        // An arrow and a label are at most two items, so the search looks no further than two
        // places past the disc. Stopping at the next disc keeps a marker without an arrow from
        // being given its neighbour's.
        for (std::size_t j = i + 1; j < ui.items.size() && j < i + 3; ++j) {
            if (ui.items[j].kind == engine::UiItem::Kind::disc) break;  // the next marker
            if (ui.items[j].kind == engine::UiItem::Kind::arrow) m.arrow = &ui.items[j];
            if (ui.items[j].kind == engine::UiItem::Kind::text) m.label = &ui.items[j];
        }
    }
    return m;
}

Vec2 centre(const engine::Rect& r) {
    return Vec2(r.x + r.w / 2, r.y + r.h / 2);
}

// The order matters: gathering the scene provides the camera that the canvas layout takes, and the
// markers are placed last, into a frame that already holds the banner they have to avoid.
void lay_out(SceneFixture& f, engine::UiFrame& ui) {
    engine::SceneView view;
    gather_scene(f.engine().world(), {kW, kH}, view);
    engine::layout_ui(f.engine().world(), {kW, kH}, {0, 0, kW, kH}, view.camera, {}, ui);
    engine::layout_markers(f.engine().world(), view, {kW, kH}, ui);
}

TEST(MarkerHud, ATargetOutOfViewShowsOnTheEdgeOnItsOwnSideWithAnArrowTowardIt) {
    enum Where { middle, left_edge, right_edge, top_edge, bottom_edge, lower_half };
    // Screen y grows downward while world y grows upward, so a target above expects an arrow of
    // {0, -1}. The targets behind guard against mirroring: for {-6, 2, -10} a plain division by
    // depth gives -6 / -10 = +0.6, which would put the marker on the right although the target is
    // on the left.
    struct Case {
        const char* name;
        Vec3 at;
        Where x, y;
        Vec2 arrow;  // the sign of each of its parts; zero: no arrow
    } cases[] = {
        {"in front", {0, 2, 10}, middle, middle, {0, 0}},
        {"to the left", {-30, 2, 5}, left_edge, middle, {-1, 0}},
        {"to the right", {30, 2, 5}, right_edge, middle, {1, 0}},
        {"behind, to the left", {-6, 2, -10}, left_edge, middle, {-1, 0}},
        {"behind, to the right", {6, 2, -10}, right_edge, middle, {1, 0}},
        {"above", {0, 60, 10}, middle, top_edge, {0, -1}},
        {"below", {0, -60, 10}, middle, bottom_edge, {0, 1}},
        {"straight behind", {0, 2, -10}, middle, bottom_edge, {0, 1}},
        {"behind and high up", {1, 40, -10}, middle, lower_half, {0, 1}},
    };
    // One colour for each case, in the same order; a new case needs a new colour here, since the
    // loop below uses one index for both lists.
    const char* colours[] = {"#100000", "#200000", "#300000", "#400000", "#500000",
                             "#600000", "#700000", "#800000", "#900000"};
    std::string markers;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        markers += (i ? "," : "") + marker(cases[i].name, cases[i].at, colours[i]);
    SceneFixture f(world(markers));
    engine::UiFrame ui;
    lay_out(f, ui);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const Laid m = marker_of(ui, component_at<HudMarker>(c.name).color);
        ASSERT_NE(m.disc, nullptr);
        const Vec2 p = centre(m.disc->rect);
        // Half the disc's width is its radius, and the tolerances below are counted in it, so they
        // follow the size of the marker. At the left edge, a centre closer than two radii means
        // the gap beside the disc is smaller than one radius.
        const float r = m.disc->rect.w / 2;
        auto near_x = [&](Where w) {
            switch (w) {
                case left_edge:
                    return p.x < 2 * r;
                case right_edge:
                    return p.x > kW - 2 * r;
                default:
                    return std::abs(p.x - kW / 2) < 2 * r;
            }
        };
        auto near_y = [&](Where w) {
            switch (w) {
                case top_edge:
                    return p.y < 2 * r;
                case bottom_edge:
                    return p.y > kH - 4 * r;
                case lower_half:
                    return p.y > kH / 2;
                default:
                    return std::abs(p.y - kH / 2) < 2 * r;
            }
        };
        EXPECT_TRUE(near_x(c.x)) << "at x " << p.x;
        EXPECT_TRUE(near_y(c.y)) << "at y " << p.y;
        if (c.arrow == Vec2(0)) {
            EXPECT_EQ(m.arrow, nullptr) << "a target in view needs no arrow";
            continue;
        }
        ASSERT_NE(m.arrow, nullptr);
        const Vec2 d = glm::normalize(m.arrow->direction);
        for (int k = 0; k < 2; ++k)
            if (c.arrow[k] != 0) {
                // Multiplying by the expected sign makes the part positive when the arrow points
                // the right way. For a unit vector, more than 0.7 means within about 45 degrees of
                // that axis. Parts expected to be zero are not checked.
                EXPECT_GT(d[k] * c.arrow[k], 0.7f) << "the arrow points " << d.x << ", " << d.y;
            }
    }
}

TEST(MarkerHud, TheDistanceIsTheDogsAlongTheGroundAndTheBannerHidesNoMarker) {
    // Ahead and high up: seen at the top of the view, where the task banner lies.
    const std::string banner = R"({"name": "Banner", "components": [
        {"type": "RectTransform", "fields": {"anchor_min": [0.5, 1], "anchor_max": [0.5, 1],
            "pivot": [0.5, 1], "size_delta": [600, 140]}},
        {"type": "Image"}]})";
    // "Hung" is 6 m above the dog and 10 m from the camera, so a label of "0 m" can only be the
    // distance along the ground. "High" is 5.2 m above the eye at 10 m, a slope of 0.52 against
    // 0.577 at the top of a 60 degree view. That is in view, about 36 pixels from the top of the
    // 720.
    SceneFixture f(world(marker("Hung", {0, 2, 10}, "#FF0000", true) + "," +
                             marker("High", {0, 7.2f, 10}, "#00FF00"),
                         banner));
    engine::UiFrame ui;
    lay_out(f, ui);
    const Laid hung = marker_of(ui, Color{1, 0, 0, 1});
    ASSERT_NE(hung.label, nullptr);
    EXPECT_EQ(hung.label->text, "0 m") << "the dog stands under the target";

    engine::Rect bar;
    ASSERT_TRUE(ui.drawn_rect(object_at("Canvas/Banner").id(), bar));
    const Laid high = marker_of(ui, Color{0, 1, 0, 1});
    ASSERT_NE(high.disc, nullptr);
    const engine::Rect& d = high.disc->rect;
    // With y growing downward, the disc's top edge must not lie above the banner's bottom edge.
    // The next check shows that it was moved straight down and kept its place across.
    EXPECT_GE(d.y, bar.y + bar.h) << "moved below the banner";
    EXPECT_NEAR(centre(d).x, kW / 2, 1);
    ASSERT_NE(high.arrow, nullptr) << "it points back up at its target";
    EXPECT_LT(high.arrow->direction.y, 0);
}

TEST(DrawMarkers, AMarkerUnderTheBannerIsDrawnBesideIt) {
    // The draw window is 200 x 150; a white banner covers its top 40 pixels, and the target
    // straight ahead and high above would be held on the top edge, under it.
    SceneFixture f(R"({"objects": [
        {"name": "Eye", "tag": "MainCamera", "components": [{"type": "Camera"}]},
        {"name": "Hud", "components": [{"type": "MarkerHud", "fields": {
            "player_camera": "Eye", "keep_clear": ["Canvas/Banner"]}}]},
        {"name": "Goal", "position": [0, 80, 10], "components": [{"type": "HudMarker",
            "fields": {"color": "#FF0000", "show_distance": false}}]},
        {"name": "Canvas", "components": [{"type": "Canvas",
            "fields": {"reference_resolution": [200, 150]}}], "children": [
          {"name": "Banner", "components": [
            {"type": "RectTransform", "fields": {"anchor_min": [0, 1], "anchor_max": [1, 1],
                "pivot": [0.5, 1], "size_delta": [0, 40]}},
            {"type": "Image"}]}]}]})");
    const engine::Image8 image = f.draw();
    int red = 0;
    // The count starts at the first row below the banner, so red drawn over the banner itself does
    // not help the test pass. The colour limits leave room for blended edges, and 150 pixels is
    // about the area of a disc of radius 7.
    for (int y = 40; y < kDrawHeight; ++y)
        for (int x = 0; x < kDrawWidth; ++x) {
            const std::uint8_t* p = image.pixel(x, y);
            if (p[0] > 200 && p[1] < 60 && p[2] < 60) ++red;
        }
    EXPECT_GT(red, 150) << "the marker shows below the banner";
}

}  // namespace
}  // namespace pt::testing
