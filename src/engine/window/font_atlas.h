// The interface font: glyphs rasterised once by FreeType into one atlas image, which also holds
// a white block (plain rectangles) and a soft disc (particles, markers), so that rectangles,
// texts and discs all draw from one texture, in one batch.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/window/png_io.h"
#include "platform/math.h"
#include "platform/ui.h"

namespace pt::engine {

// A rectangle in window pixels, y down from the top-left corner.
struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
};

struct GlyphQuad {
    Vec2 p0, p1;    // pixels, top-left and bottom-right
    Vec2 uv0, uv1;  // atlas coordinates
};

class FontAtlas {
  public:
    // Where the game looks for its font: the DejaVu Sans of the fonts-dejavu-core package.
    static constexpr const char* default_path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    // Rasterises printable Latin-1 at the atlas's pixel size. Returns false, saying why, when
    // the font cannot be read; the atlas then still has its white block and disc, and texts
    // draw nothing.
    bool load(const std::string& path, std::string& error);

    const Image8& image() const { return image_; }
    // The centre of the white block and the disc's corners, in atlas coordinates.
    Vec2 white_uv() const { return white_uv_; }
    Vec2 disc_uv0() const { return disc_uv0_; }
    Vec2 disc_uv1() const { return disc_uv1_; }

    // Appends the glyph quads of `text` laid out in `rect`: at `size` pixels a line (0: fit
    // the rectangle), aligned, long lines wrapped at spaces when the size is fixed. Allocates
    // only while `out` grows.
    void layout(std::string_view text, const Rect& rect, float size, TextAlignment alignment,
                std::vector<GlyphQuad>& out) const;

  private:
    struct Glyph {
        Vec2 uv0, uv1;
        Vec2 offset, size;  // from the pen on the baseline, in atlas pixels (y down)
        float advance = 0;
        bool present = false;
    };
    const Glyph& glyph(char32_t c) const;
    float width_of(std::string_view line) const;  // in atlas pixels
    static constexpr int pixel_size = 48;

    Image8 image_;
    std::array<Glyph, 256> glyphs_{};
    float ascender_ = 0, line_height_ = 0;
    Vec2 white_uv_, disc_uv0_, disc_uv1_;
};

// Decodes one UTF-8 character from the front of `text`, advancing it; malformed bytes read as
// U+FFFD one byte at a time.
char32_t next_utf8(std::string_view& text);

}  // namespace pt::engine
