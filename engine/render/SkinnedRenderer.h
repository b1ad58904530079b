#pragma once
// Draws the scene's skinned meshes with skinning on the GPU: each model's vertices are uploaded once with
// their joints and weights, and each body is one draw call with its skinning matrices as uniforms. The
// scene renderer calls it in its shadow pass (bodies cast shadows) and after its own meshes, with the
// frame's camera, light, shadow map, haze and scope gain, so bodies are lit like everything else.

#include "mesh/Mat4.h"
#include "render/SceneShading.h"

#include <epoxy/gl.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qs {

class Runtime;
struct FrameStats;
namespace anim {
struct SkinnedModel;
}

/// How the camera sees the bodies: where it stands and how much its view magnifies, for each body's level of
/// detail (the distance to a body times `detailScale` is the distance a 60° view would show it at), and the
/// volume it sees, outside which bodies are not drawn (none: every body is).
struct BodyView {
    Vec3 camera;
    float detailScale = 1;
    const ViewVolume* volume = nullptr;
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
    void draw(Runtime& runtime, const SceneLighting& lighting, const BodyView& view, FrameStats& stats);
    /// Draws the bodies' depth into the bound shadow map with `lightViewProjection`, each at its model's
    /// coarsest level: a shadow shows no face.
    void drawShadows(Runtime& runtime, const Mat4& lightViewProjection, FrameStats& stats);

    struct GpuModel {
        std::shared_ptr<const anim::SkinnedModel> model; // kept so the key stays valid
        GLuint vao = 0, vertexBuffer = 0, indexBuffer = 0;
        struct Level {
            GLsizei first = 0, count = 0; // in indices of the one index buffer
        };
        std::vector<Level> levels; // as the model numbers them: the full detail, then the coarser
    };

private:
    GpuModel& upload(const std::shared_ptr<const anim::SkinnedModel>& model);
    /// For every drawable body (enabled, with a model of at most the joints the shader holds): uploads its
    /// model, sets its skinning matrices and world matrix on the uniforms `joints` and `model`, and calls
    /// `drawBody(renderer, level of detail)`: the level for its distance from `view`'s camera, or without a
    /// view the coarsest. Bodies whose bounds lie outside the view's volume are skipped and counted in
    /// `culled`. `begin()` runs once, before the first body, and not at all
    /// without one.
    template <class Begin, class DrawBody>
    void eachBody(Runtime& runtime, GLint joints, GLint model, const BodyView* view, int& culled,
                  Begin&& begin, DrawBody&& drawBody);

    GLuint program_ = 0, depthProgram_ = 0;
    GLint jointsLocation_ = -1, modelLocation_ = -1, tintLocation_ = -1;
    GLint depthJointsLocation_ = -1, depthModelLocation_ = -1;
    std::map<const anim::SkinnedModel*, GpuModel> models_;
};

} // namespace qs
