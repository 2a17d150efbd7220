#include "engine/state_hash.h"

#include "engine/engine.h"
#include "engine/fnv_hash.h"
#include "platform/ui.h"

namespace pt::engine {
namespace {

void add_object(Fnv64& h, const GameObject& object) {
    h.text(object.name());
    h.plain(static_cast<std::uint8_t>(object.active_self()));
    const Transform& t = object.transform();
    const Vec3 p = t.local_position(), s = t.local_scale();
    const Quat q = t.local_rotation();
    const float placement[] = {p.x, p.y, p.z, q.w, q.x, q.y, q.z, s.x, s.y, s.z};
    h.bytes(placement, sizeof placement);
    for (const auto& c : object.components())
        if (const auto* text = dynamic_cast<const Text*>(c.get())) h.text(text->text);
    h.plain(static_cast<std::uint32_t>(t.child_count()));
    for (int i = 0; i < t.child_count(); ++i) add_object(h, t.child(i).game_object());
}

void add_store(Fnv64& h, SettingsStore& store) {
    for (const SettingsStore::Entry& e : store.list()) {
        h.text(e.key);
        h.plain(static_cast<std::uint8_t>(e.type));
        if (e.type == ValueType::int32)
            h.plain(e.int_value);
        else
            h.plain(e.float_value);
    }
}

}  // namespace

std::uint64_t state_hash(Engine& engine) {
    Fnv64 h;
    for (const auto& scene : engine.world().scenes()) {
        // Scenes being built and the templates' holding area are nothing a player sees.
        if (!scene->live) continue;
        h.text(scene->name);
        h.plain(static_cast<std::uint32_t>(scene->roots.size()));
        for (const GameObject* root : scene->roots) add_object(h, *root);
    }
    // What the game made of the screen: the resolution it draws at, full screen, its quality.
    const ScreenState& screen = engine.screen();
    const int shown[] = {screen.width, screen.height, screen.full_screen, screen.quality_level};
    h.bytes(shown, sizeof shown);
    // The engine's own store, without the error line an engine given none says on first use.
    if (SettingsStore* store = engine.options().store) add_store(h, *store);
    return h.value;
}

}  // namespace pt::engine
