// Meshes with a skeleton, read from glTF 2.0 files: the standard exchange format for skinned
// meshes (OBJ has no bones), which the scripts write and modelling tools export. What is read
// is what a skinned animal needs: one mesh of one triangle list with positions, normals,
// texture points, joints and weights, one skin with its inverse bind matrices, and the nodes'
// names, parents, translations and rotations. The buffer is embedded in the file (a base64
// "data:" address), so a mesh is one file. Anything else a file asks for that would change what
// is drawn (a second mesh, an external buffer, a node's scale) is refused, saying so.
//
// glTF is right-handed; as with OBJ files, X is mirrored so that a model faces the way it did in
// the tool, and triangles are wound so that (b - a) x (c - a) points out.
#pragma once

#include <string>

#include "engine/mesh_data.h"

namespace pt::engine {

// On failure returns false with "FILE: what" in `error`.
bool read_gltf(const std::string& path, MeshData& out, std::string& error);
// The same from text already read; `name` stands for the file in messages.
bool parse_gltf(const std::string& text, const std::string& name, MeshData& out,
                std::string& error);

// Where a mesh asset's file is: content_root/assets/meshes/NAME.gltf when there is one, else
// NAME.obj beside it.
std::string mesh_path(const std::string& content_root, const std::string& name);
// Reads a mesh asset's file, of either kind.
bool read_mesh(const std::string& content_root, const std::string& name, MeshData& out,
               std::string& error);

}  // namespace pt::engine
