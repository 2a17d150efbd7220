// Sound files: the WAV reader behind sound clips. Reads uncompressed WAV (8- or 16-bit
// integer, or 32-bit float samples; one or two channels; the plain or the extensible header),
// which is what scripts/make_sounds writes and what most tools export.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace pt::engine {

// A file that is not a WAV this reader can play; the message names the file and the fault.
class SoundFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct SoundInfo {
    int channels = 0;
    int rate = 0;  // frames per second
    int bits = 0;  // per sample
    bool is_float = false;
    std::uint64_t frames = 0;
    double seconds() const { return rate > 0 ? static_cast<double>(frames) / rate : 0.0; }
};

struct SoundData {
    SoundInfo info;
    std::vector<std::int16_t> samples;  // interleaved by channel
};

// What a file holds, from its header, without reading the samples.
SoundInfo read_sound_info(const std::string& path);
// The whole file, as 16-bit samples.
SoundData read_sound(const std::string& path);

}  // namespace pt::engine
