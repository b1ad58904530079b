/*
 * Keeps the framebuffer a frame is drawn into and carries it to the window, with multisampling,
 * with an FXAA pass or with neither. init() must succeed first; then each frame calls bind(),
 * draws, and calls present() with the same size. bind() remakes the attachments when the request
 * changes, and mode_ records what was really made, which decides both how present() copies the
 * picture and how free() deletes color_. With mode_ at Off, fbo_ is 0 and drawing goes straight to
 * the window.
 */
#include "render/PictureTarget.h"

#include "core/Log.h"
#include "render/GlProgram.h"
#include "render/SceneShading.h"

#include <algorithm>

namespace qs {

namespace {

// FXAA over the finished picture: where the luminance of a pixel's corners changes, blend along the edge
// (across the gradient's normal), two taps near and two far, keeping the far blend only while it stays within
// the corners' range. The version of this filter that its author published for consoles, in short.
const char* kFxaaFragment = R"(
in vec2 vNdc;
uniform sampler2D uPicture;
uniform vec2 uTexel;
out vec4 fragColor;
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
    vec2 uv = vNdc * 0.5 + 0.5;
    vec3 nw = texture(uPicture, uv + vec2(-0.5, -0.5) * uTexel).rgb;
    vec3 ne = texture(uPicture, uv + vec2(0.5, -0.5) * uTexel).rgb;
    vec3 sw = texture(uPicture, uv + vec2(-0.5, 0.5) * uTexel).rgb;
    vec3 se = texture(uPicture, uv + vec2(0.5, 0.5) * uTexel).rgb;
    vec3 m = texture(uPicture, uv).rgb;
    float lnw = luma(nw), lne = luma(ne), lsw = luma(sw), lse = luma(se), lm = luma(m);
    float lo = min(lm, min(min(lnw, lne), min(lsw, lse)));
    float hi = max(lm, max(max(lnw, lne), max(lsw, lse)));
    if (hi - lo < max(0.0312, hi * 0.125)) {
        fragColor = vec4(m, 1.0);
        return;
    }
    vec2 dir = vec2(-((lnw + lne) - (lsw + lse)), (lnw + lsw) - (lne + lse));
    float reduce = max((lnw + lne + lsw + lse) * 0.03125, 1.0 / 128.0);
    float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * scale, vec2(-8.0), vec2(8.0)) * uTexel;
    vec3 a = 0.5 * (texture(uPicture, uv + dir * (1.0 / 3.0 - 0.5)).rgb +
                    texture(uPicture, uv + dir * (2.0 / 3.0 - 0.5)).rgb);
    vec3 b = a * 0.5 + 0.25 * (texture(uPicture, uv - dir * 0.5).rgb + texture(uPicture, uv + dir * 0.5).rgb);
    float lb = luma(b);
    fragColor = vec4((lb < lo || lb > hi) ? a : b, 1.0);
}
)";

} // namespace

// fxaaProgram_ doubles as the sign that init() succeeded; the deletes below need that OpenGL
// context to be current.
PictureTarget::~PictureTarget() {
    if (!fxaaProgram_) return; // never initialised: no context to free anything in
    free();
    glDeleteVertexArrays(1, &emptyVao_);
    glDeleteProgram(fxaaProgram_);
}

bool PictureTarget::init(std::string& outError) {
    fxaaProgram_ = gl::buildProgram(gl::kScreenTriangleVertex, kFxaaFragment, outError);
    if (!fxaaProgram_) return false;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples_);
    // The screen triangle reads no vertex buffer, but a core profile still wants a vertex array
    // bound for a draw.
    glGenVertexArrays(1, &emptyVao_);
    return true;
}

// mode_ must still name the kind of target that color_ belongs to, renderbuffer or texture, so it
// is reset last.
void PictureTarget::free() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    if (color_) {
        if (mode_ == AntiAliasing::Msaa)
            glDeleteRenderbuffers(1, &color_);
        else
            glDeleteTextures(1, &color_);
    }
    fbo_ = color_ = depth_ = 0;
    width_ = height_ = 0;
    wanted_ = mode_ = AntiAliasing::Off;
}

void PictureTarget::bind(int width, int height, AntiAliasing wanted) {
    // Compares with wanted_, the request, not with mode_, the outcome: a driver that refused
    // multisampling would otherwise be asked again, and an error logged, each frame.
    if (wanted_ != wanted || width_ != width || height_ != height) {
        free();
        AntiAliasing mode = wanted;
        if (mode == AntiAliasing::Msaa && maxSamples_ < 2) mode = AntiAliasing::Fxaa;
        // A driver may still refuse a kind of target: fall back a step at a time, down to the window itself.
        while (mode != AntiAliasing::Off) {
            glGenFramebuffers(1, &fbo_);
            glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
            glGenRenderbuffers(1, &depth_);
            glBindRenderbuffer(GL_RENDERBUFFER, depth_);
            if (mode == AntiAliasing::Msaa) {
                // Colour and depth must have the same number of samples, or the framebuffer is
                // incomplete. A driver that offers 8 gives 4 here, one that offers 2 gives 2.
                const GLsizei samples = std::min<GLint>(4, maxSamples_);
                glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width,
                                                 height);
                glGenRenderbuffers(1, &color_);
                glBindRenderbuffer(GL_RENDERBUFFER, color_);
                // The picture is resolved straight into the window, which must have the same format: in a
                // web page the WebGL canvas has no alpha channel.
#ifdef __EMSCRIPTEN__
                const GLenum format = GL_RGB8;
#else
                const GLenum format = GL_RGBA8;
#endif
                glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
            } else {
                glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
                glGenTextures(1, &color_);
                glBindTexture(GL_TEXTURE_2D, color_);
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                             nullptr);
                // FXAA reads between texels: half a texel off on both axes, the linear filter
                // returns the mean of four neighbours. Clamping keeps its taps from wrapping round
                // to the opposite edge of the picture.
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
            }
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
            // Set before the check, because free() below looks at mode_ to delete color_ with the
            // right call.
            mode_ = mode;
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) break;
            log::error(std::string("renderer: no ") + (mode == AntiAliasing::Msaa ? "multisampled" : "FXAA") +
                       " picture of " + std::to_string(width) + " x " + std::to_string(height) +
                       "; drawing with less anti-aliasing");
            const AntiAliasing next = mode == AntiAliasing::Msaa ? AntiAliasing::Fxaa : AntiAliasing::Off;
            free();
            mode = next;
        }
        // free() has cleared these, so the request is noted after the loop, and as it was asked
        // even if a lesser mode came out.
        wanted_ = wanted;
        width_ = width;
        height_ = height;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
}

void PictureTarget::present(int width, int height) {
    if (mode_ == AntiAliasing::Msaa) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // Blitting a multisampled framebuffer resolves its samples to one value per pixel; OpenGL
        // wants both rectangles to be the same size for that, so no scaling can happen here.
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    } else if (mode_ == AntiAliasing::Fxaa) {
        // The triangle fills the viewport that the caller left set. Depth testing and depth writes
        // are off for the pass; writes come back on after it, the test stays off.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glUseProgram(fxaaProgram_);
        glUniform1i(glGetUniformLocation(fxaaProgram_, "uPicture"), 0);
        glUniform2f(glGetUniformLocation(fxaaProgram_, "uTexel"), 1.0f / static_cast<float>(width),
                    1.0f / static_cast<float>(height));
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, color_);
        glBindVertexArray(emptyVao_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
        glDepthMask(GL_TRUE);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

} // namespace qs
