/*
 * Paints a white block, a disc and FreeType's glyph bitmaps into one image, then turns UTF-8 text
 * into quads that sample it. `load` has to run first, because it fills the glyph table and the
 * font metrics that `layout` scales from. `layout` splits text into lines, picks or takes a size,
 * and places each glyph along a pen. Measuring and placing share `glyph` and `next_utf8`, so a
 * line's measured width matches what is drawn.
 */
#include "engine/window/font_atlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

namespace pt::engine {
namespace {

constexpr int kAtlasSize = 1024;
constexpr int kPad = 2;
constexpr int kDisc = 64;
constexpr float kLineSpacing = 1.2f;  // baseline to baseline, in line heights

// The atlas is white everywhere: glyphs and the disc live in its alpha.
void put(Image8& image, int x, int y, std::uint8_t alpha) {
    std::uint8_t* p = image.pixel(x, y);
    p[0] = p[1] = p[2] = 255;
    p[3] = alpha;
}

}  // namespace

// `text` must not be empty, since the first byte is read unchecked; callers loop until the view is
// empty.
char32_t next_utf8(std::string_view& text) {
    const auto b0 = static_cast<unsigned char>(text[0]);
    int length = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 0;
    if (length == 0 || static_cast<std::size_t>(length) > text.size()) {
        text.remove_prefix(1);
        return 0xFFFD;
    }
    // The shift strips the length marker from the lead byte. For C3 A9, length 2 gives mask 0x1F
    // and 3, then (3 << 6) | 0x29 = 0xE9.
    char32_t c = length == 1 ? b0 : b0 & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
        // Only the lead byte is dropped, so the byte that broke the sequence is decoded again as a
        // possible start.
        if ((b >> 6) != 2) {
            text.remove_prefix(1);
            return 0xFFFD;
        }
        c = (c << 6) | (b & 0x3F);
    }
    text.remove_prefix(static_cast<std::size_t>(length));
    return c;
}

bool FontAtlas::load(const std::string& path, std::string& error) {
    image_.width = image_.height = kAtlasSize;
    image_.rgba.assign(static_cast<std::size_t>(kAtlasSize) * kAtlasSize * 4, 0);
    // Transparent texels are white too, so linear filtering at a glyph's edge does not blend in
    // black.
    for (std::size_t i = 0; i < image_.rgba.size(); i += 4)
        image_.rgba[i] = image_.rgba[i + 1] = image_.rgba[i + 2] = 255;
    const float texel = 1.0f / kAtlasSize;

    // The white block and the disc along the top row.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) put(image_, x, y, 255);
    white_uv_ = Vec2(4 * texel, 4 * texel);
    const int disc_x = 16;
    for (int y = 0; y < kDisc; ++y)
        for (int x = 0; x < kDisc; ++x) {
            const float d = std::hypot(x + 0.5f - kDisc / 2.0f, y + 0.5f - kDisc / 2.0f);
            // The edge fades over one texel: a pixel centre 31.5 from the middle gets 32 - 31.5 =
            // 0.5, stored as 127.
            const float a = std::clamp(kDisc / 2.0f - d, 0.0f, 1.0f);
            put(image_, disc_x + x, y, static_cast<std::uint8_t>(a * 255));
        }
    disc_uv0_ = Vec2(disc_x * texel, 0);
    disc_uv1_ = Vec2((disc_x + kDisc) * texel, kDisc * texel);

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        error = "FreeType did not start";
        return false;
    }
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
        FT_Done_FreeType(library);
        error = path + ": cannot read the font";
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, pixel_size);
    // FreeType metrics are in 1/64 pixel.
    ascender_ = static_cast<float>(face->size->metrics.ascender) / 64.0f;
    line_height_ = static_cast<float>(face->size->metrics.height) / 64.0f;

    int pen_x = 0, pen_y = kDisc + kPad, row_height = 0;
    for (char32_t c = 32; c < 256; ++c) {
        if (c >= 127 && c < 160) continue;
        if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot g = face->glyph;
        const int w = static_cast<int>(g->bitmap.width), h = static_cast<int>(g->bitmap.rows);
        if (pen_x + w + kPad > kAtlasSize) {
            pen_x = 0;
            pen_y += row_height + kPad;
            row_height = 0;
        }
        // Once a glyph does not fit below, the remaining characters stay absent and are drawn as
        // '?'.
        if (pen_y + h + kPad > kAtlasSize) break;
        // Rows are `pitch` bytes apart, which need not equal the glyph's width.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                put(image_, pen_x + x, pen_y + y, g->bitmap.buffer[y * g->bitmap.pitch + x]);
        Glyph& out = glyphs_[c];
        out.uv0 = Vec2(static_cast<float>(pen_x) * texel, static_cast<float>(pen_y) * texel);
        out.uv1 =
            Vec2(static_cast<float>(pen_x + w) * texel, static_cast<float>(pen_y + h) * texel);
        // `bitmap_top` counts up from the baseline, so it is negated for y down: 35 becomes -35.
        out.offset = Vec2(static_cast<float>(g->bitmap_left), -static_cast<float>(g->bitmap_top));
        out.size = Vec2(static_cast<float>(w), static_cast<float>(h));
        out.advance = static_cast<float>(g->advance.x) / 64.0f;
        out.present = true;
        pen_x += w + kPad;
        row_height = std::max(row_height, h);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return true;
}

const FontAtlas::Glyph& FontAtlas::glyph(char32_t c) const {
    // The range test must come first, as U+FFFD and other large codes would index past the table.
    if (c < 256 && glyphs_[c].present) return glyphs_[c];
    return glyphs_['?'];
}

float FontAtlas::width_of(std::string_view line) const {
    float w = 0;
    while (!line.empty()) w += glyph(next_utf8(line)).advance;
    return w;
}

void FontAtlas::layout(std::string_view text, const Rect& rect, float size, TextAlignment alignment,
                       std::vector<GlyphQuad>& out) const {
    // A zero line height means no font was loaded, and it is a divisor below.
    if (line_height_ <= 0 || text.empty() || rect.w <= 0 || rect.h <= 0) return;
    // Lines: the text's own, and in fixed-size texts breaks at the last space that fits.
    constexpr int kMostLines = 64;
    std::string_view lines[kMostLines];
    int count = 0;
    std::string_view rest = text;
    float widest = 0;
    while (count < kMostLines) {
        const std::size_t nl = rest.find('\n');
        lines[count] = rest.substr(0, nl);
        widest = std::max(widest, width_of(lines[count]));
        ++count;
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
    }
    if (size <= 0) {
        // One line divides by 1 and two by 2.2, as the last line needs no gap after it: a height
        // of 100 gives 66 or 30 pixels.
        const float by_height =
            rect.h * 0.66f / (static_cast<float>(count) * kLineSpacing - (kLineSpacing - 1));
        const float by_width = widest > 0 ? rect.w * 0.96f / widest * line_height_ : by_height;
        size = std::min(by_height, by_width);
    } else {
        // Wrap: split any line wider than the rectangle at spaces.
        const float limit = rect.w / (size / line_height_);
        // `count` grows inside the loop, so the tail of a split line is visited next and split
        // again if still too wide.
        for (int i = 0; i < count && count < kMostLines; ++i) {
            if (width_of(lines[i]) <= limit) continue;
            std::size_t cut = std::string_view::npos;
            for (std::size_t s = lines[i].find(' '); s != std::string_view::npos;
                 s = lines[i].find(' ', s + 1)) {
                if (width_of(lines[i].substr(0, s)) > limit) break;
                cut = s;
            }
            // A first word wider than the rectangle is left whole and overflows; cutting at a
            // leading space would only make an empty line.
            if (cut == std::string_view::npos || cut == 0) continue;
            for (int j = count; j > i + 1; --j) lines[j] = lines[j - 1];
            // The tail is taken before line `i` is shortened, and the space at the cut is dropped.
            lines[i + 1] = lines[i].substr(cut + 1);
            lines[i] = lines[i].substr(0, cut);
            ++count;
        }
    }
    const float scale = size / line_height_;
    const float step = size * kLineSpacing;
    const float block = size + step * static_cast<float>(count - 1);
    // The value counts row by row through a 3 by 3 grid: 5 gives column 2 and row 1, right and
    // middle.
    const int column = static_cast<int>(alignment) % 3, row = static_cast<int>(alignment) / 3;
    float top = rect.y + (row == 0 ? 0 : row == 1 ? (rect.h - block) / 2 : rect.h - block);
    for (int i = 0; i < count; ++i) {
        const float w = width_of(lines[i]) * scale;
        float pen = rect.x + (column == 0 ? 0 : column == 1 ? (rect.w - w) / 2 : rect.w - w);
        const float baseline = top + step * static_cast<float>(i) + ascender_ * scale;
        std::string_view line = lines[i];
        while (!line.empty()) {
            const Glyph& g = glyph(next_utf8(line));
            if (g.size.x > 0) {
                const Vec2 p0(pen + g.offset.x * scale, baseline + g.offset.y * scale);
                out.push_back({p0, p0 + g.size * scale, g.uv0, g.uv1});
            }
            pen += g.advance * scale;
        }
    }
}

}  // namespace pt::engine
