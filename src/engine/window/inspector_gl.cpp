/*
 * Draws ImGui's output through a small GL renderer. init builds the program, the vertex array with
 * its two buffers and the font texture, and must succeed before render is called. render sets the
 * state and projection, then for each draw list uploads vertices and indices and issues its
 * commands, each under its own scissor rectangle. The buffers are shared by all lists and refilled
 * in turn, their capacities remembered between frames. The destructor needs the same GL context
 * current.
 */
#include "engine/window/inspector_gl.h"

#include <imgui.h>

#include <cstdint>

#include "engine/window/gl_shaders.h"

namespace pt::engine {
namespace {

using namespace gl;

// Grows a buffer to hold `bytes` (with room to spare) and fills its front.
void upload(GLenum target, std::size_t bytes, const void* data, std::size_t& capacity) {
    // Works on whichever buffer is bound to the target. A need of 1000 bytes allocates 1500, so a
    // slowly growing interface does not reallocate every frame. The buffer keeps its name, so the
    // vertex array's attribute pointers stay valid.
    if (bytes > capacity) {
        capacity = bytes * 3 / 2;
        BufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    }
    BufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

}  // namespace

InspectorGl::~InspectorGl() {
    // The program is made first and nothing after it can make init fail, so a zero here means the
    // other objects were never created.
    if (!program_) return;
    DeleteTextures(1, &font_);
    DeleteBuffers(1, &vbo_);
    DeleteBuffers(1, &ibo_);
    DeleteVertexArrays(1, &vao_);
    DeleteProgram(program_);
}

bool InspectorGl::init(std::string& error) {
    // The game's own interface program: ImGui's two-component positions come in with z = 0.
    program_ = make_program(shaders::interface_vertex, shaders::interface_fragment, error);
    if (!program_) {
        error = "the inspector's " + error;
        return false;
    }
    projection_at_ = GetUniformLocation(program_, "u_projection");
    texture_at_ = GetUniformLocation(program_, "u_texture");

    GenVertexArrays(1, &vao_);
    GenBuffers(1, &vbo_);
    GenBuffers(1, &ibo_);
    BindVertexArray(vao_);
    BindBuffer(GL_ARRAY_BUFFER, vbo_);
    // The element buffer binding is stored in the vertex array, so that must be bound first.
    BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    const auto stride = static_cast<GLsizei>(sizeof(ImDrawVert));
    EnableVertexAttribArray(0);
    VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(IM_OFFSETOF(ImDrawVert, pos)));
    EnableVertexAttribArray(1);
    VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(IM_OFFSETOF(ImDrawVert, uv)));
    EnableVertexAttribArray(2);
    // Colours are four bytes, normalised on the way in: 255 reaches the shader as 1.0.
    VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<void*>(IM_OFFSETOF(ImDrawVert, col)));
    // Unbinding keeps later element buffer bindings elsewhere from changing this vertex array.
    BindVertexArray(0);

    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    GenTextures(1, &font_);
    BindTexture(GL_TEXTURE_2D, font_);
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // The GL texture name itself travels as ImGui's texture id; render casts it back when it binds
    // a command's texture.
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(font_)));
    io.BackendRendererName = "pawtown_gl";
    return true;
}

void InspectorGl::render(const ImDrawData& data) {
    const float fb_w = data.DisplaySize.x * data.FramebufferScale.x;
    const float fb_h = data.DisplaySize.y * data.FramebufferScale.y;
    // A minimised window can have no area; leaving here also keeps the projection below from
    // dividing by zero.
    if (fb_w <= 0 || fb_h <= 0 || data.CmdListsCount == 0) return;

    Enable(GL_BLEND);
    BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    Disable(GL_DEPTH_TEST);
    DepthMask(GL_FALSE);
    Enable(GL_SCISSOR_TEST);
    Viewport(0, 0, static_cast<GLsizei>(fb_w), static_cast<GLsizei>(fb_h));
    const float l = data.DisplayPos.x, r = data.DisplayPos.x + data.DisplaySize.x;
    const float t = data.DisplayPos.y, b = data.DisplayPos.y + data.DisplaySize.y;
    // Column-major, mapping display points to clip space with y flipped. For an 800 by 600 display
    // at the origin, x runs from 0 to 800 onto -1 to 1, and y from 0 to 600 onto 1 to -1.
    const float projection[16] = {2 / (r - l), 0, 0, 0,  0, 2 / (t - b),       0,
                                  0,           0, 0, -1, 0, (r + l) / (l - r), (t + b) / (b - t),
                                  0,           1};
    UseProgram(program_);
    UniformMatrix4fv(projection_at_, 1, GL_FALSE, projection);
    Uniform1i(texture_at_, 0);
    ActiveTexture(GL_TEXTURE0);
    BindVertexArray(vao_);
    BindBuffer(GL_ARRAY_BUFFER, vbo_);
    BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);

    const ImVec2 off = data.DisplayPos, scale = data.FramebufferScale;
    // ImGui can be built with 16-bit or 32-bit indices, so the type follows the size of ImDrawIdx.
    const GLenum index_type = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        // Each upload overwrites the previous list's data from the front, so a list's commands
        // must be issued before the next list is uploaded.
        upload(GL_ARRAY_BUFFER, static_cast<std::size_t>(list.VtxBuffer.Size) * sizeof(ImDrawVert),
               list.VtxBuffer.Data, vbo_capacity_);
        upload(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<std::size_t>(list.IdxBuffer.Size) * sizeof(ImDrawIdx),
               list.IdxBuffer.Data, ibo_capacity_);
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            if (cmd.UserCallback) {
                // ImDrawCallback_ResetRenderState is a marker value and not a function, so it must
                // not be called.
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState)
                    cmd.UserCallback(&list, &cmd);
                continue;
            }
            // Clip rectangles are in display points, y down; GL's scissor counts from the bottom.
            const float x0 = (cmd.ClipRect.x - off.x) * scale.x;
            const float y0 = (cmd.ClipRect.y - off.y) * scale.y;
            const float x1 = (cmd.ClipRect.z - off.x) * scale.x;
            const float y1 = (cmd.ClipRect.w - off.y) * scale.y;
            // An empty rectangle would draw nothing, and a negative width or height is an error to
            // glScissor.
            if (x1 <= x0 || y1 <= y0) continue;
            // At a scale of 2 with a framebuffer 600 pixels high, a clip from y 50 to 150 becomes
            // pixels 100 to 300, so the scissor starts at 600 - 300 = 300 and is 200 high.
            Scissor(static_cast<GLint>(x0), static_cast<GLint>(fb_h - y1),
                    static_cast<GLsizei>(x1 - x0), static_cast<GLsizei>(y1 - y0));
            BindTexture(GL_TEXTURE_2D,
                        static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(cmd.GetTexID())));
            // IdxOffset counts indices, while GL wants a byte offset into the bound element
            // buffer.
            DrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount), index_type,
                         reinterpret_cast<void*>(cmd.IdxOffset * sizeof(ImDrawIdx)));
        }
    }
    // A blit is clipped by the scissor too: the frame is shown whole.
    Disable(GL_SCISSOR_TEST);
    // Clearing the depth buffer obeys this mask too, so leaving it off would stop the next clear
    // from working.
    DepthMask(GL_TRUE);
    BindVertexArray(0);
}

}  // namespace pt::engine
