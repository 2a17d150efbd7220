// The walkable surface component: registers with the engine's navigation while it is enabled;
// the navigation world bakes it at its first frame, or at the first query before that.
#include "engine/engine.h"
#include "engine/navigation_mesh.h"
#include "engine/navigation_world.h"
#include "platform/navigation.h"

namespace pt {

NavMeshSurface::~NavMeshSurface() {
    if (navigation_) navigation_->remove_surface(*this);
}

void NavMeshSurface::bake() {
    if (navigation_) navigation_->bake(*this);
}

void NavMeshSurface::on_enable() {
    engine::Engine::current().navigation().add_surface(*this);
}

void NavMeshSurface::start() {
    if (navigation_ && !baked_) navigation_->bake(*this);
}

void NavMeshSurface::on_disable() {
    if (navigation_) navigation_->remove_surface(*this);
}

void NavMeshSurface::on_destroy() {
    if (navigation_) navigation_->remove_surface(*this);
}

void NavMeshSurface::reflect(TypeBuilder<NavMeshSurface>& t) {
    t.field("agent_radius", &NavMeshSurface::agent_radius)
        .field("agent_height", &NavMeshSurface::agent_height)
        .field("agent_climb", &NavMeshSurface::agent_climb)
        .field("agent_slope", &NavMeshSurface::agent_slope)
        .field("cell_size", &NavMeshSurface::cell_size)
        .field("cell_height", &NavMeshSurface::cell_height)
        .field("tile_size", &NavMeshSurface::tile_size)
        .field("layers", &NavMeshSurface::layers)
        .field("obstacle_layers", &NavMeshSurface::obstacle_layers)
        .op("bake", &NavMeshSurface::bake);
}

}  // namespace pt
