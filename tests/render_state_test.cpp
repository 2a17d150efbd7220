// The rendering state the game sets and reads: which camera is the main one, materials shared
// through the asset lists, the sky, the free-look rig's re-centring and the marker HUD.
#include <gmock/gmock.h>

#include "engine/assets.h"
#include "platform/camera_rig.h"
#include "platform/marker_hud.h"
#include "platform/render.h"
#include "platform/time.h"
#include "test_support.h"

namespace {

// Drives the platform's rendering objects through a live engine and compares what they report
// after each change. Scenes are built either in code, with a helper that puts a camera on a tagged
// object, or from JSON that is written first and then loaded. Steps and cases within a test share
// one engine: the camera steps build on one another, while each rig case removes its objects and
// runs a frame before the next begins. Several checks are about what a shared lookup answers once
// the thing it pointed to is disabled or destroyed.
class RenderStateTest : public pt::testing::EngineTest {
  protected:
    // The default tag is the one Camera::main looks for, so a test passes another only to make a
    // camera that must be passed over.
    pt::Camera& camera(const char* name, pt::GameObject* parent = nullptr,
                       const char* tag = "MainCamera") {
        pt::GameObject& o = object(name, parent);
        o.set_tag(tag);
        return *o.add_component<pt::Camera>();
    }
};

TEST_F(RenderStateTest, MainCameraIsTheFirstEnabledCameraOnAnActiveTaggedObjectInSceneOrder) {
    EXPECT_EQ(pt::Camera::main(), nullptr);
    // Two decoys come first in scene order, one with the wrong tag and one on an inactive object,
    // so simply taking the first camera would fail.
    camera("Untagged", nullptr, "Untagged");
    pt::Camera& hidden = camera("Hidden");
    hidden.game_object().set_active(false);
    pt::Camera& rig_camera = camera("Rig");
    pt::Camera& lens = camera("Lens", &rig_camera.game_object());
    pt::Camera& last = camera("Last");
    // A later scene: found only when nothing in the earlier ones qualifies.
    pt::engine::SceneRecord& extra = engine_.world().new_scene("Extra", 1, true);
    // Created through the world to land in the second scene. The tag and the camera are in place
    // before activate_new runs.
    pt::GameObject& far = engine_.world().create_object("Far", extra);
    far.set_tag("MainCamera");
    auto* far_camera = far.add_component<pt::Camera>();
    engine_.world().activate_new(far);

    struct Step {
        const char* change;
        pt::Behaviour* disable;
        pt::Camera* want;
    };
    // The steps accumulate: nothing is switched on again, so each row expects the next candidate
    // after those already off. The first row disables nothing and checks the starting state.
    const Step steps[] = {
        {"all on", nullptr, &rig_camera},
        {"rig camera off: its tagged child is next", &rig_camera, &lens},
        {"child off", &lens, &last},
        {"last off: the later scene", &last, far_camera},
        {"none left", far_camera, nullptr},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.change);
        // Only the camera component goes off. The rig's object stays active, which is why its
        // child Lens can still be chosen in the second step.
        if (s.disable) s.disable->set_enabled(false);
        EXPECT_EQ(pt::Camera::main(), s.want);
    }
    // The hidden camera was never disabled itself, so activating its object is enough to make it
    // the main one.
    hidden.game_object().set_active(true);
    EXPECT_EQ(pt::Camera::main(), &hidden);
}

TEST_F(RenderStateTest, FreeLookRigTurnsTowardTheHeadingOnlyWhileRecentering) {
    struct Case {
        const char* name;
        float start_yaw;
        float heading;  // of the followed dog
        float scale;
        double seconds;  // real
        float want;
    };
    // The wanted yaw is the start plus 90 degrees times scale times seconds, stopping at the
    // heading. From 20 to 300 the short way is 80 degrees backwards; half a second turns 45 of
    // them, and 20 - 45 = -25 reads as 335.
    const Case cases[] = {
        {"half way at 90 degrees a second", 0, 90, 1, 0.5, 45},
        {"arrives and stays", 0, 90, 1, 3, 90},
        {"the short way round, through 0", 20, 300, 1, 0.5, 335},
        {"game time: half speed at half scale", 0, 90, 0.5f, 0.5, 22.5f},
        {"paused game holds still", 0, 90, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pt::time::set_scale(c.scale);
        pt::GameObject& dog = object("Dog");
        dog.transform().set_euler_angles({0, c.heading, 0});
        auto* rig = object("Rig").add_component<pt::FreeLookRig>();
        rig->follow = dog;
        rig->set_yaw(c.start_yaw);
        engine_.run_seconds(0.5);
        EXPECT_FLOAT_EQ(rig->yaw(), c.start_yaw) << "switched off: no turning";
        rig->recentering = true;
        engine_.run_seconds(c.seconds);
        EXPECT_NEAR(rig->yaw(), c.want, 0.01f);
        rig->recentering = false;
        // Moving the heading on makes the last check count: a rig that had already arrived at its
        // heading would hold still even if it were still re-centring.
        dog.transform().set_euler_angles({0, c.heading + 90, 0});
        engine_.run_seconds(0.5);
        EXPECT_NEAR(rig->yaw(), c.want, 0.01f) << "switched off again: stays where it was";
        pt::destroy(dog);
        pt::destroy(rig->game_object());
        frames(1);
    }
}

TEST_F(RenderStateTest, MaterialsFromTheAssetListsAreSharedAndTheSkyForgetsAReadAgainList) {
    // A bare string makes a material with no settings; the object form adds floats and keywords.
    write_content("assets/looks.json", R"({"textures": ["grass"], "materials": [
        "plain", {"name": "sky_day", "floats": {"_Rotation": 15}, "keywords": ["_SUNDISK"]}]})");
    const auto* sky = pt::find_asset<pt::Material>("sky_day");
    ASSERT_NE(sky, nullptr);
    EXPECT_FLOAT_EQ(sky->get_float("_Rotation"), 15);
    // The list sets no _Exposure, so the fallback given by the caller comes back.
    EXPECT_FLOAT_EQ(sky->get_float("_Exposure", 1.3f), 1.3f);
    EXPECT_TRUE(sky->keyword_enabled("_SUNDISK"));
    EXPECT_FALSE(pt::find_asset<pt::Material>("plain")->keyword_enabled("_SUNDISK"));

    auto* a = object("A").add_component<pt::Renderer>();
    auto* b = object("B").add_component<pt::Renderer>();
    a->material = b->material = sky;
    a->material->set_float("_Rotation", 90);
    a->material->set_texture("_MainTex", pt::find_asset<pt::Texture>("grass"));
    EXPECT_FLOAT_EQ(b->material->get_float("_Rotation"), 90) << "one material, seen by both";
    EXPECT_EQ(b->material->get_texture("_MainTex")->name(), "grass");

    pt::render::set_sky_material(sky);
    EXPECT_EQ(pt::render::sky_material(), sky);
    // Reading the lists again destroys the old material: the sky must not keep pointing at it.
    pt::engine::asset_registry().clear();
    // The local sky pointer is stale by now, so the check compares with null and does not read
    // through it.
    EXPECT_EQ(pt::render::sky_material(), nullptr);
}

TEST_F(RenderStateTest, SceneFileWiresCameraRendererRigAndHud) {
    // The asset list is written before the scene loads, so that the name "fur" can be resolved to
    // a material.
    write_content("assets/looks.json", R"({"materials": ["fur"]})");
    write_content("scenes/play.json", R"({"objects": [
        {"name": "Dog", "components": [{"type": "Renderer", "fields": {"material": "fur"}}]},
        {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera", "fields": {
            "field_of_view": 45, "near_clip": 0.1, "far_clip": 300}}]},
        {"name": "Rig", "components": [{"type": "FreeLookRig", "fields": {
            "follow": "Dog", "recentering": true, "recenter_speed": 180}}]},
        {"name": "Hud", "components": [{"type": "MarkerHud", "fields": {
            "player_camera": "Main Camera", "player": "Dog"}}]}
    ]})");
    ASSERT_NE(engine_.scenes().load_file_now("scenes/play.json", pt::LoadMode::additive), nullptr);
    pt::GameObject* dog = pt::find_object("Dog");
    EXPECT_EQ(dog->get_component<pt::Renderer>()->material, pt::find_asset<pt::Material>("fur"));
    pt::Camera* main = pt::Camera::main();
    ASSERT_NE(main, nullptr);
    EXPECT_FLOAT_EQ(main->field_of_view, 45);
    EXPECT_FLOAT_EQ(main->near_clip, 0.1f);
    EXPECT_FLOAT_EQ(main->far_clip, 300);
    auto* rig = pt::find_object("Rig")->get_component<pt::FreeLookRig>();
    EXPECT_EQ(rig->follow.get(), dog);
    EXPECT_TRUE(rig->recentering);
    EXPECT_FLOAT_EQ(rig->recenter_speed, 180);
    pt::MarkerHud* hud = pt::MarkerHud::instance();
    ASSERT_NE(hud, nullptr);
    // The scene names the object "Main Camera", yet the field holds the Camera component found on
    // it.
    EXPECT_EQ(hud->player_camera.get(), main);
    EXPECT_EQ(hud->player.get(), dog);
}

TEST_F(RenderStateTest, MarkerHudInstanceIsTheLatestThatStillExists) {
    EXPECT_EQ(pt::MarkerHud::instance(), nullptr);
    auto* first = object("First").add_component<pt::MarkerHud>();
    pt::GameObject& second_object = object("Second");
    auto* second = second_object.add_component<pt::MarkerHud>();
    EXPECT_EQ(pt::MarkerHud::instance(), second);
    // The older HUD stays alive beside the newer one, so removing the newer must bring the older
    // back, not leave the instance empty.
    pt::destroy(second_object);
    frames(1);
    EXPECT_EQ(pt::MarkerHud::instance(), first);
}

}  // namespace
