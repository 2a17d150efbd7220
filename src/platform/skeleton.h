// The bones of a skinned mesh, as its file gives them: each bone's rest placement relative to
// its parent, in the mesh's own space (Y up, Z forward, X right), parents before children. A
// pose is one matrix per bone, the bone's placement in the mesh's space; the rest pose puts
// every bone where the file does.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace pt {

struct Bone {
    std::string name;
    int parent = -1;  // an earlier bone, or -1 for a root
    Vec3 position{0, 0, 0};
    Quat rotation{1, 0, 0, 0};
};

// The most bones a mesh may have: what one draw of a skinned mesh hands the GPU (a uniform
// array, well inside what WebGL 2 guarantees a vertex shader).
inline constexpr int kMaxBones = 32;

struct Skeleton {
    std::vector<Bone> bones;
    // The inverse of each bone's rest placement in the mesh's space.
    std::vector<Mat4> inverse_bind;

    // The bone's index, or -1.
    int find(std::string_view name) const {
        for (std::size_t i = 0; i < bones.size(); ++i)
            if (bones[i].name == name) return static_cast<int>(i);
        return -1;
    }
    // Fills `out` with the rest pose.
    void rest_pose(std::vector<Mat4>& out) const;
};

}  // namespace pt
