/*
 * Builds the primitive shapes and the contents of OBJ text as vertex and index lists, and gives
 * navigation bakes the triangles of a mesh renderer. The shape builders append to one MeshData,
 * and their indices are computed from the order in which the vertices were appended. The OBJ
 * reader splits lines into words, shares one vertex between equal corners and mirrors X as it
 * reads. Both ways end in finish(), which has to come after the last vertex because it measures
 * them all. mesh_triangles starts from make_shape or read_mesh and then makes the winding uniform,
 * which the lists themselves are not.
 */
#include "engine/mesh_data.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <glm/geometric.hpp>
#include <map>
#include <sstream>
#include <tuple>

#include "engine/engine.h"
#include "engine/mesh_gltf.h"
#include "platform/mesh_renderers.h"

namespace pt::engine {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kSegments = 24;  // around round shapes
// cap() takes half of this for each half sphere: six steps of 15 degrees. An odd number would be
// rounded down there.
constexpr int kRings = 12;     // pole to pole on a sphere

// The radius is measured from the origin, not from the middle of the mesh, so an off-centre model
// gets a larger one. A mesh without vertices gets 0.
void finish(MeshData& m) {
    m.radius = 0;
    for (const Vertex& v : m.vertices) m.radius = std::max(m.radius, glm::length(v.position));
}

std::uint32_t add(MeshData& m, Vec3 p, Vec3 n, Vec2 uv) {
    m.vertices.push_back({p, n, uv});
    return static_cast<std::uint32_t>(m.vertices.size() - 1);
}

// The corners go round the outline in order; the two triangles share the diagonal from a to c.
void quad(MeshData& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

MeshData box() {
    MeshData m;
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (Vec3 n : normals) {
        // Two axes across the face.
        const Vec3 u = std::abs(n.y) > 0.5f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
        // As v is n x u, u x v gives n back, so the triangles below have a cross product that
        // points out. For n = (1, 0, 0), u is (0, 1, 0) and v is (0, 0, 1). Faces share no
        // vertices, because each corner needs three different normals.
        const Vec3 v = glm::cross(n, u);
        const Vec3 c = n * 0.5f;
        const std::uint32_t a = add(m, c - u * 0.5f - v * 0.5f, n, {0, 0});
        const std::uint32_t b = add(m, c + u * 0.5f - v * 0.5f, n, {1, 0});
        const std::uint32_t d = add(m, c + u * 0.5f + v * 0.5f, n, {1, 1});
        const std::uint32_t e = add(m, c - u * 0.5f + v * 0.5f, n, {0, 1});
        quad(m, a, b, d, e);
    }
    return m;
}

// A surface of revolution around Y through the profile points (radius, height), with normals
// given per point; the outline is closed by whatever the profile starts and ends with.
struct ProfilePoint {
    float radius, height;
    Vec2 normal;  // (outward, up)
};

// Each profile point becomes a row of kSegments + 1 vertices; the last repeats the first one's
// place with a texture u of 1 instead of 0. The profile needs at least two points, as v divides by
// their number less one, and has to run upwards for the triangles to face out.
void revolve(MeshData& m, const std::vector<ProfilePoint>& profile) {
    const auto first = static_cast<std::uint32_t>(m.vertices.size());
    for (std::size_t i = 0; i < profile.size(); ++i) {
        const ProfilePoint& p = profile[i];
        for (int s = 0; s <= kSegments; ++s) {
            // The angle runs from +Z towards +X: s = 6 is 90 degrees and gives (1, 0, 0).
            const float a = 2 * kPi * static_cast<float>(s) / kSegments;
            const Vec3 dir(std::sin(a), 0, std::cos(a));
            add(m, dir * p.radius + Vec3(0, p.height, 0),
                glm::normalize(dir * p.normal.x + Vec3(0, p.normal.y, 0)),
                {static_cast<float>(s) / kSegments,
                 static_cast<float>(i) / static_cast<float>(profile.size() - 1)});
        }
    }
    const std::uint32_t row = kSegments + 1;
    for (std::uint32_t i = 0; i + 1 < profile.size(); ++i)
        for (std::uint32_t s = 0; s < kSegments; ++s) {
            // With rows of 25, i = 1 and s = 3 give a = 28 and the quad 28, 29, 54, 53, counted
            // from `first`.
            const std::uint32_t a = first + i * row + s;
            quad(m, a, a + 1, a + row + 1, a + row);
        }
}

// A flat disc at height y facing up (+1) or down (-1).
void disc(MeshData& m, float radius, float y, float facing) {
    // The disc has its own rim vertices, because those of the side carry sideways normals.
    const std::uint32_t centre = add(m, {0, y, 0}, {0, facing, 0}, {0.5f, 0.5f});
    for (int s = 0; s <= kSegments; ++s) {
        const float a = 2 * kPi * static_cast<float>(s) / kSegments;
        add(m, {std::sin(a) * radius, y, std::cos(a) * radius}, {0, facing, 0},
            {0.5f + std::sin(a) * 0.5f, 0.5f + std::cos(a) * 0.5f});
    }
    // The last step, s = 23, uses centre + 24 and centre + 25, the final rim vertex, so no
    // wrap-around is needed.
    for (std::uint32_t s = 0; s < kSegments; ++s)
        m.indices.insert(m.indices.end(), {centre, centre + 1 + s, centre + 2 + s});
}

// Half a sphere of `radius` centred at height y: the top (up) or the bottom.
std::vector<ProfilePoint> cap(float radius, float y, bool top) {
    // Either half runs from low to high, as revolve() needs: the bottom from -90 to 0 degrees, the
    // top from 0 to 90, seven points each.
    std::vector<ProfilePoint> out;
    for (int r = 0; r <= kRings / 2; ++r) {
        float a = kPi / 2 * static_cast<float>(r) / (kRings / 2);  // 0 at the equator
        if (!top) a = -kPi / 2 + a;
        const Vec2 n(std::cos(a), std::sin(a));
        out.push_back({radius * n.x, y + radius * n.y, n});
    }
    return out;
}

MeshData sphere() {
    MeshData m;
    std::vector<ProfilePoint> profile = cap(0.5f, 0, false);
    std::vector<ProfilePoint> top = cap(0.5f, 0, true);
    // Both halves hold the equator, so the top's copy is left out: 7 + 6 = 13 rows. Keeping it
    // would add a band of triangles without height.
    profile.insert(profile.end(), top.begin() + 1, top.end());
    revolve(m, profile);
    return m;
}

MeshData capsule() {
    MeshData m;
    std::vector<ProfilePoint> profile = cap(0.5f, -0.5f, false);
    std::vector<ProfilePoint> top = cap(0.5f, 0.5f, true);
    // Here both equators stay: they lie at -0.5 and 0.5, and the band between them is the straight
    // side. The whole is 2 high.
    profile.insert(profile.end(), top.begin(), top.end());
    revolve(m, profile);
    return m;
}

MeshData cylinder() {
    MeshData m;
    revolve(m, {{0.5f, -1, {1, 0}}, {0.5f, 1, {1, 0}}});
    disc(m, 0.5f, 1, 1);
    disc(m, 0.5f, -1, -1);
    return m;
}

MeshData cone() {
    MeshData m;
    // The side runs along (-0.5, 1), and (-0.5, 1) . (1, 0.5) = 0, so this is at right angles to
    // it.
    const Vec2 n = glm::normalize(Vec2(1, 0.5f));  // the side leans in by half its height
    // The tip is a full row of vertices in one place, so that each segment keeps its own normal up
    // there.
    revolve(m, {{0.5f, -0.5f, n}, {0.0f, 0.5f, n}});
    disc(m, 0.5f, -0.5f, -1);
    return m;
}

MeshData plane() {
    MeshData m;
    constexpr int cells = 10;
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x)
            add(m, {static_cast<float>(x) - 5, 0, static_cast<float>(z) - 5}, {0, 1, 0},
                {static_cast<float>(x) / cells, static_cast<float>(z) / cells});
    for (std::uint32_t z = 0; z < cells; ++z)
        for (std::uint32_t x = 0; x < cells; ++x) {
            // Rows hold 11 vertices: z = 1 and x = 2 give a = 13 and the quad 13, 14, 25, 24.
            const std::uint32_t a = z * (cells + 1) + x;
            quad(m, a, a + 1, a + cells + 2, a + cells + 1);
        }
    return m;
}

// ---- OBJ ------------------------------------------------------------------------------------

bool number(std::string_view word, float& out) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    const char* end = word.data() + word.size();
    auto [p, ec] = std::from_chars(word.data(), end, out);
    // The whole word has to be used up, so "1.5x" fails, and isfinite turns away "inf" and "nan",
    // which from_chars accepts.
    return ec == std::errc() && p == end && std::isfinite(out);
#else
    // Where the library has no floating-point from_chars (the browser build's): strtof, held to
    // the same plain decimal form (no sign '+', spaces or hexadecimal).
    char text[64];
    // The view has no terminator of its own, so the word is copied; it must leave room for one,
    // which limits it to 63 characters.
    if (word.empty() || word.size() >= sizeof text || word[0] == '+' ||
        word.find_first_of(" \t\r\nxX") != std::string_view::npos)
        return false;
    word.copy(text, word.size());
    text[word.size()] = '\0';
    char* end = nullptr;
    out = std::strtof(text, &end);
    return end == text + word.size() && std::isfinite(out);
#endif
}

// An OBJ index (1-based, or negative from the end) into a list of `count` entries.
bool index_of(std::string_view word, std::size_t count, int& out) {
    if (word.empty()) return false;
    long long i = 0;
    auto [p, ec] = std::from_chars(word.data(), word.data() + word.size(), i);
    if (ec != std::errc() || p != word.data() + word.size()) return false;
    // With 8 entries, -1 becomes 8 and then index 7. The count is of entries read so far, so a
    // face can't name a later one. 0 fails the range check below.
    if (i < 0) i += static_cast<long long>(count) + 1;
    if (i < 1 || i > static_cast<long long>(count)) return false;
    out = static_cast<int>(i - 1);
    return true;
}

// The words are views into `line` and go stale when it changes. Dropping '\r' lets files with
// Windows line ends through.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

}  // namespace

MeshData make_shape(Shape shape) {
    MeshData m;
    switch (shape) {
        case Shape::box:
            m = box();
            break;
        case Shape::sphere:
            m = sphere();
            break;
        case Shape::capsule:
            m = capsule();
            break;
        case Shape::cylinder:
            m = cylinder();
            break;
        case Shape::plane:
            m = plane();
            break;
        case Shape::cone:
            m = cone();
            break;
    }
    finish(m);
    return m;
}

// Works on a local mesh and moves it into `out` at the end, so a failure leaves `out` as it was.
bool parse_obj(const std::string& text, const std::string& name, MeshData& out,
               std::string& error) {
    std::vector<Vec3> positions, normals;
    std::vector<Vec2> uvs;
    // Maps a corner's position, texture and normal indices (-1 for none) to its vertex. "1/1/1"
    // and "1/2/1" become two vertices, while a repeated "1/1/1" reuses the first.
    std::map<std::tuple<int, int, int>, std::uint32_t> seen;
    MeshData m;
    std::istringstream in(text);
    std::string line;
    int number_of_line = 0;
    auto fail = [&](const std::string& what) {
        error = name + ":" + std::to_string(number_of_line) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++number_of_line;
        // The comment is cut before words() runs, since the views point into this string.
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        const std::vector<std::string_view> w = words(line);
        if (w.empty()) continue;
        if (w[0] == "v" || w[0] == "vn") {
            Vec3 v;
            if (w.size() < 4 || !number(w[1], v.x) || !number(w[2], v.y) || !number(w[3], v.z))
                return fail("expected three numbers after \"" + std::string(w[0]) + "\"");
            v.x = -v.x;  // right-handed file, left-handed game
            (w[0] == "v" ? positions : normals).push_back(v);
        } else if (w[0] == "vt") {
            Vec2 t;
            if (w.size() < 3 || !number(w[1], t.x) || !number(w[2], t.y))
                return fail("expected two numbers after \"vt\"");
            uvs.push_back(t);
        } else if (w[0] == "f") {
            if (w.size() < 4) return fail("a face needs at least three corners");
            std::vector<std::uint32_t> corners;
            for (std::size_t i = 1; i < w.size(); ++i) {
                std::string_view c = w[i];
                const std::size_t s1 = c.find('/');
                const std::string_view pv = c.substr(0, s1);
                std::string_view tv, nv;
                if (s1 != std::string_view::npos) {
                    // "7//3" gives an empty tv and nv = "3"; "7/2" leaves nv empty. An empty part
                    // counts as not given.
                    const std::size_t s2 = c.find('/', s1 + 1);
                    tv = c.substr(s1 + 1, s2 == std::string_view::npos ? s2 : s2 - s1 - 1);
                    if (s2 != std::string_view::npos) nv = c.substr(s2 + 1);
                }
                int p = -1, t = -1, n = -1;
                if (!index_of(pv, positions.size(), p) ||
                    (!tv.empty() && !index_of(tv, uvs.size(), t)) ||
                    (!nv.empty() && !index_of(nv, normals.size(), n)))
                    return fail("corner \"" + std::string(c) +
                                "\" names a vertex that is not there");
                auto [it, fresh] = seen.try_emplace({p, t, n}, 0);
                if (fresh) {
                    it->second = add(m, positions[static_cast<std::size_t>(p)],
                                     n >= 0 ? normals[static_cast<std::size_t>(n)] : Vec3(0),
                                     t >= 0 ? uvs[static_cast<std::size_t>(t)] : Vec2(0));
                }
                corners.push_back(it->second);
            }
            // A fan around the first corner: four corners give 0 1 2 and 0 2 3. This covers a
            // convex polygon exactly.
            for (std::size_t i = 1; i + 1 < corners.size(); ++i)
                m.indices.insert(m.indices.end(), {corners[0], corners[i], corners[i + 1]});
        }
    }
    if (m.indices.empty()) return fail("no faces");
    // Flat normals where the file gave none.
    for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        Vertex* v[3] = {&m.vertices[m.indices[i]], &m.vertices[m.indices[i + 1]],
                        &m.vertices[m.indices[i + 2]]};
        // Mirroring X turned the winding round, hence the minus below. The file's (0,0,0),
        // (1,0,0), (0,1,0) faces +Z; mirrored, its cross product is (0, 0, -1), and the minus
        // restores +Z. A triangle without area gets an upward normal, as a zero vector can't be
        // normalized.
        const Vec3 n = glm::cross(v[1]->position - v[0]->position, v[2]->position - v[0]->position);
        for (Vertex* x : v)
            if (x->normal == Vec3(0))
                x->normal = glm::length(n) > 0 ? -glm::normalize(n) : Vec3(0, 1, 0);
    }
    finish(m);
    out = std::move(m);
    return true;
}

bool read_obj(const std::string& path, MeshData& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot read the file";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parse_obj(text.str(), path, out, error);
}

// Navigation bakes take a mesh renderer's triangles from the same shapes and files that are
// drawn, so agents walk on what the player sees.
bool mesh_triangles(const MeshRenderer& r, std::vector<Vec3>& points,
                    std::vector<std::uint32_t>& indices, std::string& error) {
    MeshData data;
    if (r.mesh) {
        if (!read_mesh(Engine::current().options().content_root, r.mesh->name(), data, error))
            return false;
    } else {
        data = make_shape(r.shape);
    }
    // The outputs are touched only once the mesh is there. One point is kept per vertex, repeated
    // positions included, so the indices carry over unchanged.
    points.clear();
    for (const Vertex& v : data.vertices) points.push_back(v.position);
    indices = data.indices;
    // Wound so that (b - a) x (c - a) points out, as the vertex normals do.
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        const Vertex &a = data.vertices[indices[t]], &b = data.vertices[indices[t + 1]],
                     &c = data.vertices[indices[t + 2]];
        // The lists come in both windings: box faces already point out, while the cross product of
        // the plane's triangles points down against their upward normals. Swapping two corners
        // turns a triangle round without moving it.
        const Vec3 face = glm::cross(b.position - a.position, c.position - a.position);
        if (glm::dot(face, a.normal + b.normal + c.normal) < 0)
            std::swap(indices[t + 1], indices[t + 2]);
    }
    return true;
}

}  // namespace pt::engine
