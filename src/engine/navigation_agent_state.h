// What an agent keeps between frames: its corridor on the mesh it stands on, its destination
// and how it is moving. Owned by the agent; the navigation world reads it for debug drawing.
#pragma once

#include <DetourPathCorridor.h>

#include <cstdint>
#include <memory>

#include "engine/navigation_mesh.h"
#include "platform/math.h"

namespace pt::engine {

struct AgentState {
    static constexpr int corridor_polygons = 256;  // the longest corridor an agent keeps
    static constexpr int max_corners = 8;          // corners looked ahead each frame

    AgentState() { corridor.init(corridor_polygons); }

    dtPathCorridor corridor;
    std::shared_ptr<NavMesh> mesh;  // the mesh it stands on; empty when on none
    bool placed = false;            // the corridor starts where the agent stands
    bool has_destination = false;   // a destination was set (and not dropped)
    bool pending = false;           // the destination waits for its way
    bool has_path = false;
    bool partial = false;          // the way ends short of the destination
    std::uint32_t target_ref = 0;  // the destination's polygon
    Vec3 target{0, 0, 0};          // the destination, on the mesh
    Vec3 last_requested{0, 0, 0};  // the destination the corridor was last made for
    Vec3 last_position{0, 0, 0};   // where the agent left its object
    // Where, with what extents and against which meshes (NavigationWorld::meshes_version) the
    // last look for a mesh under the agent found none; 0: no such look stands.
    Vec3 missed_at{0, 0, 0}, missed_extents{0, 0, 0};
    std::uint64_t missed_version = 0;
    Vec3 velocity{0, 0, 0};
    Vec3 desired{0, 0, 0};
    float remaining = 0;
    int corner_count = 0;
    // What the corners were found for: they are found again only when the corridor changed
    // (its first polygon, its length or its end), the agent reached the first corner or was
    // held up on its way there, or they were dropped.
    bool corners_fresh = false;
    std::uint32_t corners_first = 0;
    int corners_length = 0;
    Vec3 corners_target{0, 0, 0};
    // The most an agent turns in a frame, as a cosine and a sine, for the last turn asked.
    float turn_most = -1, turn_cos = 1, turn_sin = 0;
    float corners[max_corners * 3] = {};
    unsigned char corner_flags[max_corners] = {};
    dtPolyRef corner_polys[max_corners] = {};
};

}  // namespace pt::engine
