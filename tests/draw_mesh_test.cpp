// Meshes and pictures as the renderer receives them: primitive shapes of the sizes the scene
// format promises, OBJ files read or refused with file and line, PNGs written and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "engine/mesh_data.h"
#include "engine/window/png_io.h"
#include "test_support.h"

namespace pt::testing {
namespace {

TEST(DrawMesh, ShapesFillTheSizesTheyPromise) {
    struct Case {
        Shape shape;
        Vec3 half;     // half the extent along each axis
        float radius;  // of the bounding sphere the renderer culls with
    } cases[] = {
        {Shape::box, {0.5f, 0.5f, 0.5f}, 0.866f},   {Shape::sphere, {0.5f, 0.5f, 0.5f}, 0.5f},
        {Shape::cone, {0.5f, 0.5f, 0.5f}, 0.707f},  {Shape::capsule, {0.5f, 1, 0.5f}, 1},
        {Shape::cylinder, {0.5f, 1, 0.5f}, 1.118f}, {Shape::plane, {5, 0, 5}, 7.071f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(enum_name(c.shape));
        const engine::MeshData m = engine::make_shape(c.shape);
        ASSERT_FALSE(m.indices.empty());
        ASSERT_EQ(m.indices.size() % 3, 0u);
        Vec3 lo(1e9f), hi(-1e9f);
        for (const engine::Vertex& v : m.vertices) {
            lo = glm::min(lo, v.position);
            hi = glm::max(hi, v.position);
            EXPECT_NEAR(glm::length(v.normal), 1, 1e-3);
        }
        for (std::uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size());
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(hi[a], c.half[a], 1e-3);
            EXPECT_NEAR(lo[a], -c.half[a], 1e-3);
        }
        EXPECT_NEAR(m.radius, c.radius, 1e-3);
    }
}

TEST(DrawMesh, ObjFacesAreTriangulatedAndMirrored) {
    engine::MeshData m;
    std::string error;
    // A quad written with a negative index and slashes, and a comment.
    ASSERT_TRUE(
        engine::parse_obj("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0  # top left\n"
                          "vt 0 0\nf 1/1 2/1 3/1 -1/1\n",
                          "quad.obj", m, error))
        << error;
    EXPECT_EQ(m.indices.size(), 6u);
    EXPECT_EQ(m.vertices.size(), 4u);
    EXPECT_FLOAT_EQ(m.vertices[1].position.x, -1);  // right-handed file, left-handed game
    EXPECT_NEAR(std::abs(m.vertices[0].normal.z), 1, 1e-5);
}

TEST(DrawMesh, BrokenObjFilesSayWhereAndWhat) {
    struct Case {
        const char* text;
        const char* says;
    } cases[] = {
        {"v 0 0 0\nv 1 0 0\nf 1 2 3\n",
         "quad.obj:3: corner \"3\" names a vertex that is not there"},
        {"v 0 0\n", "quad.obj:1: expected three numbers after \"v\""},
        {"v 0 0 nan\n", "quad.obj:1: expected three numbers"},
        {"v 0 0 0\nf 1 1\n", "quad.obj:2: a face needs at least three corners"},
        {"# nothing\n", "quad.obj:1: no faces"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        engine::MeshData m;
        std::string error;
        EXPECT_FALSE(engine::parse_obj(c.text, "quad.obj", m, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST(DrawMesh, PngsRoundTripAndAFailedWriteLeavesNothing) {
    TempDir dir;
    engine::Image8 image;
    image.width = 3;
    image.height = 2;
    image.rgba.assign(3 * 2 * 4, 0);
    image.pixel(2, 1)[0] = 200;
    image.pixel(2, 1)[3] = 255;
    const std::string path = (dir.path() / "shot.png").string();
    std::string error;
    ASSERT_TRUE(engine::write_png(path, image, error)) << error;
    engine::Image8 back;
    ASSERT_TRUE(engine::read_png(path, back, error)) << error;
    EXPECT_EQ(back.rgba, image.rgba);

    const std::string nowhere = (dir.path() / "missing" / "shot.png").string();
    EXPECT_FALSE(engine::write_png(nowhere, image, error));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
    EXPECT_FALSE(engine::read_png((dir.path() / "none.png").string(), back, error));
    EXPECT_NE(error.find("none.png"), std::string::npos);
}

}  // namespace
}  // namespace pt::testing
