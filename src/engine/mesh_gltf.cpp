/*
 * Reads a glTF 2 document with one mesh of one primitive into vertex, index and bone lists.
 * parse_gltf leads: the embedded buffers are decoded first, read_vertices and read_skeleton then
 * fetch numbers from them through Accessor, and finish() comes last because it needs vertices,
 * indices and skeleton in place. An Accessor points into the decoded buffers, which have to
 * outlive it. The helpers report a bad file by throwing, and parse_gltf turns that into the error
 * text. Positions, normals, rotations and matrices all go through mirrored(), so a change to the
 * frame has to reach every overload. read_mesh chooses between this reader and the OBJ one.
 */
#include "engine/mesh_gltf.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace pt {

// Gives each bone's placement in the mesh's space by multiplying its parent's finished matrix with
// its own. That works in one pass only because parents stand before their children in `bones`, an
// order read_skeleton insists on.
void Skeleton::rest_pose(std::vector<Mat4>& out) const {
    out.resize(bones.size());
    for (std::size_t i = 0; i < bones.size(); ++i) {
        const Bone& b = bones[i];
        const Mat4 local = glm::translate(Mat4(1), b.position) * glm::mat4_cast(b.rotation);
        out[i] = b.parent >= 0 ? out[static_cast<std::size_t>(b.parent)] * local : local;
    }
}

}  // namespace pt

namespace pt::engine {
namespace {

using nlohmann::json;

// A problem with the file: what the message says after the file's name.
struct Bad : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// read_buffers accepts a buffer address only if it starts with exactly one of these two; what
// follows goes to base64().
constexpr const char* kDataPrefix = "data:application/octet-stream;base64,";
constexpr const char* kDataPrefixGltf = "data:application/gltf-buffer;base64,";

// Collects six bits per character and gives out a byte whenever eight are there. Over four
// characters `count` goes 6, 12 to 4, 10 to 2, 8 to 0, which makes three bytes. Reading stops at
// the first '=', and leftover bits are dropped.
std::vector<std::uint8_t> base64(std::string_view text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::vector<std::uint8_t> out;
    out.reserve(text.size() * 3 / 4);
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=') break;
        const int v = value(c);
        if (v < 0) throw Bad("the buffer's base64 text holds a '" + std::string(1, c) + "'");
        // Older bits are shifted out at the top in time; at most the lowest 12 are still needed,
        // so the overflow of the unsigned value does no harm.
        bits = (bits << 6) | static_cast<unsigned>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<std::uint8_t>((bits >> count) & 0xFF));
        }
    }
    return out;
}

// The result is a reference into `object`, so the document has to stay alive while it is used.
// `where` is the start of the message if the key is missing.
const json& member(const json& object, const char* key, const std::string& where) {
    if (!object.is_object()) throw Bad(where + " is not an object");
    auto it = object.find(key);
    if (it == object.end()) throw Bad(where + " has no \"" + key + "\"");
    return *it;
}

// The JSON library stores whole numbers without a minus as unsigned, so -1, 1.0 and "1" are all
// refused, not converted. With a count of 0 nothing passes.
std::size_t index(const json& value, std::size_t count, const std::string& where) {
    if (!value.is_number_unsigned() || value.get<std::size_t>() >= count)
        throw Bad(where + ": expected an index below " + std::to_string(count) + ", found " +
                  value.dump());
    return value.get<std::size_t>();
}

// One accessor's elements, read as floats whatever their stored type.
class Accessor {
  public:
    // Follows the chain from accessor to buffer view to buffer, checking the index at each link. A
    // value of the wrong JSON type makes the library throw its own exception, which parse_gltf
    // catches as well.
    Accessor(const json& doc, const std::vector<std::vector<std::uint8_t>>& buffers,
             const json& which, const std::string& what) {
        const json& accessors = member(doc, "accessors", "the file");
        const std::string where = what + " (accessor " + which.dump() + ")";
        const json& a = accessors.at(index(which, accessors.size(), what));
        const json& views = member(doc, "bufferViews", "the file");
        const json& view = views.at(index(member(a, "bufferView", where), views.size(), where));
        const std::size_t buffer = index(member(view, "buffer", where), buffers.size(), where);
        // The type numbers are glTF's: 5126 is float, 5125, 5123 and 5121 are unsigned with 32, 16
        // and 8 bits, 5122 and 5120 are signed with 16 and 8.
        type_ = member(a, "componentType", where).get<int>();
        count_ = member(a, "count", where).get<std::size_t>();
        normalized_ = a.value("normalized", false);
        const std::string type = member(a, "type", where).get<std::string>();
        components_ = type == "SCALAR" ? 1
                      : type == "VEC2" ? 2
                      : type == "VEC3" ? 3
                      : type == "VEC4" ? 4
                      : type == "MAT4" ? 16
                                       : 0;
        if (components_ == 0) throw Bad(where + ": type \"" + type + "\" is not read");
        const std::size_t size = type_ == 5126 || type_ == 5125   ? 4
                                 : type_ == 5123 || type_ == 5122 ? 2
                                 : type_ == 5121 || type_ == 5120 ? 1
                                                                  : 0;
        if (size == 0)
            throw Bad(where + ": component type " + std::to_string(type_) + " is not read");
        // The distance in bytes from one element to the next. Without byteStride the elements are
        // packed: a VEC3 of floats steps by 12. Interleaved data gives a larger step, such as 32
        // for position, normal and uv in one record.
        stride_ = view.value("byteStride", static_cast<std::size_t>(components_) * size);
        // Both offsets count from different starts, the view's within the buffer and the
        // accessor's within the view, so they add up; a missing one is 0.
        const std::size_t start =
            view.value("byteOffset", std::size_t{0}) + a.value("byteOffset", std::size_t{0});
        const std::size_t length = view.value("byteLength", std::size_t{0});
        const std::size_t needed = count_ == 0 ? 0 : (count_ - 1) * stride_ + components_ * size;
        if (needed > length - std::min(length, a.value("byteOffset", std::size_t{0})) ||
            start + needed > buffers[buffer].size())
            throw Bad(where + ": its " + std::to_string(count_) +
                      " elements run past the end of their buffer");
        data_ = buffers[buffer].data() + start;
        size_ = size;
    }

    std::size_t count() const { return count_; }
    int components() const { return components_; }
    bool integer() const { return type_ != 5126; }

    // Neither `i` nor `c` is checked here; callers stay below count() and components(), which is
    // why they compare those first.
    float get(std::size_t i, int c) const {
        const std::uint8_t* p = data_ + i * stride_ + static_cast<std::size_t>(c) * size_;
        switch (type_) {
            case 5126: {
                float f;
                // memcpy, because the bytes may lie at an address that is not aligned for the
                // type. They are taken in the machine's own order, which has to be little-endian
                // like glTF's.
                std::memcpy(&f, p, 4);
                return f;
            }
            case 5125: {
                std::uint32_t u;
                std::memcpy(&u, p, 4);
                return static_cast<float>(u);
            }
            case 5123: {
                std::uint16_t u;
                std::memcpy(&u, p, 2);
                return normalized_ ? static_cast<float>(u) / 65535.0f : static_cast<float>(u);
            }
            case 5122: {
                std::int16_t s;
                std::memcpy(&s, p, 2);
                // A signed type reaches one step further down than up: -32768 / 32767 is a little
                // below -1, so it is held at -1.
                return normalized_ ? std::max(static_cast<float>(s) / 32767.0f, -1.0f)
                                   : static_cast<float>(s);
            }
            case 5121:
                return normalized_ ? static_cast<float>(*p) / 255.0f : static_cast<float>(*p);
            default: {
                const auto s = static_cast<std::int8_t>(*p);
                return normalized_ ? std::max(static_cast<float>(s) / 127.0f, -1.0f)
                                   : static_cast<float>(s);
            }
        }
    }
    // Vertex indices are read through this and not get(), since a float holds whole numbers
    // exactly only up to 16777216 and 16777217 would become its neighbour. It reads an element's
    // first component only, so the caller first makes sure there is just one.
    std::uint32_t whole(std::size_t i) const {
        const std::uint8_t* p = data_ + i * stride_;
        if (type_ == 5125) {
            std::uint32_t u;
            std::memcpy(&u, p, 4);
            return u;
        }
        if (type_ == 5123) {
            std::uint16_t u;
            std::memcpy(&u, p, 2);
            return u;
        }
        return *p;
    }

  private:
    // Points into one of the buffers given to the constructor and is not owned.
    const std::uint8_t* data_ = nullptr;
    std::size_t count_ = 0, stride_ = 0, size_ = 0;
    int type_ = 0, components_ = 0;
    bool normalized_ = false;
};

// The game's frame is glTF's with X turned round.
Vec3 mirrored(Vec3 v) {
    return {-v.x, v.y, v.z};
}
// A mirror across X keeps a turn about the X axis and reverses turns about Y and Z, so only y and
// z change sign. Quat takes w first.
Quat mirrored(Quat q) {
    return Quat(q.w, q.x, -q.y, -q.z);
}
// The scale is its own inverse: the right one takes a mirrored point back to the file's frame, the
// matrix acts there, and the left one mirrors the result. A translation by (2, 0, 0) becomes (-2,
// 0, 0), in step with the vector overload.
Mat4 mirrored(const Mat4& m) {
    const Mat4 s = glm::scale(Mat4(1), Vec3(-1, 1, 1));
    return s * m * s;
}

// Decoded buffers keep the file's order, as buffer views name them by index.
std::vector<std::vector<std::uint8_t>> read_buffers(const json& doc) {
    std::vector<std::vector<std::uint8_t>> out;
    const json& buffers = member(doc, "buffers", "the file");
    for (std::size_t i = 0; i < buffers.size(); ++i) {
        const std::string where = "buffers[" + std::to_string(i) + "]";
        const json& uri = member(buffers[i], "uri", where);
        // An address that is not a string becomes empty text, matches no prefix and so ends in the
        // message below.
        const std::string text = uri.is_string() ? uri.get<std::string>() : std::string();
        std::string_view data;
        for (const char* prefix : {kDataPrefix, kDataPrefixGltf})
            if (text.rfind(prefix, 0) == 0)
                data = std::string_view(text).substr(std::strlen(prefix));
        if (data.empty())
            throw Bad(where +
                      ": only a buffer embedded in the file (a base64 \"data:\" address) "
                      "is read");
        out.push_back(base64(data));
    }
    return out;
}

// POSITION sets the number of vertices, and every other attribute has to match it. The bones named
// here are checked against the skin itself later, in parse_gltf.
void read_vertices(const json& doc, const std::vector<std::vector<std::uint8_t>>& buffers,
                   const json& primitive, MeshData& m) {
    // A primitive without a mode is a triangle list, which is mode 4.
    if (primitive.value("mode", 4) != 4) throw Bad("the mesh's primitive is not a triangle list");
    const json& attributes = member(primitive, "attributes", "the mesh's primitive");
    const Accessor positions(doc, buffers, member(attributes, "POSITION", "its attributes"),
                             "POSITION");
    if (positions.components() != 3) throw Bad("POSITION is not a VEC3");
    const std::size_t n = positions.count();
    // New vertices start with zero normals and texture coordinates; finish() takes a zero normal
    // to mean that the file gave none.
    m.vertices.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        m.vertices[i].position =
            mirrored(Vec3(positions.get(i, 0), positions.get(i, 1), positions.get(i, 2)));
    // Runs `use` for each vertex if the attribute exists and tells whether it does. A missing
    // attribute is fine, but one with the wrong count or size throws.
    auto optional = [&](const char* key, int components, auto&& use) {
        auto it = attributes.find(key);
        if (it == attributes.end()) return false;
        const Accessor a(doc, buffers, *it, key);
        if (a.count() != n || a.components() != components)
            throw Bad(std::string(key) + " does not give " + std::to_string(components) +
                      " numbers for each of the " + std::to_string(n) + " vertices");
        for (std::size_t i = 0; i < n; ++i) use(a, i);
        return true;
    };
    optional("NORMAL", 3, [&](const Accessor& a, std::size_t i) {
        m.vertices[i].normal = mirrored(Vec3(a.get(i, 0), a.get(i, 1), a.get(i, 2)));
    });
    optional("TEXCOORD_0", 2, [&](const Accessor& a, std::size_t i) {
        m.vertices[i].uv = Vec2(a.get(i, 0), a.get(i, 1));
    });
    // Has to come before the two calls below, which write into these entries by index. It is
    // cleared again if the file names no bones.
    m.skin.assign(n, SkinWeights{});
    const bool joints = optional("JOINTS_0", 4, [&](const Accessor& a, std::size_t i) {
        if (!a.integer()) throw Bad("JOINTS_0 holds fractions, not bone indices");
        for (int c = 0; c < 4; ++c) {
            const float j = a.get(i, c);
            // This checks only the engine's limit, which keeps the number fit for the byte it is
            // stored in.
            if (!(j >= 0 && j < kMaxBones))
                throw Bad("JOINTS_0 of vertex " + std::to_string(i) + " names bone " +
                          std::to_string(static_cast<long long>(j)) + ", beyond the " +
                          std::to_string(kMaxBones) + " a mesh may have");
            m.skin[i].joints[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(j);
        }
    });
    const bool weights = optional("WEIGHTS_0", 4, [&](const Accessor& a, std::size_t i) {
        Vec4 w(a.get(i, 0), a.get(i, 1), a.get(i, 2), a.get(i, 3));
        const float sum = w.x + w.y + w.z + w.w;
        // Weights are scaled to add up to 1: (0.5, 0.25, 0, 0) has the sum 0.75 and becomes about
        // (0.67, 0.33, 0, 0). Where the sum is practically zero, the division is avoided and the
        // first bone gets everything.
        m.skin[i].weights = sum > 1e-6f ? w / sum : Vec4(1, 0, 0, 0);
    });
    if (joints != weights) throw Bad("JOINTS_0 and WEIGHTS_0 come together, or not at all");
    if (!joints) m.skin.clear();

    if (auto it = primitive.find("indices"); it != primitive.end()) {
        const Accessor idx(doc, buffers, *it, "indices");
        if (idx.components() != 1 || !idx.integer() || idx.count() % 3 != 0)
            throw Bad("indices are not whole numbers three to a triangle");
        m.indices.resize(idx.count());
        for (std::size_t i = 0; i < idx.count(); ++i) {
            m.indices[i] = idx.whole(i);
            // finish() uses the indices to reach into the vertices without a check, so a wrong one
            // has to be stopped here.
            if (m.indices[i] >= n)
                throw Bad("indices[" + std::to_string(i) + "] names a vertex that is not there");
        }
    } else {
        if (n % 3 != 0) throw Bad("the vertices are not three to a triangle");
        // Without an index list, each three vertices in a row are a triangle, so the list is
        // simply 0, 1, 2 and on.
        m.indices.resize(n);
        for (std::size_t i = 0; i < n; ++i) m.indices[i] = static_cast<std::uint32_t>(i);
    }
    if (m.indices.empty()) throw Bad("no triangles");
}

// The skin's joints as bones, parents first, with each node's rest placement.
std::shared_ptr<const Skeleton> read_skeleton(const json& doc,
                                              const std::vector<std::vector<std::uint8_t>>& buffers,
                                              const json& skin) {
    const json& nodes = member(doc, "nodes", "the file");
    const json& joints = member(skin, "joints", "the skin");
    if (!joints.is_array() || joints.empty()) throw Bad("the skin has no joints");
    if (joints.size() > static_cast<std::size_t>(kMaxBones))
        throw Bad("the skin has " + std::to_string(joints.size()) + " joints; a mesh may have " +
                  std::to_string(kMaxBones));
    // Joint number to node number. Vertices and bones count by joint, while the file's hierarchy
    // counts by node.
    std::vector<std::size_t> node_of;
    for (std::size_t i = 0; i < joints.size(); ++i)
        node_of.push_back(index(joints[i], nodes.size(), "joints[" + std::to_string(i) + "]"));
    // Each node's parent, from the children lists.
    std::vector<long> parent_node(nodes.size(), -1);
    // glTF lists children only, so the links are turned round here; a node in no list keeps -1.
    for (std::size_t p = 0; p < nodes.size(); ++p) {
        auto it = nodes[p].find("children");
        if (it == nodes[p].end()) continue;
        for (const json& c : *it)
            parent_node[index(c, nodes.size(), "nodes[" + std::to_string(p) + "].children")] =
                static_cast<long>(p);
    }
    auto skeleton = std::make_shared<Skeleton>();
    for (std::size_t i = 0; i < joints.size(); ++i) {
        const json& node = nodes[node_of[i]];
        const std::string where = "nodes[" + std::to_string(node_of[i]) + "]";
        // A bone holds just a position and a rotation, and rest_pose() combines only those. The
        // key's presence is enough to refuse the file, even for a scale of 1.
        if (node.contains("scale") || node.contains("matrix"))
            throw Bad(where +
                      ": a joint placed by a scale or a matrix is not read (give its "
                      "translation and rotation)");
        Bone b;
        b.name = node.value("name", "bone" + std::to_string(i));
        if (auto t = node.find("translation"); t != node.end())
            b.position =
                mirrored(Vec3(t->at(0).get<float>(), t->at(1).get<float>(), t->at(2).get<float>()));
        // The file stores x, y, z, w and Quat takes w first, hence index 3 in front. Normalizing
        // removes rounding in the stored numbers.
        if (auto r = node.find("rotation"); r != node.end())
            b.rotation =
                glm::normalize(mirrored(Quat(r->at(3).get<float>(), r->at(0).get<float>(),
                                             r->at(1).get<float>(), r->at(2).get<float>())));
        for (std::size_t j = 0; j < joints.size(); ++j)
            if (static_cast<long>(node_of[j]) == parent_node[node_of[i]]) {
                // Keeps the order rest_pose() relies on. With joints [5, 2] and node 5 a child of
                // node 2, joint 0 finds its parent at j = 1 and is refused; [2, 5] passes.
                if (j >= i)
                    throw Bad(where + " (joint " + std::to_string(i) +
                              "): the skin lists it before its parent; list parents first");
                b.parent = static_cast<int>(j);
            }
        skeleton->bones.push_back(std::move(b));
    }
    skeleton->inverse_bind.assign(joints.size(), Mat4(1));
    if (auto it = skin.find("inverseBindMatrices"); it != skin.end()) {
        const Accessor m(doc, buffers, *it, "inverseBindMatrices");
        if (m.components() != 16 || m.count() != joints.size())
            throw Bad("inverseBindMatrices does not hold one matrix per joint");
        for (std::size_t i = 0; i < joints.size(); ++i) {
            Mat4 x;
            // glTF and glm both store matrices column by column, so the 16 numbers are copied
            // straight across.
            for (int c = 0; c < 16; ++c) glm::value_ptr(x)[c] = m.get(i, c);
            skeleton->inverse_bind[i] = mirrored(x);
        }
    } else {
        // Without matrices the rest pose counts as the pose the mesh was bound in: a bone's rest
        // matrix times this inverse is the identity, so the mesh at rest keeps its shape. It needs
        // all the bones, so it comes after the loop.
        std::vector<Mat4> rest;
        skeleton->rest_pose(rest);
        for (std::size_t i = 0; i < rest.size(); ++i)
            skeleton->inverse_bind[i] = glm::inverse(rest[i]);
    }
    return skeleton;
}

void finish(MeshData& m) {
    // Flat normals where the file gave none; triangles wound as their normals face.
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        Vertex* v[3] = {&m.vertices[m.indices[t]], &m.vertices[m.indices[t + 1]],
                        &m.vertices[m.indices[t + 2]]};
        const Vec3 face =
            glm::cross(v[1]->position - v[0]->position, v[2]->position - v[0]->position);
        for (Vertex* x : v)
            if (x->normal == Vec3(0))
                x->normal = glm::length(face) > 0 ? glm::normalize(face) : Vec3(0, 1, 0);
        // Mirroring X turns a file's triangles round: (0,0,0), (1,0,0), (0,1,0) with normal +Z
        // gets a cross product of -Z, the dot product is negative, and two corners are swapped to
        // bring it back to +Z.
        if (glm::dot(face, v[0]->normal + v[1]->normal + v[2]->normal) < 0)
            std::swap(m.indices[t + 1], m.indices[t + 2]);
    }
    m.radius = 0;
    for (const Vertex& v : m.vertices) m.radius = std::max(m.radius, glm::length(v.position));
    // A pose reaches a little beyond the rest pose (a leg stretched, a tail raised).
    if (m.skeleton) m.radius *= 1.3f;
}

}  // namespace

// Any Bad or JSON exception from the steps below ends up as `error` with the file's name in front
// and a false result. `out` is assigned last, so a failure leaves it alone.
bool parse_gltf(const std::string& text, const std::string& name, MeshData& out,
                std::string& error) {
    try {
        json doc;
        try {
            doc = json::parse(text);
        } catch (const json::exception& e) {
            throw Bad(std::string("not valid JSON: ") + e.what());
        }
        const json& asset = member(doc, "asset", "the file");
        // The dot is part of the test: "2.0" passes and "20" does not. A missing version is empty
        // text and fails.
        if (asset.value("version", std::string()).rfind("2.", 0) != 0)
            throw Bad("asset.version is not 2.x: only glTF 2 is read");
        const json& meshes = member(doc, "meshes", "the file");
        if (!meshes.is_array() || meshes.size() != 1)
            throw Bad("the file holds " + std::to_string(meshes.size()) + " meshes; one is read");
        const json& primitives = member(meshes[0], "primitives", "meshes[0]");
        if (!primitives.is_array() || primitives.size() != 1)
            throw Bad("meshes[0] has " + std::to_string(primitives.size()) +
                      " primitives; one is read");
        const auto buffers = read_buffers(doc);
        MeshData m;
        read_vertices(doc, buffers, primitives[0], m);
        // An empty "skins" list is treated like a missing one.
        if (auto skins = doc.find("skins"); skins != doc.end() && !skins->empty()) {
            if (skins->size() != 1) throw Bad("the file holds more than one skin");
            m.skeleton = read_skeleton(doc, buffers, (*skins)[0]);
            // read_vertices had only the general limit to go by; now the number of bones is known.
            // All four joints are checked, even those with weight 0, since the bone list may be
            // indexed with any of them.
            for (std::size_t i = 0; i < m.skin.size(); ++i)
                for (std::uint8_t j : m.skin[i].joints)
                    if (j >= m.skeleton->bones.size())
                        throw Bad("vertex " + std::to_string(i) + " is moved by bone " +
                                  std::to_string(j) + " of a skin of " +
                                  std::to_string(m.skeleton->bones.size()));
        } else if (!m.skin.empty()) {
            throw Bad("its vertices name bones, but the file has no skin");
        }
        finish(m);
        out = std::move(m);
        return true;
    } catch (const Bad& e) {
        error = name + ": " + e.what();
    } catch (const json::exception& e) {
        error = name + ": " + e.what();
    }
    return false;
}

// An empty file gives empty text, which parse_gltf reports as invalid JSON.
bool read_gltf(const std::string& path, MeshData& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot read the file";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parse_gltf(text.str(), path, out, error);
}

// A .gltf file wins over an .obj of the same name. The .obj path is returned without looking for
// it, so a mesh with neither file is reported by read_obj as unreadable. The error code keeps
// is_regular_file from throwing.
std::string mesh_path(const std::string& content_root, const std::string& name) {
    const std::string base = content_root + "/assets/meshes/" + name;
    std::error_code ec;
    if (std::filesystem::is_regular_file(base + ".gltf", ec)) return base + ".gltf";
    return base + ".obj";
}

bool read_mesh(const std::string& content_root, const std::string& name, MeshData& out,
               std::string& error) {
    const std::string path = mesh_path(content_root, name);
    // The ending decides the reader, so it has to match what mesh_path() appends; 5 is the length
    // of ".gltf".
    if (path.size() > 5 && path.compare(path.size() - 5, 5, ".gltf") == 0)
        return read_gltf(path, out, error);
    return read_obj(path, out, error);
}

}  // namespace pt::engine
