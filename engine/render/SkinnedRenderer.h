#pragma once
// Draws the scene's skinned meshes with skinning on the GPU: each model's vertices are uploaded once with
// their joints and weights, and each body is one draw call with its skinning matrices as uniforms. The
// scene renderer calls it after its own meshes, with the frame's camera and light.

#include "render/Mat4.h"

#include <epoxy/gl.h>

#include <map>
#include <memory>
#include <string>

namespace qs {

class Runtime;
struct FrameStats;
namespace anim {
struct SkinnedModel;
}

/// The camera and light of the frame, as the scene renderer set them up.
struct SceneLighting {
    Mat4 viewProjection;
    Vec3 lightDirection{0, -1, 0};
    Vec3 lightColor;
    Vec3 skyTop, skyHorizon;
    float ambient = 0.4f;
    Vec3 cameraPosition;
    float fogDensity = 0;
};

class SkinnedRenderer {
public:
    SkinnedRenderer() = default;
    ~SkinnedRenderer();
    SkinnedRenderer(const SkinnedRenderer&) = delete;
    SkinnedRenderer& operator=(const SkinnedRenderer&) = delete;

    /// Builds the shader; needs a current OpenGL context.
    bool init(std::string& outError);
    /// Draws every active, enabled skinned mesh renderer of the runtime; adds its calls to `stats`.
    void draw(Runtime& runtime, const SceneLighting& lighting, FrameStats& stats);

private:
    struct GpuModel {
        std::shared_ptr<const anim::SkinnedModel> model; // kept so the key stays valid
        GLuint vao = 0, vertexBuffer = 0, indexBuffer = 0;
        GLsizei indexCount = 0;
    };
    GpuModel& upload(const std::shared_ptr<const anim::SkinnedModel>& model);

    GLuint program_ = 0;
    GLint jointsLocation_ = -1, modelLocation_ = -1, tintLocation_ = -1;
    std::map<const anim::SkinnedModel*, GpuModel> models_;
};

} // namespace qs
