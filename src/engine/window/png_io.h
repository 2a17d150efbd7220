// PNG images in and out, through libpng: sprites and textures are read, screenshots written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pt::engine {

// 8-bit RGBA pixels, rows from the top.
struct Image8 {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    std::uint8_t* pixel(int x, int y) {
        return &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)) *
                     4];
    }
    const std::uint8_t* pixel(int x, int y) const { return const_cast<Image8*>(this)->pixel(x, y); }
};

// Reads any PNG as RGBA. On failure returns false and says why in `error`.
bool read_png(const std::string& path, Image8& out, std::string& error);

// Writes the image to `path` through a temporary file beside it that is renamed into place,
// so a crash never leaves half a file under that name. Returns false and says why on failure.
bool write_png(const std::string& path, const Image8& image, std::string& error);

}  // namespace pt::engine
