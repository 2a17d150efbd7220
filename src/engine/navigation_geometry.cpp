/*
 * Walks the object trees under the roots and turns colliders and rendered meshes into world-space
 * triangles and carved volumes for a bake. Collector.visit picks objects by layer, gather builds a
 * Shape from each usable component, and the shapes then go either to add_ground or to
 * add_obstacle. Ground adds its triangles and, when it is convex, also a volume that fills its
 * inside; an obstacle adds only a volume. The shape builders share one rule, that triangles face
 * out of the solid, which BakeInput asks for and the convexity test relies on.
 */
#include "engine/navigation_geometry.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_access.hpp>

#include "engine/mesh_data.h"
#include "platform/mesh_renderers.h"
#include "platform/navigation.h"
#include "platform/physics.h"

namespace pt::engine {
namespace {

// One shape's triangles in world space.
struct Shape {
    std::vector<Vec3> points;
    // Three per triangle, each an index into points.
    std::vector<std::uint32_t> indices;
};

constexpr float kPi = 3.14159265358979f;
constexpr int kRings = 6;     // from pole to pole on round shapes
constexpr int kSegments = 8;  // around them

bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Turns every triangle of a convex shape to face away from a point inside it.
void face_out(Shape& s, Vec3 inside) {
    for (std::size_t t = 0; t + 2 < s.indices.size(); t += 3) {
        const Vec3 a = s.points[s.indices[t]], b = s.points[s.indices[t + 1]],
                   c = s.points[s.indices[t + 2]];
        // The normal is compared with the direction from the inside point to the triangle's
        // centre; swapping two corners reverses the winding.
        if (glm::dot(glm::cross(b - a, c - a), (a + b + c) / 3.0f - inside) < 0)
            std::swap(s.indices[t + 1], s.indices[t + 2]);
    }
}

// The corners must follow one another around the face, since it is split along the diagonal from a
// to c. Either direction will do, because face_out runs afterwards.
void quad(Shape& s, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    s.indices.insert(s.indices.end(), {a, b, c, a, c, d});
}

Shape box(const Mat4& to_world, Vec3 center, Vec3 size) {
    Shape s;
    // The bits of i choose the side on x, y and z: corner 5 (binary 101) lies at +x, -y, +z. The
    // quads below name corners by these numbers.
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner =
            center + 0.5f * size * Vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
        s.points.push_back(Vec3(to_world * Vec4(corner, 1)));
    }
    quad(s, 0, 2, 6, 4);
    quad(s, 1, 5, 7, 3);
    quad(s, 0, 4, 5, 1);
    quad(s, 2, 3, 7, 6);
    quad(s, 0, 1, 3, 2);
    quad(s, 4, 6, 7, 5);
    // Done on the transformed points, so a mirroring scale needs no handling of its own.
    face_out(s, Vec3(to_world * Vec4(center, 1)));
    return s;
}

// A sphere (half = 0) or a capsule: two half spheres `half` either side of the centre along
// the axis, joined by a band.
Shape round_shape(Vec3 centre, Vec3 axis, float radius, float half) {
    // The helper must not be parallel to the axis, or the cross product would be zero and
    // normalizing it would give NaN.
    const Vec3 helper = std::abs(axis.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
    const Vec3 u = glm::normalize(glm::cross(axis, helper));
    const Vec3 v = glm::cross(axis, u);
    Shape s;
    std::vector<std::pair<int, float>> levels;  // ring index and offset along the axis
    for (int j = 0; j <= kRings / 2; ++j) levels.emplace_back(j, half);
    // A capsule repeats the equator ring at -half, which makes the band; a sphere skips the
    // repeat. With 6 rings that is 8 levels for a capsule and 7 for a sphere.
    for (int j = half > 0 ? kRings / 2 : kRings / 2 + 1; j <= kRings; ++j)
        levels.emplace_back(j, -half);
    std::vector<std::uint32_t> first;
    for (const auto& [j, offset] : levels) {
        const float theta = kPi * static_cast<float>(j) / kRings;
        first.push_back(static_cast<std::uint32_t>(s.points.size()));
        // A pole is a single point, so a sphere has 1 + 5 * 8 + 1 = 42 points. The loop below
        // joins poles with single triangles and the other rings with quads.
        const int n = (j == 0 || j == kRings) ? 1 : kSegments;
        for (int k = 0; k < n; ++k) {
            const float phi = 2 * kPi * static_cast<float>(k) / kSegments;
            s.points.push_back(centre + axis * (offset + radius * std::cos(theta)) +
                               radius * std::sin(theta) * (u * std::cos(phi) + v * std::sin(phi)));
        }
    }
    for (std::size_t l = 0; l + 1 < levels.size(); ++l) {
        const std::uint32_t a = first[l], b = first[l + 1];
        const bool a_pole = levels[l].first == 0, b_pole = levels[l + 1].first == kRings;
        for (std::uint32_t k = 0; k < kSegments; ++k) {
            const std::uint32_t k1 = (k + 1) % kSegments;
            if (a_pole)
                s.indices.insert(s.indices.end(), {a, b + k, b + k1});
            else if (b_pole)
                s.indices.insert(s.indices.end(), {a + k, b, a + k1});
            else
                quad(s, a + k, b + k, b + k1, a + k1);
        }
    }
    face_out(s, centre);
    return s;
}

Shape collider_shape(const Collider& c) {
    const Transform& t = c.transform();
    const Collider::Shape shape = c.shape();
    // Absolute, because a mirroring scale would otherwise give a negative radius.
    const Vec3 scale = glm::abs(t.lossy_scale());
    switch (shape.kind) {
        case Collider::Shape::Kind::box:
            return box(t.local_to_world(), c.center, shape.size);
        case Collider::Shape::Kind::sphere:
            // A sphere stays round under uneven scale and takes the largest factor: radius 0.5 at
            // scale (1, 3, 2) becomes 1.5.
            return round_shape(t.transform_point(c.center), Vec3(0, 1, 0),
                               shape.radius * std::max({scale.x, scale.y, scale.z}), 0);
        case Collider::Shape::Kind::capsule: {
            const int axis = std::clamp(shape.axis, 0, 2);
            Vec3 along(0);
            along[axis] = 1;
            const float radius =
                shape.radius * std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
            // The height includes both caps: height 2 and radius 0.5 at scale 1 leave half = 0.5.
            // A height below the diameter clamps to 0 and gives a sphere.
            const float half = std::max(0.0f, 0.5f * shape.height * scale[axis] - radius);
            return round_shape(t.transform_point(c.center), glm::normalize(t.rotation() * along),
                               radius, half);
        }
    }
    // An empty shape passes through gather without adding anything.
    return {};
}

bool mesh_shape(const MeshRenderer& r, Shape& s, std::string& why) {
    if (!mesh_triangles(r, s.points, s.indices, why)) return false;
    // The indices come from mesh data and are used unchecked from here on, so one bad corner
    // refuses the whole mesh.
    for (std::uint32_t i : s.indices)
        if (i >= s.points.size()) {
            why = "its mesh has a triangle corner outside its vertices";
            return false;
        }
    // Drops a trailing incomplete triangle: 7 indices become 6.
    s.indices.resize(s.indices.size() / 3 * 3);
    const Mat4& m = r.transform().local_to_world();
    for (Vec3& p : s.points) p = Vec3(m * Vec4(p, 1));
    if (glm::determinant(Mat4(m)) < 0)  // a mirroring scale turns the triangles inside out
        for (std::size_t t = 0; t + 2 < s.indices.size(); t += 3)
            std::swap(s.indices[t + 1], s.indices[t + 2]);
    return true;
}

// The outline from above of a set of points: their convex hull, counter-clockwise.
std::vector<Vec2> hull(std::vector<Vec2> p) {
    if (p.size() < 3) return p;
    std::sort(p.begin(), p.end(),
              [](Vec2 a, Vec2 b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    // Positive when o, a, b turn left, zero when they lie in line. Popping on <= 0 removes
    // duplicates and points along a straight edge.
    auto turn = [](Vec2 o, Vec2 a, Vec2 b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    std::vector<Vec2> h(2 * p.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && turn(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    // The way back builds the other chain; lower keeps it from popping points of the first one.
    for (std::size_t i = p.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && turn(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    // The last point repeats the first and is cut off: a square ends with k = 5 and keeps 4.
    // Points all in one line come out as 2, which outline_of refuses.
    h.resize(k > 1 ? k - 1 : k);
    return h;
}

class Collector {
  public:
    Collector(const NavMeshSurface& s, BakeInput& out, std::vector<std::string>& left_out)
        : surface_(s), out_(out), left_out_(left_out) {}

    void visit(GameObject& o) {
        // Returning here skips the children too, whereas an object on no wanted layer is passed
        // over but its children are still visited.
        if (!o.active_in_hierarchy() || o.get_component<NavMeshAgent>()) return;
        const auto layer_bit = std::uint32_t{1} << o.layer();
        const bool obstacle =
            (static_cast<std::uint32_t>(surface_.obstacle_layers) & layer_bit) != 0;
        // An object whose layer is in both masks counts as an obstacle.
        if (obstacle || (static_cast<std::uint32_t>(surface_.layers) & layer_bit) != 0)
            gather(o, obstacle);
        for (int i = 0; i < o.transform().child_count(); ++i)
            visit(o.transform().child(i).game_object());
    }

  private:
    void gather(GameObject& o, bool obstacle) {
        std::vector<Shape> shapes;
        for (const auto& c : o.components()) {
            if (auto* col = dynamic_cast<Collider*>(c.get())) {
                if (col->enabled() && !col->is_trigger) shapes.push_back(collider_shape(*col));
            } else if (auto* r = dynamic_cast<MeshRenderer*>(c.get()); r && r->enabled()) {
                Shape s;
                std::string why;
                if (mesh_shape(*r, s, why)) shapes.push_back(std::move(s));
                if (!why.empty()) left_out_.push_back("object \"" + o.path() + "\": " + why);
            }
        }
        // All shapes are checked before one is added, so an object goes in whole or not at all.
        // NaN would also break the ordering that the sort in hull needs.
        for (const Shape& s : shapes) {
            if (!std::all_of(s.points.begin(), s.points.end(), finite)) {
                left_out_.push_back("object \"" + o.path() +
                                    "\": its position, rotation or scale is not a number");
                return;
            }
        }
        for (const Shape& s : shapes) obstacle ? add_obstacle(s) : add_ground(s);
    }

    void add_ground(const Shape& s) {
        // Shape indices start at 0, so they are shifted past the vertices already gathered: with
        // 24 floats present, index 0 becomes 8.
        const int base = static_cast<int>(out_.vertices.size() / 3);
        for (Vec3 p : s.points) out_.vertices.insert(out_.vertices.end(), {p.x, p.y, p.z});
        for (std::uint32_t i : s.indices) out_.triangles.push_back(base + static_cast<int>(i));
        // Sampling sees only a shape's skin, so a crate or a house would hold a floor of its
        // own inside. A convex solid is solid all through: below its top nothing is ground.
        if (convex(s)) {
            // The volume stops two cell heights under the highest point, which keeps it clear of
            // the top. With cell height 0.2 and climb 0.4, a box from 0 to 1 gives a volume from
            // -0.4 to 0.6, and a flat sheet at 0 gives none, as -0.4 is not above -0.4.
            const float below_top = 2 * std::max(surface_.cell_height, 0.0f);
            if (BakeObstacle o; outline_of(s, o) && o.ymax - below_top > o.ymin) {
                o.ymax -= below_top;
                out_.obstacles.push_back(std::move(o));
            }
        }
    }

    void add_obstacle(const Shape& s) {
        if (BakeObstacle o; outline_of(s, o)) out_.obstacles.push_back(std::move(o));
    }

    // Whether every point lies on the inner side of every face (small meshes only: a large
    // one is taken as not convex).
    static bool convex(const Shape& s) {
        if (s.points.size() < 4 || s.points.size() * s.indices.size() > 3'000'000) return false;
        for (std::size_t t = 0; t + 2 < s.indices.size(); t += 3) {
            const Vec3 a = s.points[s.indices[t]];
            const Vec3 n =
                glm::cross(s.points[s.indices[t + 1]] - a, s.points[s.indices[t + 2]] - a);
            // n is not normalized, so its length scales the tolerance: a point 9 units from a may
            // stand out by about 0.001. A triangle without area has n = 0 and rules nothing out.
            const float tolerance = 1e-4f * glm::length(n);
            for (Vec3 p : s.points)
                if (glm::dot(n, p - a) > tolerance * (1 + glm::length(p - a))) return false;
        }
        return true;
    }

    // The outline from above and the heights of a shape, the ground just under its foot
    // counting as under it.
    bool outline_of(const Shape& s, BakeObstacle& o) const {
        if (s.points.empty()) return false;
        o.ymin = o.ymax = s.points[0].y;
        std::vector<Vec2> flat;
        for (Vec3 p : s.points) {
            o.ymin = std::min(o.ymin, p.y);
            o.ymax = std::max(o.ymax, p.y);
            flat.emplace_back(p.x, p.z);
        }
        const std::vector<Vec2> outline = hull(std::move(flat));
        if (outline.size() < 3) return false;
        // The Vec2's y holds world z. The height stays 0 because ymin and ymax carry the vertical
        // range.
        for (Vec2 p : outline) o.outline.insert(o.outline.end(), {p.x, 0.0f, p.y});
        o.ymin -= std::max(surface_.agent_climb, surface_.cell_height);
        return true;
    }

    const NavMeshSurface& surface_;
    BakeInput& out_;
    std::vector<std::string>& left_out_;
};

}  // namespace

void collect_geometry(const NavMeshSurface& surface, const std::vector<GameObject*>& roots,
                      BakeInput& out, std::vector<std::string>& left_out) {
    // Filled by position, so the order must match the fields of BakeSettings. The settings are
    // replaced, while geometry is appended to what out already holds.
    out.settings = {surface.agent_radius, surface.agent_height, surface.agent_climb,
                    surface.agent_slope,  surface.cell_size,    surface.cell_height,
                    surface.tile_size};
    Collector collector(surface, out, left_out);
    for (GameObject* root : roots) collector.visit(*root);
}

}  // namespace pt::engine
