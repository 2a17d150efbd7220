/*
 * Walks the chunks of a WAV file to find its format and its sound data, checks both, and turns the
 * raw bytes into 16-bit samples. A Reader holds the open stream and the file size; its layout
 * method has to run before bytes, since it supplies the offset and the size to read. Asking for
 * the info alone stops after layout. A fault found on the way leaves as a SoundFileError that
 * starts with the path.
 */
#include "engine/sound_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace pt::engine {
namespace {

constexpr std::uint16_t format_pcm = 1;
constexpr std::uint16_t format_float = 3;
constexpr std::uint16_t format_extensible = 0xfffe;
// Far beyond any clip of the game, and small enough that a broken size cannot make us try to
// read gigabytes.
constexpr std::uint64_t most_bytes = 256u << 20;

// Low byte first, as WAV stores numbers, whatever the byte order of the machine: 0x44 0xac gives
// 0xac44, which is 44100.
std::uint16_t u16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t u32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

struct Layout {
    SoundInfo info;
    std::uint64_t data_offset = 0;
    std::uint64_t data_bytes = 0;
};

class Reader {
  public:
    explicit Reader(const std::string& path) : path_(path), in_(path, std::ios::binary) {
        if (!in_) fail("cannot be opened");
        in_.seekg(0, std::ios::end);
        size_ = static_cast<std::uint64_t>(in_.tellg());
        in_.seekg(0);
    }

    [[noreturn]] void fail(const std::string& why) const {
        throw SoundFileError(path_ + ": " + why);
    }

    Layout layout() {
        unsigned char riff[12];
        if (!read(riff, sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 ||
            std::memcmp(riff + 8, "WAVE", 4) != 0)
            fail("not a WAV file (no RIFF/WAVE header)");
        Layout out;
        bool have_format = false, have_data = false;
        std::uint64_t at = 12;
        // Stops once both chunks are found, in either order. The end of the file or a failed read
        // leaves the loop too, and the two flags then tell which chunk is missing.
        while (!(have_format && have_data)) {
            unsigned char head[8];
            if (at + 8 > size_ || !seek_read(at, head, sizeof head)) break;
            // Widened to 64 bits so that body + bytes cannot wrap, even for a size field of
            // 0xffffffff.
            const std::uint64_t bytes = u32(head + 4);
            const std::uint64_t body = at + 8;
            if (std::memcmp(head, "fmt ", 4) == 0) {
                read_format(body, bytes, out.info);
                have_format = true;
            } else if (std::memcmp(head, "data", 4) == 0) {
                if (body + bytes > size_) fail("the sound data runs past the end of the file");
                out.data_offset = body;
                out.data_bytes = bytes;
                have_data = true;
            }
            // A 5-byte chunk with its body at 20 puts the next header at 26.
            at = body + bytes + (bytes & 1);  // chunks are padded to an even size
        }
        if (!have_format) fail("no format chunk");
        if (!have_data) fail("no sound data");
        // Not zero: read_format lets through 1 or 2 channels of 8, 16 or 32 bits. Ten bytes of
        // 16-bit stereo make 10 / 4 = 2 frames.
        const std::uint64_t frame_bytes =
            static_cast<std::uint64_t>(out.info.channels) * (out.info.bits / 8);
        out.info.frames = out.data_bytes / frame_bytes;  // a torn last frame is dropped
        return out;
    }

    std::vector<unsigned char> bytes(std::uint64_t offset, std::uint64_t count) {
        // Tested before the vector is made, so a wrong size ends in an error and not in a huge
        // allocation.
        if (count > most_bytes) fail("the sound data is too large for a clip");
        std::vector<unsigned char> out(count);
        if (count && !seek_read(offset, out.data(), count)) fail("the sound data cannot be read");
        return out;
    }

  private:
    bool read(unsigned char* to, std::uint64_t n) {
        return static_cast<bool>(in_.read(reinterpret_cast<char*>(to), static_cast<long>(n)));
    }
    bool seek_read(std::uint64_t at, unsigned char* to, std::uint64_t n) {
        // A failed read leaves its flag on the stream, and seekg does nothing while it is set.
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(at));
        return read(to, n);
    }

    void read_format(std::uint64_t at, std::uint64_t bytes, SoundInfo& info) {
        unsigned char f[40] = {};
        if (bytes < 16 || at + std::min<std::uint64_t>(bytes, 40) > size_ ||
            !seek_read(at, f, std::min<std::uint64_t>(bytes, 40)))
            fail("the format chunk is cut short");
        std::uint16_t format = u16(f);
        if (format == format_extensible) {
            if (bytes < 40) fail("the extensible format chunk is cut short");
            format = u16(f + 24);  // the first two bytes of the sub-format's GUID
        }
        info.channels = u16(f + 2);
        // A value above the int range turns negative here and is refused by the range test below.
        info.rate = static_cast<int>(u32(f + 4));
        info.bits = u16(f + 14);
        const unsigned block = u16(f + 12);
        info.is_float = format == format_float;
        if (format != format_pcm && format != format_float)
            fail("compressed sound (format " + std::to_string(format) +
                 ") is not read; save it as uncompressed WAV");
        if (info.channels < 1 || info.channels > 2)
            fail("has " + std::to_string(info.channels) + " channels (1 or 2 are read)");
        if (info.rate < 1 || info.rate > 384000)
            fail("has a sample rate of " + std::to_string(info.rate));
        // These are the three forms read_sound can convert; a new one needs a branch there as
        // well.
        const bool known = info.is_float ? info.bits == 32 : (info.bits == 8 || info.bits == 16);
        if (!known)
            fail(std::to_string(info.bits) + "-bit " + (info.is_float ? "float" : "integer") +
                 " samples are not read (8- or 16-bit integer, or 32-bit float)");
        if (block != static_cast<unsigned>(info.channels * info.bits / 8))
            fail("the block size does not match channels and sample size");
    }

    std::string path_;
    std::ifstream in_;
    std::uint64_t size_ = 0;
};

// NaN becomes silence, and the clamp keeps loud samples from overflowing 16 bits: 2.0 gives 32767,
// -1.0 gives -32767.
std::int16_t from_float(const unsigned char* p) {
    float f;
    const std::uint32_t bits = u32(p);
    std::memcpy(&f, &bits, sizeof f);
    if (std::isnan(f)) f = 0;
    return static_cast<std::int16_t>(std::lround(std::clamp(f, -1.0f, 1.0f) * 32767.0f));
}

}  // namespace

SoundInfo read_sound_info(const std::string& path) {
    return Reader(path).layout().info;
}

SoundData read_sound(const std::string& path) {
    Reader reader(path);
    const Layout layout = reader.layout();
    const SoundInfo& info = layout.info;
    const std::uint64_t count = info.frames * static_cast<std::uint64_t>(info.channels);
    const std::vector<unsigned char> raw =
        reader.bytes(layout.data_offset, count * static_cast<std::uint64_t>(info.bits / 8));
    SoundData out;
    out.info = info;
    out.samples.resize(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        // 16-bit samples keep their bit pattern, so 0xffff is -1. 8-bit ones are unsigned with
        // silence at 128: 0 gives -32768 and 255 gives 32512.
        if (info.is_float)
            out.samples[i] = from_float(&raw[i * 4]);
        else if (info.bits == 16)
            out.samples[i] = static_cast<std::int16_t>(u16(&raw[i * 2]));
        else
            out.samples[i] = static_cast<std::int16_t>((raw[i] - 128) * 256);
    }
    return out;
}

}  // namespace pt::engine
