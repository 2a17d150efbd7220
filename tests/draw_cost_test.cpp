// What a frame asks of GL, counted through the stub function table (no driver): a steady frame
// uploads no mesh or texture again, draws each batch with one call (a skinned mesh with its
// bones, in the shadow map and in view) and reads nothing back.
#include <string>

#include "draw_test_support.h"
#include "engine/window/gl_renderer.h"
#include "engine/window/gl_stub.h"

namespace pt::testing {
namespace {

const char* kTown = R"({"objects": [
    {"name": "Camera", "tag": "MainCamera", "position": [0, 2, -10], "components": [{"type": "Camera"}]},
    {"name": "A", "position": [-2, 0, 0], "components": [{"type": "MeshRenderer", "fields": {"shape": "box"}}]},
    {"name": "B", "position": [0, 0, 0], "components": [{"type": "MeshRenderer", "fields": {"shape": "box", "color": "#FF0000"}}]},
    {"name": "C", "position": [2, 0, 0], "components": [{"type": "MeshRenderer", "fields": {"shape": "sphere"}}]},
    {"name": "Behind", "position": [0, 0, -30], "components": [{"type": "MeshRenderer", "fields": {"shape": "sphere"}}]},
    {"name": "Dog", "position": [0, -1, 2], "components": [{"type": "SkinnedMeshRenderer", "fields": {"mesh": "Dog"}}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Panel", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
        {"name": "Coins", "components": [{"type": "RectTransform"}, {"type": "Text", "fields": {"text": "Coins 12"}}]}]}]})";

// Draws frames of a scene the way the window does, through the stubs.
class StubFrames {
  public:
    explicit StubFrames(engine::Engine& engine) : engine_(engine) {
        std::string error;
        ok_ = renderer_.init(engine::gl::stub_function, engine::default_content_root(), error);
        // A non-fatal check, because the fatal kind returns from the function and cannot be used
        // in a constructor.
        EXPECT_TRUE(ok_) << error;
    }
    void draw() {
        const Vec2 size(640, 360);
        // Has to run before the layout, which reads the camera that this call puts into view_.
        engine::gather_scene(engine_.world(), size, view_);
        // The frame object is kept from one draw to the next, so the last frame's content is
        // emptied before the layout fills it.
        ui_.clear();
        engine::layout_ui(engine_.world(), size, {0, 0, size.x, size.y}, view_.camera, {}, ui_);
        renderer_.draw(view_, ui_, 640, 360);
        renderer_.present(640, 360);
    }
    const engine::GlRenderer& renderer() const { return renderer_; }

  private:
    // Members are destroyed in reverse order, so standing above renderer_ keeps the stub table in
    // place while the renderer releases its GL objects.
    engine::gl::TableScope keep_;  // restored after the renderer's clean-up
    engine::Engine& engine_;
    engine::GlRenderer renderer_;
    engine::SceneView view_;
    engine::UiFrame ui_;
    bool ok_ = false;
};

TEST(DrawCost, ASteadyFrameDrawsEachBatchOnceAndUploadsNothingAgain) {
    SceneFixture f(kTown);
    StubFrames frames(f.engine());
    frames.draw();
    frames.draw();
    engine::gl::reset_stub_calls();
    frames.draw();
    const auto& stats = frames.renderer().stats();
    EXPECT_EQ(stats.mesh_batches, 3)
        << "the boxes in one call, the visible sphere in another, the skinned dog in its own";
    EXPECT_EQ(stats.meshes_drawn, 4) << "the sphere behind the camera is culled";
    EXPECT_EQ(stats.shadow_draws, 3) << "the sun's shadow map: the boxes, the spheres, the dog";
    EXPECT_EQ(engine::gl::stub_calls("DrawElementsInstanced"), 6u);
    EXPECT_EQ(engine::gl::stub_calls("DrawArrays"), 1u + static_cast<unsigned>(stats.ui_draws))
        << "the sky, then the interface";
    EXPECT_EQ(stats.ui_draws, 1) << "rectangles and texts share the atlas";
    for (const char* upload :
         {"BufferData", "TexImage2D", "GenTextures", "GenBuffers", "GenVertexArrays",
          "GenFramebuffers", "DeleteTextures", "DeleteBuffers", "ReadPixels", "Finish"})
        EXPECT_EQ(engine::gl::stub_calls(upload), 0u) << upload;
}

}  // namespace
}  // namespace pt::testing
