// The framebuffer a frame is drawn into, at the game's rendering resolution: a colour texture
// and a depth buffer, made again when the size changes. The window shows it scaled to its own
// size, and screenshots read it.
#pragma once

#include "engine/window/gl_api.h"
#include "engine/window/png_io.h"

namespace pt::engine {

class RenderTarget {
  public:
    RenderTarget() = default;
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;
    // Needs the context it was made in; call release() first when that may be gone.
    ~RenderTarget() { release(); }
    void release();

    // Binds it for drawing at `width` x `height`, making it (again) when it has another size.
    void bind(int width, int height);
    // Shows the last frame in the window's framebuffer, scaled to its size.
    void present(int width, int height) const;
    // The last frame drawn, rows from the top, opaque.
    void read_pixels(Image8& out) const;

  private:
    GLuint fbo_ = 0, color_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0;
};

}  // namespace pt::engine
