// What the player sees: fixture scenes drawn offscreen and read back pixel by pixel.
#include <SDL2/SDL.h>

#include <array>
#include <string>

#include "draw_test_support.h"
#include "engine/screen_state.h"
#include "engine/window/gl_stub.h"
#include "engine/window/png_io.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "process_support.h"

namespace pt::testing {
namespace {

// A black backdrop over the whole window, so that whatever else is drawn stands out.
const char* kBackdrop = R"({"name": "Backdrop", "components": [
    {"type": "Canvas"},
    {"type": "RectTransform"}],
  "children": [{"name": "Black", "components": [
    {"type": "RectTransform", "fields": {"anchor_min": [0, 0], "anchor_max": [1, 1], "size_delta": [0, 0]}},
    {"type": "Image", "fields": {"color": "#000000"}}]}]})";

// The canvases below scale by 1: the reference resolution is the test window's size.
std::string canvas(const std::string& name, const std::string& extra, const std::string& children) {
    // `extra` stands between the name and "components", so it must end with a comma when it is not
    // empty. `children` is a list of objects without the outer brackets.
    return R"({"name": ")" + name + R"(", )" + extra + R"("components": [
        {"type": "Canvas", "fields": {"reference_resolution": [200, 150]}}], "children": [)" +
           children + "]}";
}

// The backdrop comes first because later canvases draw over earlier ones; placed last, it would
// black out the objects under test.
std::string scene(const std::string& objects) {
    return R"({"objects": [)" + std::string(kBackdrop) + "," + objects + "]}";
}

// Counts the pixels that are not dark. x1 and y1 are excluded, so a rectangle's width and height
// multiply to its pixel count, and 0, 0, kDrawWidth, kDrawHeight takes in the whole picture.
int count_bright(const engine::Image8& image, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (!dark(image.pixel(x, y))) ++n;
    return n;
}

// The camera stands 4 units back along z and looks toward the box at the origin. The limits are
// loose on purpose: shading darkens the pure red, so the test asks for clearly red and not for
// 255.
TEST(DrawScene, RedBoxInFrontOfTheCameraColoursTheCentre) {
    SceneFixture f(R"({"objects": [
        {"name": "Camera", "tag": "MainCamera", "position": [0, 0, -4],
         "components": [{"type": "Camera"}]},
        {"name": "Box", "components": [{"type": "MeshRenderer", "fields": {"color": "#FF0000"}}]}
    ]})");
    const engine::Image8 image = f.draw();
    const std::uint8_t* centre = image.pixel(kDrawWidth / 2, kDrawHeight / 2);
    EXPECT_GT(centre[0], 120);
    EXPECT_LT(centre[1], 40);
    EXPECT_LT(centre[2], 40);
    // The corner is sky, not box.
    const std::uint8_t* corner = image.pixel(2, 2);
    EXPECT_GT(corner[2], corner[0]);
}

// A burst keeps its colour in daylight: a red particle in front of a white wall is red, not
// added up with the wall into white.
TEST(DrawScene, AParticleKeepsItsColourOverABrightBackground) {
    SceneFixture f(R"({"objects": [
        {"name": "Camera", "tag": "MainCamera", "position": [0, 0, -4],
         "components": [{"type": "Camera"}]},
        {"name": "Wall", "scale": [20, 20, 1], "position": [0, 0, 2],
         "components": [{"type": "MeshRenderer", "fields": {"color": "#FFFFFF"}}]},
        {"name": "Spark", "position": [0, 0, -2], "components": [{"type": "ParticleSystem",
         "fields": {"size": 0.5, "color": "#FF0000", "color_alt": "#FF0000", "duration": 5}}]}
    ]})");
    const engine::Image8 image = f.draw();
    const std::uint8_t* centre = image.pixel(kDrawWidth / 2, kDrawHeight / 2);
    EXPECT_GT(centre[0], 180);
    EXPECT_LT(centre[1], 90);
    EXPECT_LT(centre[2], 90);
    const std::uint8_t* wall = image.pixel(kDrawWidth / 8, kDrawHeight / 8);
    EXPECT_GT(wall[1], 120) << "around the spark the wall is light";
}

// The browser compiles every shader as GLSL ES 3.00: Mesa's ES 3 context does the same here, and
// must draw the frame the desktop's GL 3.3 core context draws.
// A finger comes in fractions of the window; the interface is laid out in the frame, which a
// lowered resolution makes smaller than the window: the touch must land where the player saw.
TEST(DrawScene, ATouchLandsOnTheButtonUnderItAlsoAtALoweredResolution) {
    SceneFixture f(
        R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Status", "components": [{"type": "Text", "fields": {"text": "Ready"}}]},
        {"name": "Right", "components": [
          {"type": "RectTransform", "fields": {"anchor_min": [0.5, 0], "anchor_max": [1, 1]}},
          {"type": "Image"},
          {"type": "Button", "fields": {"on_click": [
            {"target": "Canvas/Status", "component": "Text", "operation": "set_text", "arg": "Right"}]}}]}]}]})");
    engine::Window& w = draw_window();
    engine::PlayLimits one_frame;
    one_frame.frames = 1;
    w.run(f.engine(), one_frame);  // the window tells the game its display
    screen::set_resolution(kDrawWidth / 2, kDrawHeight / 2, true);
    w.run(f.engine(), one_frame);  // the interface is laid out in the smaller frame
    SDL_Event e{};
    e.tfinger.fingerId = 3;
    e.tfinger.x = 0.75f;  // the right half of the screen
    e.tfinger.y = 0.5f;
    e.type = SDL_FINGERDOWN;
    SDL_PushEvent(&e);
    e.type = SDL_FINGERUP;
    SDL_PushEvent(&e);
    w.run(f.engine(), one_frame);
    w.run(f.engine(), one_frame);
    EXPECT_EQ(component_at<Text>("Canvas/Status").text, "Right");
}

TEST(DrawScene, AnOpenGLES3ContextDrawsTheSameFrameFromTheSameShaders) {
    // A box, and a skinned dog posed and casting its shadow on the ground: every program.
    SceneFixture f(R"({"objects": [
        {"name": "Camera", "tag": "MainCamera", "position": [0, 0, -4],
         "components": [{"type": "Camera"}]},
        {"name": "Box", "components": [{"type": "MeshRenderer", "fields": {"color": "#FF0000"}}]},
        {"name": "Ground", "position": [0, -1, 0], "components": [
          {"type": "MeshRenderer", "fields": {"shape": "plane"}}]},
        {"name": "Dog", "position": [1.4, -1, -1], "components": [{"type": "AnimalPose"}], "children": [
          {"name": "Body", "components": [
            {"type": "SkinnedMeshRenderer", "fields": {"mesh": "Dog", "material": "TownDogCoat"}}]}]},
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
          {"name": "Label", "components": [
            {"type": "RectTransform", "fields": {"anchored_position": [0, -50], "size_delta": [180, 30]}},
            {"type": "Text", "fields": {"text": "Pawtown"}}]}]}
    ]})");
    const engine::Image8 core = f.draw();
    ASSERT_FALSE(engine::gl::is_es());
    engine::Image8 es;
    {
        const engine::gl::TableScope keep;  // the core window's table comes back afterwards
        engine::WindowOptions o;
        o.width = kDrawWidth;
        o.height = kDrawHeight;
        o.offscreen = true;
        o.context = engine::ContextKind::es3;
        std::string error;
        auto window = engine::Window::open(o, engine::default_content_root(), error);
        ASSERT_TRUE(window) << error;
        EXPECT_TRUE(engine::gl::is_es());
        window->draw(f.engine().world());
        window->capture(es);
    }
    ASSERT_EQ(es.width, core.width);
    ASSERT_EQ(es.height, core.height);
    long long off = 0;
    for (std::size_t i = 0; i < core.rgba.size(); ++i)
        off += std::abs(int(core.rgba[i]) - int(es.rgba[i])) > 8;
    EXPECT_LT(off, static_cast<long long>(core.rgba.size() / 100)) << "of " << core.rgba.size();
    EXPECT_GT(es.pixel(kDrawWidth / 2, kDrawHeight / 2)[0], 120);  // the box, lit
    // The core window draws on as before.
    const engine::Image8 again = f.draw();
    EXPECT_EQ(again.rgba, core.rgba);
}

int brightness(const std::uint8_t* p) {
    return (p[0] + p[1] + p[2]) / 3;
}

// The sun's shadow falls on the ground beside the box, darker than the lit ground, and fades
// out over a few pixels at its edge rather than stopping short.
TEST(DrawScene, ABoxCastsASoftShadowOnTheGround) {
    SceneFixture f(R"({"objects": [
        {"name": "Camera", "tag": "MainCamera", "position": [0, 4, -4], "rotation": [40, 0, 0],
         "components": [{"type": "Camera"}]},
        {"name": "Sun", "rotation": [45, -70, 0], "components": [{"type": "Light"}]},
        {"name": "Ground", "components": [{"type": "MeshRenderer", "fields": {"shape": "plane"}}]},
        {"name": "Box", "position": [0, 0.75, 0], "scale": [1.5, 1.5, 1.5],
         "components": [{"type": "MeshRenderer", "fields": {"color": "#3060C0"}}]}
    ]})");
    const engine::Image8 shaded = f.draw();
    quality::set_level(0);  // the lowest quality draws no shadows
    const engine::Image8 plain = f.draw();
    quality::set_level(quality::level_count - 1);
    int shadow = 0, edge = 0;
    for (int y = 0; y < kDrawHeight; ++y)
        for (int x = 0; x < kDrawWidth; ++x) {
            const int d = brightness(plain.pixel(x, y)) - brightness(shaded.pixel(x, y));
            EXPECT_GE(d, -2) << "a shadow only darkens";
            if (d > 40)
                ++shadow;
            else if (d > 6)
                ++edge;
        }
    EXPECT_GT(shadow, 400) << "the box's shadow on the ground";
    // A hard edge goes from lit to shadowed between two pixels; a filtered one passes through
    // shades of its own all along the shadow's outline.
    EXPECT_GT(edge, 15) << "its edge is filtered, not cut";
}

// At night a dark dog is still seen: it catches a rim of light round its outline, which a
// still mesh of the same shape does not.
TEST(DrawScene, AtNightADarkDogKeepsARimOfLight) {
    auto night = [](const std::string& dog) {
        return R"({"objects": [
        {"name": "Camera", "tag": "MainCamera", "position": [0, 0.8, -2.2], "rotation": [10, 0, 0],
         "components": [{"type": "Camera"}]},
        {"name": "Settings", "components": [{"type": "RenderSettings", "fields": {
          "ambient": [0.13, 0.15, 0.27], "fog": false}}]},
        {"name": "Moon", "rotation": [35, -40, 0], "components": [{"type": "Light", "fields": {
          "color": [0.6, 0.7, 1], "intensity": 0.45}}]},
        {"name": "Backdrop", "position": [0, 0, 4], "scale": [20, 20, 0.1],
         "components": [{"type": "MeshRenderer", "fields": {"color": "#000000"}}]})" +
               dog + "]}";
    };
    const std::string dog = R"(,{"name": "Dog", "rotation": [0, 90, 0], "children": [
        {"name": "Body", "components": [{"type": "KIND", "fields": {
          "mesh": "Dog", "material": "MenuDogCoat2"}}]}]})";
    auto with = [&](const std::string& kind) {
        std::string d = dog;
        d.replace(d.find("KIND"), 4, kind);
        return night(d);
    };
    // One engine at a time: the window draws the running one's.
    auto drawn = [](const std::string& scene) { return SceneFixture(scene).draw(); };
    const engine::Image8 empty = drawn(night("")), a = drawn(with("SkinnedMeshRenderer")),
                         b = drawn(with("MeshRenderer"));
    long lit = 0, unlit = 0;
    int pixels = 0, brightest = 0;
    for (int y = 0; y < kDrawHeight; ++y)
        for (int x = 0; x < kDrawWidth; ++x) {
            if (brightness(b.pixel(x, y)) == brightness(empty.pixel(x, y)) &&
                brightness(a.pixel(x, y)) == brightness(empty.pixel(x, y)))
                continue;
            ++pixels;
            lit += brightness(a.pixel(x, y));
            unlit += brightness(b.pixel(x, y));
            brightest = std::max(brightest, brightness(a.pixel(x, y)));
        }
    ASSERT_GT(pixels, 500) << "the dog fills part of the view";
    EXPECT_GT(lit, unlit * 3 / 2) << "the rim lights the dog";
    EXPECT_GT(brightest, 90) << "its outline stands out against the night";
}

TEST(DrawScene, ALoweredResolutionDrawsFewerPixelsOfTheSamePicture) {
    SceneFixture f(R"({"objects": [
        {"name": "Camera", "tag": "MainCamera", "position": [0, 0, -4],
         "components": [{"type": "Camera"}]},
        {"name": "Box", "components": [{"type": "MeshRenderer", "fields": {"color": "#FF0000"}}]}
    ]})");
    // The window's size has to be known first, since a requested resolution is limited by it.
    engine::set_display(kDrawWidth, kDrawHeight);
    screen::set_resolution(kDrawWidth / 2, kDrawHeight / 2, true);
    const engine::Image8 image = f.draw();
    EXPECT_EQ(image.width, kDrawWidth / 2);
    EXPECT_EQ(image.height, kDrawHeight / 2);
    // A quarter of the window's size is the middle of a picture that is half as wide and half as
    // high.
    EXPECT_GT(image.pixel(kDrawWidth / 4, kDrawHeight / 4)[0], 120) << "the box is still central";
    // A resolution above the window's own pixels is drawn at the window's.
    screen::set_resolution(kDrawWidth * 2, kDrawHeight * 2, true);
    EXPECT_EQ(f.draw().width, kDrawWidth);
}

// Each camera stands 4 units in front of its own box. The one at z 96 has already passed the red
// box at 0 and sees only the blue one at 100, while from z -4 the red box hides the distant blue
// one.
TEST(DrawScene, TheCameraDrawnIsTheHighestEnabledOne) {
    // Two cameras look at a red and a blue box; which box fills the centre tells which drew.
    const std::string boxes = R"(
        {"name": "Red", "position": [0, 0, 0], "components": [{"type": "MeshRenderer", "fields": {"color": "#FF0000"}}]},
        {"name": "Blue", "position": [0, 0, 100], "components": [{"type": "MeshRenderer", "fields": {"color": "#0000FF"}}]})";
    struct Case {
        const char* name;
        // The untagged camera is listed first in the first case, so the tag decides and not the
        // order. In the second the greater depth beats the tag, and in the third a disabled camera
        // loses even though it is the tagged one.
        const char* cameras;
        bool red;
    } cases[] = {
        {"main camera among equals",
         R"({"name": "B", "position": [0, 0, 96], "components": [{"type": "Camera"}]},
            {"name": "A", "tag": "MainCamera", "position": [0, 0, -4], "components": [{"type": "Camera"}]})",
         true},
        {"higher depth wins",
         R"({"name": "A", "tag": "MainCamera", "position": [0, 0, -4], "components": [{"type": "Camera"}]},
            {"name": "B", "position": [0, 0, 96], "components": [{"type": "Camera", "fields": {"depth": 1}}]})",
         false},
        {"a disabled camera does not draw",
         R"({"name": "A", "tag": "MainCamera", "position": [0, 0, -4], "components": [{"type": "Camera", "enabled": false}]},
            {"name": "B", "position": [0, 0, 96], "components": [{"type": "Camera"}]})",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneFixture f(std::string(R"({"objects": [)") + c.cameras + "," + boxes + "]}");
        const engine::Image8 image = f.draw();
        const std::uint8_t* centre = image.pixel(kDrawWidth / 2, kDrawHeight / 2);
        // Comparing the two channels is enough, because the boxes share neither red nor blue, and
        // it does not depend on how brightly they are lit.
        EXPECT_EQ(centre[0] > centre[2], c.red);
    }
}

TEST(DrawScene, AMarkerShowsOverTheWorldAndUnderTheInterface) {
    // A red marker at the centre of the view; a white dialogue over the centre hides it.
    const std::string world = R"(
        {"name": "Camera", "tag": "MainCamera", "position": [0, 0, -4], "components": [{"type": "Camera"}]},
        {"name": "Goal", "components": [{"type": "HudMarker", "fields": {"color": "#FF0000", "show_distance": false}}]},
        {"name": "MarkerCanvas", "components": [{"type": "MarkerHud"}]})";
    // A 100 x 100 panel in the middle of the 200 x 150 window, x 50..150, y 25..125, which covers
    // the marker at the centre.
    const std::string dialogue = canvas("Ui", "", R"(
        {"name": "Dialogue", "components": [
            {"type": "RectTransform", "fields": {"size_delta": [100, 100]}},
            {"type": "Image", "fields": {"color": "#FFFFFF"}}]})");
    struct Case {
        const char* name;
        std::string objects;
        bool red;
    } cases[] = {
        {"nothing over it", world, true},
        {"under a dialogue", world + "," + dialogue, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneFixture f(R"({"objects": [)" + c.objects + "]}");
        const engine::Image8 image = f.draw();
        const std::uint8_t* centre = image.pixel(kDrawWidth / 2, kDrawHeight / 2);
        // Low green and blue are part of the test because white has a high red channel too; red
        // alone could not tell the marker from the dialogue.
        EXPECT_EQ(centre[0] > 200 && centre[1] < 60 && centre[2] < 60, c.red);
        // Without this, a marker that vanished for some other reason would also pass as hidden.
        if (!c.red) {
            EXPECT_GT(centre[1], 200) << "the dialogue is drawn at the centre";
        }
    }
}

TEST(DrawScene, APopupFadesInOverAShadeAndADipToBlackCoversEverything) {
    // A white screen and a red popup in its middle that fades in over 0.2 s.
    SceneFixture f(scene(canvas("Ui", "", R"(
        {"name": "White", "components": [
            {"type": "RectTransform", "fields": {"anchor_min": [0, 0], "anchor_max": [1, 1], "size_delta": [0, 0]}},
            {"type": "Image", "fields": {"color": "#FFFFFF"}}]},
        {"name": "Popup", "active": false, "components": [
            {"type": "RectTransform", "fields": {"size_delta": [100, 60]}},
            {"type": "Image", "fields": {"color": "#FF0000", "modal": true}},
            {"type": "CanvasGroup", "fields": {"fade_in": 0.2}}]})")));
    auto corner = [&] { return int(f.draw().pixel(5, 5)[1]); };
    auto middle = [&] {
        const engine::Image8 image = f.draw();
        const std::uint8_t* p = image.pixel(kDrawWidth / 2, kDrawHeight / 2);
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    EXPECT_GT(corner(), 250);
    object_at("Ui/Popup").set_active(true);
    EXPECT_GT(corner(), 240) << "the popup starts clear";
    f.engine().run_frames(6);  // 0.1 s: half in
    const int half = corner();
    EXPECT_LT(half, 230);
    EXPECT_GT(half, 160);
    f.engine().run_frames(12);
    EXPECT_NEAR(corner(), 255 * 0.55, 8) << "the screen behind it shaded";
    const auto red = middle();
    EXPECT_GT(red[0], 240);
    EXPECT_LT(red[1], 20);

    // A dip: black at once (over the popup too), then clearing over 0.4 s.
    screen::dip_to_black(0, 0, 0.4f);
    EXPECT_LT(corner(), 3);
    EXPECT_LT(middle()[0], 3);
    f.engine().run_frames(12);
    EXPECT_NEAR(corner(), 255 * 0.55 * 0.5, 10) << "half way out of black";
    f.engine().run_frames(13);
    EXPECT_NEAR(corner(), 255 * 0.55, 8);
    // Darkening toward a moment still to come.
    screen::dip_to_black(0.4f, 0.2f, 0);
    EXPECT_NEAR(corner(), 255 * 0.55, 8);
    f.engine().run_frames(18);  // 0.1 s before black
    EXPECT_NEAR(corner(), 255 * 0.55 * 0.5, 10);
    f.engine().run_frames(7);
    EXPECT_NEAR(corner(), 255 * 0.55, 8) << "cleared at once when it asks no clearing";
}

TEST(DrawScene, TextHasInkInsideItsRectangleAndNoneOutside) {
    // A 120 x 40 rectangle in the middle of the 200 x 150 window: x 40..160, y 55..95.
    SceneFixture f(scene(canvas("Ui", "", R"(
        {"name": "Title", "components": [
            {"type": "RectTransform", "fields": {"size_delta": [120, 40]}},
            {"type": "Text", "fields": {"text": "Pawtown"}}]})")));
    const engine::Image8 image = f.draw();
    // 200 of the rectangle's 4800 pixels is enough to show that glyphs were drawn, without tying
    // the test to their exact shape.
    EXPECT_GT(count_bright(image, 40, 55, 160, 95), 200);
    // The count over the whole window takes in the rectangle, so the two are equal only if no
    // bright pixel lies outside it. This relies on the black backdrop.
    const int all = count_bright(image, 0, 0, kDrawWidth, kDrawHeight);
    EXPECT_EQ(all, count_bright(image, 40, 55, 160, 95)) << "ink outside the text's rectangle";
}

TEST(DrawScene, FillAmountCoversItsShareOfTheImage) {
    // A 100 x 100 white image at x 50..150, y 25..125, half filled.
    struct Case {
        const char* method;
        // In picture pixels with y growing downward, so the bottom half of the image is y 75..125.
        int x0, y0, x1, y1;  // the half that must be covered
    } cases[] = {
        {"horizontal", 50, 25, 100, 125},  // from the left
        {"vertical", 50, 75, 150, 125},    // from the bottom
        {"radial", 100, 25, 150, 125},     // clockwise from twelve: the right half
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        SceneFixture f(scene(canvas("Ui", "",
                                    std::string(R"(
            {"name": "Bar", "components": [
                {"type": "RectTransform", "fields": {"size_delta": [100, 100]}},
                {"type": "Image", "fields": {"fill_amount": 0.5, "fill_method": ")") +
                                        c.method + R"("}}]})")));
        const engine::Image8 image = f.draw();
        const int covered = count_bright(image, 0, 0, kDrawWidth, kDrawHeight);
        // Half of 100 x 100 is 5000. The margin of 150 leaves room for pixels along the edge of
        // the fill that are only partly covered.
        EXPECT_NEAR(covered, 5000, 150);
        // The total alone would accept the wrong half. With more than 4800 in the expected half
        // and at most 5150 in all, fewer than 350 can lie elsewhere.
        EXPECT_GT(count_bright(image, c.x0, c.y0, c.x1, c.y1), 4800);
    }
}

// A round picture (the joystick's knob, a disc edge to edge but for a thin margin) in a band
// three times as wide as high, x 10..190, y 45..105: stretched, the disc is squashed to an oval
// that does not reach the band's top row; covering, it keeps its roundness, 162 px across, and
// its middle fills the band, so the top row (30 px above its centre) crosses it for about
// 150 px.
TEST(DrawScene, ACoveringPictureKeepsItsProportionsAndFillsItsRectangle) {
    struct Case {
        const char* aspect;
        int least, most;  // bright pixels along the band's top row
    } cases[] = {{"stretch", 0, 20}, {"cover", 130, 170}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aspect);
        SceneFixture f(scene(canvas("Ui", "", std::string(R"(
            {"name": "Sun", "components": [
                {"type": "RectTransform", "fields": {"size_delta": [180, 60]}},
                {"type": "Image", "fields": {"sprite": "JoystickKnob", "aspect": ")") +
                                                  c.aspect + R"("}}]})")));
        const engine::Image8 image = f.draw();
        const int top_row = count_bright(image, 0, 46, kDrawWidth, 47);
        EXPECT_GE(top_row, c.least);
        EXPECT_LE(top_row, c.most);
        EXPECT_EQ(count_bright(image, 0, 0, kDrawWidth, 44), 0) << "drawn beyond its rectangle";
    }
}

// Each case hides the same kind of panel by a different switch: the canvas object, the Canvas
// component, the alpha of a group, or the element itself. Over the black backdrop, a single bright
// pixel means that something leaked through.
TEST(DrawScene, HiddenInterfaceDrawsNothing) {
    const std::string white = R"({"name": "Panel", "components": [
        {"type": "RectTransform", "fields": {"size_delta": [100, 100]}},
        {"type": "Image"}]})";
    struct Case {
        const char* name;
        std::string objects;
    } cases[] = {
        {"inactive canvas", canvas("Ui", R"("active": false, )", white)},
        {"disabled canvas component",
         R"({"name": "Ui", "components": [{"type": "Canvas", "enabled": false}], "children": [)" +
             white + "]}"},
        {"transparent group",
         R"({"name": "Ui", "components": [{"type": "Canvas"}, {"type": "CanvasGroup", "fields": {"alpha": 0}}], "children": [)" +
             white + "]}"},
        {"inactive element", canvas("Ui", "", R"({"name": "Panel", "active": false, "components": [
            {"type": "RectTransform"}, {"type": "Image"}]})")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneFixture f(scene(c.objects));
        EXPECT_EQ(count_bright(f.draw(), 0, 0, kDrawWidth, kDrawHeight), 0);
    }
    // The same panel shown is drawn, so the cases above say something.
    SceneFixture shown(scene(canvas("Ui", "", white)));
    EXPECT_GT(count_bright(shown.draw(), 0, 0, kDrawWidth, kDrawHeight), 9000);
}

TEST(DrawScene, LaterCanvasesDrawOverEarlierOnes) {
    SceneFixture f(scene(canvas("Under", "", R"({"name": "Red", "components": [
            {"type": "RectTransform", "fields": {"size_delta": [100, 100]}},
            {"type": "Image", "fields": {"color": "#FF0000"}}]})") +
                         "," + canvas("Over", "", R"({"name": "Blue", "components": [
            {"type": "RectTransform", "fields": {"size_delta": [50, 50]}},
            {"type": "Image", "fields": {"color": "#0000FF"}}]})")));
    const engine::Image8 image = f.draw();
    // The blue square spans x 75..125, y 50..100 and the red one x 50..150, y 25..125. The point
    // (100, 75) lies in both, while (60, 75) lies in the red one only.
    EXPECT_GT(image.pixel(100, 75)[2], 200);  // blue on top in the middle
    EXPECT_GT(image.pixel(60, 75)[0], 200);   // red around it
}

TEST(DrawScene, AMeshFileThatCannotBeReadIsNamedOnceAndTheFrameGoesOn) {
    TempDir content;
    // Lists the mesh by name, but no OBJ file is written for it, so the failure comes when the
    // window wants its data.
    content.write("assets/meshes.json", R"({"meshes": ["Kennel"]})");
    engine::EngineOptions o;
    o.content_root = content.path().string();
    engine::Engine engine(o);
    // Messages from the engine's start are dropped, so the count at the end covers only loading
    // the scene and drawing it.
    log::clear();
    const std::string file = content.write("scene.json", R"({"objects": [
        {"name": "Camera", "tag": "MainCamera", "position": [0, 0, -4], "components": [{"type": "Camera"}]},
        {"name": "Dog", "components": [{"type": "MeshRenderer", "fields": {"mesh": "Kennel"}}]}]})");
    ASSERT_NE(engine.scenes().load_file_now(file, LoadMode::single), nullptr);
    // The window reads meshes from the content root it was opened with: a fresh one here.
    engine::WindowOptions wo;
    wo.width = 64;
    wo.height = 48;
    wo.offscreen = true;
    std::string error;
    auto window = engine::Window::open(wo, content.path().string(), error);
    ASSERT_TRUE(window) << error;
    // Drawn twice on purpose: a renderer that tried the file again in each frame would log the
    // error a second time.
    window->draw(engine.world());
    window->draw(engine.world());
    // Counts only errors that name both the file and the object using it, so unrelated messages do
    // not disturb the result.
    std::size_t errors = 0;
    for (const log::Line& l : log::lines())
        if (l.level == log::Level::error && l.text.find("meshes/Kennel.obj") != std::string::npos &&
            l.text.find("Dog") != std::string::npos)
            ++errors;
    EXPECT_EQ(errors, 1u);
}

// Runs the real program as a separate process, which covers the command line, the frame loop and
// the writing of the file together.
TEST(DrawScene, PlayWritesTheLastFrameAsAScreenshot) {
    TempDir dir;
    const std::string scene_file = dir.write("red.json", R"({"objects": [
        {"name": "Camera", "tag": "MainCamera", "position": [0, 0, -3], "components": [{"type": "Camera"}]},
        {"name": "Box", "components": [{"type": "MeshRenderer", "fields": {"color": "#FF0000"}}]}]})");
    const std::string shot = (dir.path() / "shot.png").string();
    // The store is placed in the temporary folder, so the run leaves no saved data behind outside
    // it.
    const Outcome run =
        run_process({PAWTOWN_EXE, "play", "--scene", scene_file, "--frames", "3", "--screenshot",
                     shot, "--size", "64x48", "--store", (dir.path() / "store.db").string()},
                    dir.path());
    // The program's own error output is added to the failure message. The test stops here on
    // failure, as there would be no picture worth reading.
    ASSERT_EQ(run.code, 0) << run.err;
    engine::Image8 image;
    std::string error;
    ASSERT_TRUE(engine::read_png(shot, image, error)) << error;
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 48);
    // (32, 24) is the centre of the 64 x 48 picture, where the red box stands in front of the
    // camera.
    EXPECT_GT(image.pixel(32, 24)[0], 120);
    EXPECT_LT(image.pixel(32, 24)[1], 40);

    // Without a frame count there is no last frame to save, so the command is refused with exit
    // code 2 and names the option it lacks.
    const Outcome wrong = run_process({PAWTOWN_EXE, "play", "--screenshot", shot}, dir.path());
    EXPECT_EQ(wrong.code, 2);
    EXPECT_NE(wrong.err.find("--screenshot needs --frames N"), std::string::npos);
}

}  // namespace
}  // namespace pt::testing
