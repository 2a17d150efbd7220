// Baked meshes kept on disk under a hash of everything that went into them, so that loading a
// scene again does not bake again. A file names its key and carries a checksum; one that is
// torn, altered or of another key is never taken for the bake, and files are written whole or
// not at all (a temporary file, then a rename).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/navigation_bake.h"

namespace pt::engine {

// The hash of a bake's input: settings, geometry, obstacles and the format of the tiles.
std::uint64_t bake_key(const BakeInput& input);

// The file a bake with this key is kept in, inside a folder: 16 hex digits and ".navmesh".
std::filesystem::path bake_file(const std::filesystem::path& folder, std::uint64_t key);

// The bake kept in the file, or empty when there is none, it cannot be read, or it is not
// the bake of this key.
std::shared_ptr<const BakedNavMesh> read_bake(const std::filesystem::path& file, std::uint64_t key);

// Keeps a bake in the file, creating its folder if needed. False, with the reason, when it
// could not be written; nothing is left half-written.
bool write_bake(const std::filesystem::path& file, std::uint64_t key, const BakedNavMesh& bake,
                std::string& error);

// The user's cache folder for bakes: $XDG_CACHE_HOME/pawtown/navmesh, else
// ~/.cache/pawtown/navmesh; empty when there is no home to put it in.
std::string default_nav_cache_dir();

}  // namespace pt::engine
