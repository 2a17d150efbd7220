/*
 * Turns a bake into one checksummed block of bytes on disk and back again. bake_key hashes the
 * input, bake_file makes a file name of that hash, and the same key goes to write_bake, which
 * stores it in the header, and to read_bake, which compares it. Writer and Reader copy values as
 * they lie in memory, so both sides must keep the same sequence: header, then a 32-bit length and
 * the bytes for each tile, then a 64-bit checksum of everything before it.
 */
#include "engine/navigation_cache.h"

#include <DetourNavMesh.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/fnv_hash.h"

namespace pt::engine {
namespace {

constexpr char kMagic[8] = {'P', 'T', 'N', 'A', 'V', 'M', 'S', 'H'};
constexpr std::uint32_t kFormat = 1;
constexpr std::uint32_t kByteOrder = 0x01020304;  // files of another machine's order are refused
// 1 GiB; read_bake refuses a larger file before it allocates a buffer for it.
constexpr std::uintmax_t kMostBytes = std::uintmax_t{1} << 30;

using Hash = Fnv64;

class Writer {
  public:
    std::vector<unsigned char> out;
    void bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        out.insert(out.end(), p, p + size);
    }
    // Copies the object's own bytes, so T must be trivially copyable, with a size that is the same
    // when it is read back.
    template <class T>
    void plain(const T& v) {
        bytes(&v, sizeof v);
    }
};

// Reads from a buffer, every read checked against its end.
class Reader {
  public:
    Reader(const std::vector<unsigned char>& in, std::size_t end) : in_(in), end_(end) {}
    bool bytes(void* data, std::size_t size) {
        // at_ never passes end_, so this subtraction cannot wrap, whereas at_ + size could for a
        // huge size. A refused read leaves at_ where it was.
        if (size > end_ - at_) return false;
        std::memcpy(data, in_.data() + at_, size);
        at_ += size;
        return true;
    }
    template <class T>
    bool plain(T& v) {
        return bytes(&v, sizeof v);
    }
    std::size_t left() const { return end_ - at_; }

  private:
    const std::vector<unsigned char>& in_;
    std::size_t end_;
    std::size_t at_ = 0;
};

// A change to these fields or their order needs the same change in read_header and a new kFormat.
// With 4-byte ints the header takes 56 bytes.
void write_header(Writer& w, std::uint64_t key, const BakedNavMesh& b) {
    w.bytes(kMagic, sizeof kMagic);
    w.plain(kFormat);
    w.plain(kByteOrder);
    w.plain(key);
    w.bytes(b.origin, sizeof b.origin);
    w.plain(b.tile_width);
    w.plain(b.max_tiles);
    w.plain(b.max_polygons);
    w.plain(b.polygons);
    w.plain(static_cast<std::uint32_t>(b.tiles.size()));
}

bool read_header(Reader& r, std::uint64_t key, BakedNavMesh& b, std::uint32_t& tiles) {
    char magic[8];
    std::uint32_t format = 0, order = 0;
    std::uint64_t file_key = 0;
    if (!r.bytes(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof magic) != 0)
        return false;
    if (!r.plain(format) || format != kFormat || !r.plain(order) || order != kByteOrder)
        return false;
    if (!r.plain(file_key) || file_key != key) return false;
    // max_tiles > 0 is tested before the cast, so a negative count cannot become a huge unsigned
    // limit for tiles.
    return r.bytes(b.origin, sizeof b.origin) && r.plain(b.tile_width) && r.plain(b.max_tiles) &&
           r.plain(b.max_polygons) && r.plain(b.polygons) && r.plain(tiles) && b.max_tiles > 0 &&
           b.max_polygons > 0 && tiles <= static_cast<std::uint32_t>(b.max_tiles);
}

}  // namespace

// Whatever changes the baked result has to be hashed here, or two different inputs would share one
// file. A new field in BakeSettings or BakeObstacle must therefore be added by hand.
std::uint64_t bake_key(const BakeInput& in) {
    Hash h;
    h.plain(kFormat);
    h.plain(static_cast<std::int32_t>(DT_NAVMESH_VERSION));
    const BakeSettings& s = in.settings;
    for (float v : {s.agent_radius, s.agent_height, s.agent_climb, s.agent_slope, s.cell_size,
                    s.cell_height, s.tile_size})
        h.plain(v);
    h.list(in.vertices);
    h.list(in.triangles);
    h.plain(static_cast<std::uint64_t>(in.obstacles.size()));
    for (const BakeObstacle& o : in.obstacles) {
        h.list(o.outline);
        h.plain(o.ymin);
        h.plain(o.ymax);
    }
    return h.value;
}

std::filesystem::path bake_file(const std::filesystem::path& folder, std::uint64_t key) {
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.navmesh", static_cast<unsigned long long>(key));
    return folder / name;
}

std::shared_ptr<const BakedNavMesh> read_bake(const std::filesystem::path& file,
                                              std::uint64_t key) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec || size < sizeof(std::uint64_t) || size > kMostBytes) return nullptr;
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> data(static_cast<std::size_t>(size));
    if (!in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(size)))
        return nullptr;
    // The reader gets body as its end, so the checksum is never taken for tile data. One tile of
    // 100 bytes makes a file of 56 + 4 + 100 + 8 = 168 bytes, with a body of 160.
    const std::size_t body = data.size() - sizeof(std::uint64_t);
    Hash sum;
    sum.bytes(data.data(), body);
    std::uint64_t stored = 0;
    std::memcpy(&stored, data.data() + body, sizeof stored);
    if (stored != sum.value) return nullptr;

    Reader r(data, body);
    auto baked = std::make_shared<BakedNavMesh>();
    std::uint32_t tiles = 0;
    if (!read_header(r, key, *baked, tiles)) return nullptr;
    for (std::uint32_t i = 0; i < tiles; ++i) {
        std::uint32_t n = 0;
        // The length is held against the bytes left before the vector is allocated, so a wrong one
        // cannot ask for gigabytes.
        if (!r.plain(n) || n > r.left()) return nullptr;
        std::vector<unsigned char> tile(n);
        if (!r.bytes(tile.data(), n)) return nullptr;
        baked->tiles.push_back(std::move(tile));
    }
    if (r.left() != 0) return nullptr;
    return baked;
}

bool write_bake(const std::filesystem::path& file, std::uint64_t key, const BakedNavMesh& bake,
                std::string& error) {
    Writer w;
    write_header(w, key, bake);
    for (const auto& tile : bake.tiles) {
        w.plain(static_cast<std::uint32_t>(tile.size()));
        w.bytes(tile.data(), tile.size());
    }
    Hash sum;
    sum.bytes(w.out.data(), w.out.size());
    w.plain(sum.value);

    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    std::filesystem::path temp = file;
    // The temporary file lies beside the target so that the rename stays within one file system;
    // the process id keeps two processes from writing to the same one.
    temp += ".tmp-" + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(w.out.data()),
                  static_cast<std::streamsize>(w.out.size()));
        // Closing flushes the buffer, so a failure such as a full disk may show only now; the
        // stream is tested after it.
        out.close();
        if (!out) {
            std::filesystem::remove(temp, ec);
            error = "could not write " + temp.string();
            return false;
        }
    }
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        // The message is taken first because the remove below overwrites ec.
        error = ec.message();
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

std::string default_nav_cache_dir() {
    // The XDG base directory rules: an empty or relative $XDG_CACHE_HOME is ignored.
    const char* cache_home = std::getenv("XDG_CACHE_HOME");
    if (cache_home && cache_home[0] == '/') return std::string(cache_home) + "/pawtown/navmesh";
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* user = getpwuid(getuid());
        home = user && user->pw_dir ? user->pw_dir : nullptr;
    }
    // A relative $HOME ends here with an empty result; the password entry is asked only when $HOME
    // is unset or empty.
    if (!home || home[0] != '/') return {};
    return std::string(home) + "/.cache/pawtown/navmesh";
}

}  // namespace pt::engine
