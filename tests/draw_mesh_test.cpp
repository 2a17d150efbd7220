// Meshes and pictures as the renderer receives them: primitive shapes of the sizes the scene
// format promises, OBJ files read or refused with file and line, the animals' glTF files read
// with their bones or refused saying what is wrong, PNGs written and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "engine/engine.h"
#include "engine/mesh_data.h"
#include "engine/mesh_gltf.h"
#include "engine/window/png_io.h"
#include "test_support.h"

namespace pt::testing {
namespace {

// Builds each shape and measures the box around its vertices. Both ends are compared with the same
// half extent, so a shape must be centred on the origin as well as have the right size.
TEST(DrawMesh, ShapesFillTheSizesTheyPromise) {
    struct Case {
        Shape shape;
        Vec3 half;     // half the extent along each axis
        // Distance from the origin to the farthest point of the shape: the box's corner gives
        // sqrt(0.25 * 3) = 0.866, the cone's base rim sqrt(0.25 + 0.25) = 0.707, the cylinder's
        // rim sqrt(0.25 + 1) = 1.118 and the plane's corner sqrt(25 + 25) = 7.071.
        float radius;  // of the bounding sphere the renderer culls with
    } cases[] = {
        {Shape::box, {0.5f, 0.5f, 0.5f}, 0.866f},   {Shape::sphere, {0.5f, 0.5f, 0.5f}, 0.5f},
        {Shape::cone, {0.5f, 0.5f, 0.5f}, 0.707f},  {Shape::capsule, {0.5f, 1, 0.5f}, 1},
        {Shape::cylinder, {0.5f, 1, 0.5f}, 1.118f}, {Shape::plane, {5, 0, 5}, 7.071f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(enum_name(c.shape));
        const engine::MeshData m = engine::make_shape(c.shape);
        // An empty index list would pass both the multiple-of-three check and the range check
        // below, so it is ruled out first.
        ASSERT_FALSE(m.indices.empty());
        ASSERT_EQ(m.indices.size() % 3, 0u);
        // Starts inside out, so that the first vertex replaces both bounds; a mesh without
        // vertices keeps these values and fails the extents.
        Vec3 lo(1e9f), hi(-1e9f);
        for (const engine::Vertex& v : m.vertices) {
            lo = glm::min(lo, v.position);
            hi = glm::max(hi, v.position);
            EXPECT_NEAR(glm::length(v.normal), 1, 1e-3);
        }
        for (std::uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size());
        // The plane's half extent in y is 0, which holds every one of its vertices to y = 0 within
        // the tolerance.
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
    // Four corners make two triangles, six indices in all, and the corners the triangles share are
    // stored once.
    EXPECT_EQ(m.indices.size(), 6u);
    EXPECT_EQ(m.vertices.size(), 4u);
    EXPECT_FLOAT_EQ(m.vertices[1].position.x, -1);  // right-handed file, left-handed game
    // The text gives no normals, so they must come from the face itself. The quad lies in the
    // plane z = 0, and a normal along either direction of z is accepted.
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
        // The expected text is searched for inside the message, so a case may give only its
        // beginning. Line numbers count from 1: the first case's face is on the third line, hence
        // "quad.obj:3".
        EXPECT_FALSE(engine::parse_obj(c.text, "quad.obj", m, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

// Reads a whole glTF file as text. A file that cannot be opened gives an empty string rather than
// an error here, so it shows up when the caller parses the result.
std::string shipped(const std::string& name) {
    std::ifstream in(engine::default_content_root() + "/assets/meshes/" + name + ".gltf");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every animal the game ships: bones parents first and few enough for one draw, every vertex
// moved by weights that add up to 1, the rest pose undoing the bind, and a four-legged
// animal's feet on the ground it stands on.
TEST(DrawMesh, TheShippedAnimalsHaveSoundSkeletonsAndStandOnTheGround) {
    for (const char* name : {"Dog", "Parrot", "Wolf", "Fox", "Bear", "Boar", "Cougar", "Racoon",
                             "Rabbit", "Deer", "Moose"}) {
        SCOPED_TRACE(name);
        engine::MeshData m;
        std::string error;
        ASSERT_TRUE(engine::parse_gltf(shipped(name), name, m, error)) << error;
        ASSERT_TRUE(m.skeleton);
        const Skeleton& s = *m.skeleton;
        ASSERT_LE(s.bones.size(), static_cast<std::size_t>(kMaxBones));
        // Bone 0 can only pass with a negative parent, which marks a root; any later bone's parent
        // comes before it in the list. The cast keeps the comparison signed.
        for (std::size_t b = 0; b < s.bones.size(); ++b) EXPECT_LT(s.bones[b].parent, int(b));
        ASSERT_EQ(m.skin.size(), m.vertices.size());
        for (const engine::SkinWeights& w : m.skin) {
            EXPECT_NEAR(w.weights.x + w.weights.y + w.weights.z + w.weights.w, 1, 1e-4);
            for (std::uint8_t j : w.joints) EXPECT_LT(j, s.bones.size());
        }
        std::vector<Mat4> rest;
        s.rest_pose(rest);
        for (std::size_t b = 0; b < rest.size(); ++b) {
            // At rest the two matrices must cancel to the identity, or the mesh would be deformed
            // before any animation moves it. The loop compares them column by column.
            const Mat4 skin = rest[b] * s.inverse_bind[b];
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(glm::length(Vec4(skin[c]) - Vec4(Mat4(1)[c])), 0, 1e-4)
                    << s.bones[b].name;
        }
        // A skeleton without this bone, for which the search gives a negative index, skips the
        // ground check.
        if (s.find("shin_fl") >= 0) {
            float lowest = 1e9f;
            for (const engine::Vertex& v : m.vertices) lowest = std::min(lowest, v.position.y);
            EXPECT_NEAR(lowest, 0, 0.01f) << "its paws touch the ground";
        }
        // Mirrored like OBJ files: the left front leg is on the left (x < 0) in the game.
        if (const int leg = s.find("leg_fl"); leg >= 0) {
            // Column 3 of the matrix is its translation, here the bone's position at rest.
            EXPECT_LT(rest[std::size_t(leg)][3].x, 0);
        }
    }
}

// Starts from a file that is known to parse and breaks one thing per case, so a refusal can be put
// down to that change.
TEST(DrawMesh, BrokenGltfFilesSayWhatIsWrong) {
    using nlohmann::json;
    const json dog = json::parse(shipped("Dog"));
    struct Case {
        const char* what;
        // Null leaves the text as a lone "{", which is not JSON at all.
        void (*change)(json&);
        const char* says;
    } cases[] = {
        {"not JSON", nullptr, "not valid JSON"},
        {"a buffer beside the file", [](json& d) { d["buffers"][0]["uri"] = "Dog.bin"; },
         "only a buffer embedded in the file"},
        {"children before parents",
         [](json& d) {
             auto& joints = d["skins"][0]["joints"];
             std::reverse(joints.begin(), joints.end());
         },
         "list parents first"},
        {"a scaled joint",
         [](json& d) {
             d["nodes"][1]["scale"] = {2, 2, 2};
         },
         "scale"},
        {"more vertices than the buffer holds",
         [](json& d) { d["accessors"][0]["count"] = 1000000; }, "run past the end"},
        {"bones without a skin", [](json& d) { d.erase("skins"); }, "has no skin"},
        {"two meshes", [](json& d) { d["meshes"].push_back(d["meshes"][0]); }, "one is read"},
        {"lines, not triangles", [](json& d) { d["meshes"][0]["primitives"][0]["mode"] = 1; },
         "not a triangle list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that one case's damage does not carry over into the next.
        json d = dog;
        std::string text = "{";
        if (c.change) {
            c.change(d);
            text = d.dump();
        }
        engine::MeshData m;
        std::string error;
        EXPECT_FALSE(engine::parse_gltf(text, "Dog.gltf", m, error));
        // Searching backwards from position 0 can match only at the very start, so the message
        // must begin with the file's name.
        EXPECT_EQ(error.rfind("Dog.gltf: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST(DrawMesh, PngsRoundTripAndAFailedWriteLeavesNothing) {
    TempDir dir;
    engine::Image8 image;
    image.width = 3;
    image.height = 2;
    image.rgba.assign(3 * 2 * 4, 0);
    // The marked pixel is in the last column and row of a picture that is not square, so swapped
    // axes or flipped rows would move it.
    image.pixel(2, 1)[0] = 200;
    image.pixel(2, 1)[3] = 255;
    const std::string path = (dir.path() / "shot.png").string();
    std::string error;
    ASSERT_TRUE(engine::write_png(path, image, error)) << error;
    engine::Image8 back;
    ASSERT_TRUE(engine::read_png(path, back, error)) << error;
    EXPECT_EQ(back.rgba, image.rgba);

    // The parent folder does not exist: the write must fail, and must not create the folder
    // either.
    const std::string nowhere = (dir.path() / "missing" / "shot.png").string();
    EXPECT_FALSE(engine::write_png(nowhere, image, error));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
    EXPECT_FALSE(engine::read_png((dir.path() / "none.png").string(), back, error));
    // The string is reused from the failed write above, whose path does not contain this name, so
    // finding it shows that the read reported its own error.
    EXPECT_NE(error.find("none.png"), std::string::npos);
}

}  // namespace
}  // namespace pt::testing
