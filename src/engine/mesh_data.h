// Meshes as vertex and index lists: the primitive shapes, generated once, and meshes read from
// OBJ files. No GL here: the renderer uploads what these return, and navigation bakes walk on
// the same triangles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/render.h"

namespace pt {
class MeshRenderer;
}

namespace pt::engine {

struct Vertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
};

struct MeshData {
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;  // triangles
    float radius = 0;                    // of the bounding sphere around the origin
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
