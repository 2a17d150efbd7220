#include "engine/window/scene_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/draw_registry.h"
#include "platform/hud_marker.h"
#include "platform/marker_hud.h"
#include "platform/particles.h"

namespace pt::engine {
namespace {

bool live(const Behaviour& b) {
    return b.enabled() && b.game_object().active_in_hierarchy();
}

// World to camera space, with the camera looking down -Z as GL expects: the game's frame is
// left-handed (Z forward), so Z is turned round after the inverse of the camera's placement.
Mat4 view_of(const Transform& t) {
    // The transform's scale is left out of the placement. With an unrotated camera at the origin,
    // a point at (0, 0, 5) comes out at (0, 0, -5), in front of a GL camera.
    const Mat4 placement = glm::translate(Mat4(1), t.position()) * glm::mat4_cast(t.rotation());
    return glm::scale(Mat4(1), Vec3(1, 1, -1)) * glm::inverse(placement);
}

// Pulls camera settings into a usable range: a near plane of 0 or a far plane before the near one
// would spoil the depth mapping. With near 0.3 and far 0.1, far becomes 0.6. The field of view is
// vertical, in degrees.
Mat4 projection_of(const Camera& c, Vec2 window) {
    const float aspect = window.y > 0 ? window.x / window.y : 1;
    const float fov = std::clamp(c.field_of_view, 1.0f, 179.0f);
    const float near_clip = std::max(c.near_clip, 0.001f);
    const float far_clip = std::max(c.far_clip, near_clip * 2);
    return glm::perspective(glm::radians(fov), aspect, near_clip, far_clip);
}

// How far round a point ahead of the camera the sun's shadows reach: a street's width each
// way, which is what a player looks at; farther off, things are lit without shadows.
constexpr float kShadowRadius = 30;

Color times(Color a, Color b) {
    return Color{a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

}  // namespace

const Camera* drawn_camera(const World& world) {
    const Camera* best = nullptr;
    draw_registry().cameras.for_each(world, [&](Camera& c) {
        if (!live(c)) return;
        if (!best || c.depth > best->depth) {
            best = &c;
            return;
        }
        if (c.depth < best->depth) return;
        // Equal depths are settled by tag and then by scene order, so the choice does not hang on
        // the order in which the registry visits cameras.
        const bool main_c = c.game_object().compare_tag("MainCamera");
        const bool main_b = best->game_object().compare_tag("MainCamera");
        if (main_c != main_b) {
            if (main_c) best = &c;
            return;
        }
        if (scene_order_less(c.game_object(), best->game_object())) best = &c;
    });
    return best;
}

void gather_scene(const World& world, Vec2 window, SceneView& out) {
    out.meshes.clear();
    out.particles.clear();
    out.camera = drawn_camera(world);

    // The first live settings and light in scene order.
    const RenderSettings* settings = nullptr;
    draw_registry().settings.for_each(world, [&](RenderSettings& s) {
        if (live(s) && (!settings || scene_order_less(s.game_object(), settings->game_object())))
            settings = &s;
    });
    const Light* light = nullptr;
    draw_registry().lights.for_each(world, [&](Light& l) {
        if (live(l) && (!light || scene_order_less(l.game_object(), light->game_object())))
            light = &l;
    });
    static const RenderSettings defaults;
    const RenderSettings& rs = settings ? *settings : defaults;
    // The sky's side a little brighter than the scene's ambient, the ground's side darker and
    // warmer, as light bounced off the ground is: shaded sides show their shape.
    out.ambient = Color{rs.ambient.r * 1.15f, rs.ambient.g * 1.15f, rs.ambient.b * 1.15f, 1};
    out.ground_ambient = Color{rs.ambient.r * 0.6f, rs.ambient.g * 0.55f, rs.ambient.b * 0.45f, 1};
    out.fog = rs.fog;
    out.fog_color = rs.fog_color;
    if (light) {
        out.light_direction = glm::normalize(light->transform().forward());
        const float k = std::max(light->intensity, 0.0f);
        out.light_color = Color{light->color.r * k, light->color.g * k, light->color.b * k, 1};
    } else {
        out.light_direction = glm::normalize(Vec3(0.4f, -1.0f, 0.6f));
        out.light_color = Color{1, 0.96f, 0.9f, 1};
    }
    out.sky = render::sky_material();
    out.sky_rotation = out.sky ? out.sky->get_float("_Rotation") : 0;
    const Color lc = out.light_color;
    const float sun = 0.2126f * lc.r + 0.7152f * lc.g + 0.0722f * lc.b;
    const float rim = std::clamp(0.75f - 0.7f * sun, 0.08f, 0.6f);
    out.rim = Color{0.8f * rim, 0.88f * rim, rim, 1};

    if (!out.camera) return;
    const Transform& ct = out.camera->transform();
    out.view = view_of(ct);
    out.projection = projection_of(*out.camera, window);
    out.eye = ct.position();
    out.near_clip = out.camera->near_clip;
    out.far_clip = out.camera->far_clip;
    const int level = quality::level();
    out.shadow_size = level <= 0 ? 0 : level < 3 ? 1024 : 2048;
    if (out.shadow_size > 0)
        out.light_view_projection = shadow_view_projection(
            out.eye, ct.forward(), out.light_direction, kShadowRadius, out.shadow_size);

    draw_registry().renderers.for_each(world, [&](Renderer& r) {
        if (!live(r)) return;
        const Material* m = r.material;
        Color color = r.color;
        Color emission = Color::black();
        if (m) {
            color = times(color, m->color);
            if (m->keyword_enabled("_EMISSION")) emission = m->emission;
        }
        out.meshes.push_back({r.transform().local_to_world(), color, emission, m, r.shape, r.mesh,
                              &r, r.skin_pose()});
    });
    draw_registry().particles.for_each(world, [&](ParticleSystem& p) {
        if (!live(p)) return;
        const float life = std::max(p.duration, 1e-3f);
        for (const ParticleSystem::Particle& q : p.particles()) {
            const float fade = std::clamp(1 - q.age / life, 0.0f, 1.0f);
            Color c = p.color_of(q);
            c.a *= fade;
            out.particles.push_back({q.position, p.size, c});
        }
    });
}

namespace {

// Marker sizes in window pixels.
float marker_radius(Vec2 window) {
    return std::max(12.0f, window.y * 0.022f);
}
constexpr float kMarkerMargin = 6;
// A target this near straight behind the camera shows at the bottom's centre, pointing down:
// turn round. Further round it shows on the side it is on.
constexpr float kBehindCone = 20;  // degrees either side

struct Placed {
    Vec2 at;              // the disc's centre, window pixels (y down)
    Vec2 pointing{0, 0};  // which way to look (y down); zero when the target is in view
};

// Where a marker shows: where the target is seen when it is in view; else on the edge of
// `area` on the side the target is on, pointing toward it. A target behind the camera is
// placed by its bearing round the camera, so it is never mirrored to the other side and never
// sent to the top.
Placed place(const Mat4& view, const Mat4& projection, Vec3 target, Vec2 window, const Rect& area) {
    const Vec4 v = view * Vec4(target, 1);  // camera space, looking down -Z
    const Vec4 c = projection * v;
    const Vec2 centre(window.x * 0.5f, window.y * 0.5f);
    auto to_window = [&](Vec2 ndc) {
        return Vec2((ndc.x * 0.5f + 0.5f) * window.x, (0.5f - ndc.y * 0.5f) * window.y);
    };
    auto inside = [&](Vec2 p) {
        return p.x >= area.x && p.x <= area.x + area.w && p.y >= area.y && p.y <= area.y + area.h;
    };
    // From the centre along `d` (y down) to the edge of the area.
    auto to_edge = [&](Vec2 d) {
        float t = 1e9f;
        if (d.x > 1e-6f) t = std::min(t, (area.x + area.w - centre.x) / d.x);
        if (d.x < -1e-6f) t = std::min(t, (area.x - centre.x) / d.x);
        if (d.y > 1e-6f) t = std::min(t, (area.y + area.h - centre.y) / d.y);
        if (d.y < -1e-6f) t = std::min(t, (area.y - centre.y) / d.y);
        return Placed{centre + d * std::max(t, 0.0f), d};
    };
    if (c.w > 1e-4f) {
        const Vec2 seen = to_window(Vec2(c.x, c.y) / c.w);
        if (inside(seen)) return Placed{seen};
        return to_edge(glm::normalize(seen - centre));
    }
    // Beside or behind the camera.
    const float from_behind = glm::degrees(std::atan2(std::abs(v.x), std::max(v.z, 0.0f)));
    if (from_behind < kBehindCone) return to_edge(Vec2(0, 1));
    const float side = v.x < 0 ? -1.0f : 1.0f;
    // Its height as it would be seen if the camera turned to it, kept on the edge.
    const float tan_half = projection[1][1] > 1e-6f ? 1 / projection[1][1] : 1;
    const float rise = v.y / std::max(std::hypot(v.x, v.z), 1e-4f) / tan_half;
    const float y = std::clamp(centre.y - rise * centre.y, area.y, area.y + area.h);
    return Placed{Vec2(side < 0 ? area.x : area.x + area.w, y), Vec2(side, 0)};
}

bool overlaps(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Moves a marker whose disc and label (`box`, around `at`) lie under an element it must stay
// clear of to the nearest place beside that element, inside the area. False when it did not
// have to move.
bool keep_clear_of(const Rect& element, const Rect& area, Rect& box, Vec2& at) {
    if (!overlaps(box, element)) return false;
    const float pad = kMarkerMargin;
    const Vec2 moves[4] = {
        {0, element.y + element.h + pad - box.y},  // below it
        {0, element.y - pad - (box.y + box.h)},    // above it
        {element.x - pad - (box.x + box.w), 0},    // to its left
        {element.x + element.w + pad - box.x, 0},  // to its right
    };
    const Vec2* best = nullptr;
    for (const Vec2& m : moves) {
        const Vec2 p = at + m;
        if (p.x < area.x || p.x > area.x + area.w || p.y < area.y || p.y > area.y + area.h)
            continue;
        if (!best || glm::length(m) < glm::length(*best)) best = &m;
    }
    if (!best) return false;
    at += *best;
    box.x += best->x;
    box.y += best->y;
    return true;
}

}  // namespace

Mat4 shadow_view_projection(Vec3 eye, Vec3 forward, Vec3 light_direction, float radius, int size) {
    Vec3 ahead(forward.x, 0, forward.z);
    ahead = glm::length(ahead) > 1e-4f ? glm::normalize(ahead) : Vec3(0);
    const Vec3 centre = eye + ahead * (radius * 0.6f);
    const Vec3 l =
        glm::length(light_direction) > 1e-6f ? glm::normalize(light_direction) : Vec3(0, -1, 0);
    const Vec3 up = std::abs(l.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    const float depth = 4 * radius;  // room above for tall things that cast into the square
    const Mat4 view = glm::lookAt(centre - l * depth, centre, up);
    const Mat4 projection = glm::ortho(-radius, radius, -radius, radius, 0.0f, 2 * depth);
    Mat4 m = projection * view;
    // Whole texels: the world's origin lands on a texel corner wherever the centre is.
    const float texel = 2.0f / static_cast<float>(std::max(size, 1));
    const Vec4 origin = m * Vec4(0, 0, 0, 1);
    const Vec2 snap(std::round(origin.x / texel) * texel - origin.x,
                    std::round(origin.y / texel) * texel - origin.y);
    return glm::translate(Mat4(1), Vec3(snap, 0)) * m;
}

void layout_markers(const World& world, const SceneView& view, Vec2 window, UiFrame& out) {
    const MarkerHud* hud = MarkerHud::instance();
    if (!hud || !live(*hud) || window.x <= 0 || window.y <= 0) return;
    const Camera* camera = hud->player_camera.get();
    if (!camera || !camera->game_object().active_in_hierarchy()) camera = view.camera;
    if (!camera) return;
    const Mat4 to_camera = view_of(camera->transform());
    const Mat4 projection = projection_of(*camera, window);
    const GameObject* player = hud->player.get();
    const float radius = marker_radius(window);
    const float label_h = 1.6f * radius;
    // The disc's centre stays where the disc and its distance fit inside the window.
    const Rect area{radius + kMarkerMargin, radius + kMarkerMargin,
                    std::max(window.x - 2 * (radius + kMarkerMargin), 0.0f),
                    std::max(window.y - 2 * radius - label_h - 2 * kMarkerMargin, 0.0f)};
    std::vector<UiItem>& markers = out.marker_items;
    markers.clear();
    draw_registry().markers.for_each(world, [&](HudMarker& m) {
        if (!live(m)) return;
        const Vec3 target = m.transform().position();
        Placed p = place(to_camera, projection, target, window, area);
        const bool labelled = m.show_distance && player;
        Rect box{p.at.x - radius, p.at.y - radius, 2 * radius,
                 2 * radius + (labelled ? label_h : 0)};
        const Vec2 seen_at = p.at;
        for (const Ref<GameObject>& clear : hud->keep_clear) {
            const GameObject* element = clear.get();
            Rect r;
            if (!element || !out.drawn_rect(element->id(), r)) continue;
            if (keep_clear_of(r, area, box, p.at) && p.pointing == Vec2(0))
                p.pointing = seen_at - p.at;  // moved off the target: point back at it
        }
        const Rect disc{p.at.x - radius, p.at.y - radius, 2 * radius, 2 * radius};
        markers.push_back(UiItem::of(UiItem::Kind::disc, disc, m.color));
        if (p.pointing != Vec2(0)) {
            UiItem arrow = UiItem::of(UiItem::Kind::arrow, disc, m.color);
            arrow.direction = p.pointing;
            markers.push_back(arrow);
        }
        if (labelled) {
            // How far the dog has to go: along the ground, so a marker hung above its target
            // reads 0 m once the dog stands there.
            const Vec3 d = target - player->transform().position();
            char text[32];
            std::snprintf(text, sizeof text, "%.0f m", static_cast<double>(std::hypot(d.x, d.z)));
            UiItem label = UiItem::of(UiItem::Kind::text,
                                      {p.at.x - 4 * radius, p.at.y + radius, 8 * radius, label_h},
                                      Color::white());
            label.text = out.keep(text);
            markers.push_back(label);
        }
    });
    // Markers point into the world, so they sit under the interface: a dialogue covers them.
    out.items.insert(out.items.begin(), markers.begin(), markers.end());
}

Vec2 drawn_frame_size(const ScreenState& screen) {
    const int w = std::clamp(screen.width, 1, std::max(screen.native_width, 1));
    const int h = std::clamp(screen.height, 1, std::max(screen.native_height, 1));
    return Vec2(static_cast<float>(w), static_cast<float>(h));
}

void layout_as_drawn(const World& world, const ScreenState& screen, UiFrame& out) {
    const Vec2 size = drawn_frame_size(screen);
    out.clear();
    layout_ui(world, size, frame_safe_rect(static_cast<int>(size.x), static_cast<int>(size.y)),
              drawn_camera(world), {}, out);
}

}  // namespace pt::engine
