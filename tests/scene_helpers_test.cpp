// Small engine components that scenes wire without game code: switching objects from hooks,
// and the scene's sky.
#include <gtest/gtest.h>

#include "platform/activation.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "test_support.h"

using namespace pt;

namespace {

// Loads one scene from JSON and checks what it does without game code: a RenderSettings component
// picks the sky material by name, and a pressed Button calls operations on the Activation
// components of other objects.
class SceneHelpersTest : public pt::testing::EngineTest {};

TEST_F(SceneHelpersTest, ButtonHidesAndShowsPanelsThroughTheirActivation) {
    // The material has to be written before the scene that refers to it by name is loaded.
    write_content("assets/sky.json", R"({"materials": [{"name": "NightSky"}]})");
    std::string file = write_content("scenes/panel.json", R"({"objects": [
        {"name": "Settings", "components": [{"type": "RenderSettings", "fields": {"sky": "NightSky"}}]},
        {"name": "Panel", "components": [{"type": "Activation"}]},
        {"name": "Hidden", "active": false, "components": [{"type": "Activation"}]},
        {"name": "Close", "components": [{"type": "Button", "fields": {"on_click": [
            {"target": "Panel", "component": "Activation", "operation": "hide"},
            {"target": "Hidden", "component": "Activation", "operation": "show"},
            {"target": "Hidden", "component": "Activation", "operation": "toggle"},
            {"target": "Hidden", "component": "Activation", "operation": "set_active", "arg": true}]}}]}]})");
    ASSERT_NE(engine_.scenes().load_file_now(file, LoadMode::single), nullptr);
    ASSERT_NE(render::sky_material(), nullptr);
    EXPECT_EQ(render::sky_material()->name(), "NightSky");
    // Hidden starts inactive, so the hooks must reach its component all the same. In list order it
    // goes on, off, on; with toggle last it would end off.
    find_object("Close")->get_component<Button>()->press();
    EXPECT_FALSE(find_object("Panel")->active_self());
    EXPECT_TRUE(find_object("Hidden")->active_self()) << "shown, toggled off, switched on again";
}

}  // namespace
