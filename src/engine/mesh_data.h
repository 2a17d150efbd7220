// Meshes as vertex and index lists: the primitive shapes, generated once, and meshes read from
// OBJ files (still meshes) and glTF files (meshes with a skeleton: mesh_gltf.h). No GL here:
// the renderer uploads what these return, and navigation bakes walk on the same triangles.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/render.h"
#include "platform/skeleton.h"

namespace pt {
class MeshRenderer;
}

namespace pt::engine {

struct Vertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
};

// Which bones move a vertex, and how much each: up to four, the weights adding up to 1.
struct SkinWeights {
    std::array<std::uint8_t, 4> joints{};
    Vec4 weights{1, 0, 0, 0};
};

struct MeshData {
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;  // triangles
    float radius = 0;                    // of the bounding sphere around the origin
    // A skinned mesh's bones, and one entry of `skin` per vertex; none for a still mesh.
    std::shared_ptr<const Skeleton> skeleton;
    std::vector<SkinWeights> skin;
};

MeshData make_shape(Shape shape);

// Reads positions, texture coordinates, normals and faces (triangles or larger polygons, fanned)
// of a Wavefront OBJ file; other statements are ignored. Faces without normals get flat ones.
// Modelling tools write right-handed files, so X is mirrored to keep a model facing the same
// way as it did there. On failure returns false with "FILE:LINE: what" in `error`.
bool read_obj(const std::string& path, MeshData& out, std::string& error);
// The same from text already read; `name` stands for the file in messages.
bool parse_obj(const std::string& text, const std::string& name, MeshData& out, std::string& error);

// The triangles of a mesh renderer's mesh (its shape, or its OBJ file under the engine's
// content folder), in its object's own space: three indices per triangle, wound so that
// (b - a) x (c - a) points out. False with "FILE:LINE: what" in `error` when the file cannot be
// read.
bool mesh_triangles(const MeshRenderer& renderer, std::vector<Vec3>& vertices,
                    std::vector<std::uint32_t>& indices, std::string& error);

}  // namespace pt::engine
