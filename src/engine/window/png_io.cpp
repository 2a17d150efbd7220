/*
 * Decodes a PNG file to packed 8-bit RGBA rows and encodes such rows to a file, through libpng's
 * simplified png_image calls. Reading takes two steps: the header gives the size, which is checked
 * before a buffer is allocated, and then the pixels are decoded. Writing fills a temporary file
 * and renames it. Failures come back as false with a message that starts with the path.
 */
#include "engine/window/png_io.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace pt::engine {

bool read_png(const std::string& path, Image8& out, std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = path + ": " + image.message;
        return false;
    }
    // libpng converts what the file holds to this layout, and PNG_IMAGE_SIZE depends on it: 4
    // bytes a pixel, so at most 8192 * 8192 * 4 bytes, 256 MiB.
    image.format = PNG_FORMAT_RGBA;
    // A sprite the size of a poster is a content mistake, not something to allocate blindly.
    constexpr png_uint_32 most = 8192;
    if (image.width == 0 || image.height == 0 || image.width > most || image.height > most) {
        // Frees what the begin call allocated, since the finish call does not run on this path.
        png_image_free(&image);
        error = path + ": " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                " pixels is outside 1 to 8192 a side";
        return false;
    }
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        error = path + ": " + image.message;
        png_image_free(&image);
        out = {};
        return false;
    }
    return true;
}

bool write_png(const std::string& path, const Image8& image, std::string& error) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    // The process id keeps two processes that save the same path from sharing a temporary.
    const std::string temporary = path + ".tmp-" + std::to_string(getpid());
    if (!png_image_write_to_file(&png, temporary.c_str(), 0, image.rgba.data(), 0, nullptr)) {
        error = path + ": " + png.message;
        std::remove(temporary.c_str());
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        error = path + ": " + ec.message();
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace pt::engine
