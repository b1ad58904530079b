#pragma once
// The picture the scene is drawn into before it reaches the window: a multisampled one that is resolved, or
// one that FXAA smooths on its way to the window, or the window's own framebuffer. Made again when the size
// or the wanted anti-aliasing changes; a kind the driver refuses falls back a step at a time.

#include <epoxy/gl.h>

#include <string>

namespace qs {

/// How the scene's edges are smoothed. `Msaa` draws into a multisampled picture (4 samples a pixel) where the
/// driver offers one and falls back to `Fxaa` (a pass over the finished picture that blends along its
/// contrasting edges) where it does not.
enum class AntiAliasing { Off, Fxaa, Msaa };

class PictureTarget {
public:
    PictureTarget() = default;
    ~PictureTarget();
    PictureTarget(const PictureTarget&) = delete;
    PictureTarget& operator=(const PictureTarget&) = delete;

    /// Builds the FXAA shader; needs a current OpenGL context.
    bool init(std::string& outError);
    /// Binds the picture of `width` × `height` with the anti-aliasing `wanted` (made or remade as needed).
    void bind(int width, int height, AntiAliasing wanted);
    /// Puts the picture into the window's framebuffer: resolves the samples, or runs FXAA.
    void present(int width, int height);
    /// The anti-aliasing in use since the last `bind`.
    AntiAliasing mode() const { return mode_; }

private:
    void free();

    GLuint fxaaProgram_ = 0, emptyVao_ = 0;
    GLint maxSamples_ = 0;
    GLuint fbo_ = 0, color_ = 0, depth_ = 0; // color: a renderbuffer (samples) or a texture (FXAA)
    int width_ = 0, height_ = 0;
    AntiAliasing wanted_ = AntiAliasing::Off, mode_ = AntiAliasing::Off;
};

} // namespace qs
