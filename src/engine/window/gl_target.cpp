/*
 * Keeps an off-screen framebuffer and copies it out. bind builds the objects on first use or when
 * the size differs, then leaves them bound for drawing. present and read_pixels rely on the size
 * bind last stored, so they come after it, and both change the framebuffer binding.
 */
#include "engine/window/gl_target.h"

#include <cstring>
#include <vector>

namespace pt::engine {

using namespace gl;

void RenderTarget::release() {
    // fbo_ alone tells whether the objects exist, so zeroing it below makes a second release do
    // nothing.
    if (!fbo_) return;
    DeleteTextures(1, &color_);
    DeleteRenderbuffers(1, &depth_);
    DeleteFramebuffers(1, &fbo_);
    fbo_ = color_ = depth_ = 0;
}

void RenderTarget::bind(int width, int height) {
    if (!fbo_ || width != width_ || height != height_) {
        release();
        width_ = width;
        height_ = height;
        GenFramebuffers(1, &fbo_);
        BindFramebuffer(GL_FRAMEBUFFER, fbo_);
        GenTextures(1, &color_);
        BindTexture(GL_TEXTURE_2D, color_);
        TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   nullptr);
        // The default minifying filter needs mipmaps, and this texture has only level 0.
        TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
        GenRenderbuffers(1, &depth_);
        BindRenderbuffer(GL_RENDERBUFFER, depth_);
        RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    }
    BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    Viewport(0, 0, width, height);
}

void RenderTarget::present(int width, int height) const {
    if (!fbo_) return;
    BindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    BlitFramebuffer(0, 0, width_, height_, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    BindFramebuffer(GL_FRAMEBUFFER, 0);
}

void RenderTarget::read_pixels(Image8& out) const {
    out.width = width_;
    out.height = height_;
    // Sized and zeroed first, so without a framebuffer the caller still gets a blank image of
    // matching dimensions.
    out.rgba.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, 0);
    if (!fbo_) return;
    BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    PixelStorei(GL_PACK_ALIGNMENT, 1);
    ReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
    // GL counts rows from the bottom.
    const std::size_t row = static_cast<std::size_t>(width_) * 4;
    std::vector<std::uint8_t> swap(row);
    // Rows are swapped from both ends inwards. With 5 rows, 0 swaps with 4 and 1 with 3, and the
    // middle one stays.
    for (int y = 0; y < height_ / 2; ++y) {
        std::uint8_t* a = out.rgba.data() + static_cast<std::size_t>(y) * row;
        std::uint8_t* b = out.rgba.data() + static_cast<std::size_t>(height_ - 1 - y) * row;
        std::memcpy(swap.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.data(), row);
    }
    // Replaces whatever alpha the drawing left behind.
    for (std::size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
}

}  // namespace pt::engine
