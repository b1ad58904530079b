#pragma once
// Draws the 3D scene of a runtime with OpenGL: the sky of the render settings, a shadow map from the first
// directional light, then every active mesh renderer in view, textured and lit by that light, the sky's
// ambient and its haze (SceneShading.h), and last the short-lived effects (EffectRenderer.h). Renderers
// that share a mesh are drawn together in one instanced draw call per material of the mesh, so the number of
// draw calls follows the number of distinct meshes, not the number of objects; objects outside the view are
// culled on the CPU before anything is sent.

#include "mesh/Mat4.h"
#include "mesh/MeshData.h"
#include "render/PictureTarget.h"

#include <epoxy/gl.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qs {

class Runtime;
class Camera;
class SkinnedRenderer;
class EffectRenderer;
class Scatter;

/// What one frame of the scene cost.
struct FrameStats {
    /// Every draw call of the frame: sky, shadow pass, meshes, effects.
    int drawCalls = 0;
    /// Of those, the shadow pass.
    int shadowDrawCalls = 0;
    /// Objects drawn in the view, and objects left out because they were outside it.
    int instances = 0;
    int culled = 0;
    int particles = 0;
    std::uint64_t triangles = 0;
};

/// The view the renderer used for the last frame (for the HUD's scope and tests).
struct ViewInfo {
    bool hasCamera = false;
    float fieldOfView = 60;
    /// World to clip space, as the frame was drawn.
    Mat4 viewProjection{};
};

class SceneRenderer {
public:
    SceneRenderer();
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    /// Builds the shaders and the shadow map; needs a current OpenGL context. False with `outError` set if
    /// they do not build.
    bool init(std::string& outError);
    /// Where named mesh assets are looked up: `<folder>/<name>.glb` or `<folder>/<name>.gltf`.
    void setMeshFolder(std::string folder) { meshFolder_ = std::move(folder); }
    /// Below this field of view the camera looks through a scope: the picture takes the sky's scope gain.
    void setScopeFieldOfView(float degrees) { scopeFieldOfView_ = degrees; }
    /// The anti-aliasing wanted (by default `Msaa`); `antiAliasing()` tells the one in use after a frame.
    void setAntiAliasing(AntiAliasing mode) { wantedAntiAliasing_ = mode; }
    AntiAliasing antiAliasing() const { return target_ ? target_->mode() : AntiAliasing::Off; }
    /// What shows where nothing is drawn below the horizon (by default the sky's horizon, darkened as the
    /// sky is under it). A scene's ground and horizon should leave none of it in view.
    void setClearColor(std::optional<Color> color) { clearColor_ = color; }
    /// Draws one frame into the window's framebuffer of `width` × `height` pixels.
    FrameStats draw(Runtime& runtime, int width, int height);
    const ViewInfo& lastView() const { return view_; }

    /// A mesh name a scene may use: a primitive, or a relative asset name without "..", backslashes or
    /// control characters.
    static bool validMeshName(const std::string& name);
    /// The texture of a picture file (PNG or JPEG), decoded once however often it is asked for; 0 for one
    /// that cannot be read (logged once). Needs the context `init` ran in.
    GLuint picture(const std::string& path);

private:
    struct GpuPart {
        GLsizei firstIndex = 0, indexCount = 0;
        GLuint texture = 0;
        /// 0 when the part has no normal map.
        GLuint normalTexture = 0;
        float color[4] = {1, 1, 1, 1};
        float emissive[3] = {0, 0, 0};
        float gloss = 0;
    };
    struct GpuMesh {
        GLuint vao = 0, vertexBuffer = 0, indexBuffer = 0, instanceBuffer = 0;
        GLsizei indexCount = 0;
        std::size_t instanceCapacity = 0;
        std::vector<GpuPart> parts;
        Vec3 center;
        float radius = 0;
        bool ok = false;
    };
    struct Instance {
        float model[16];
        float color[4];
    };
    struct Batch {
        std::vector<Instance> visible;
        std::vector<Instance> casters;
    };
    // An object found in the view or in the shadow map's box, before the casters are chosen.
    struct Candidate {
        Instance instance;
        const std::string* mesh;
        Vec3 lightCenter;
        float radius;
        bool inView, inShadowBox;
    };
    // A `Scatter`'s copies, placed once and kept in cells of the ground, culled cell by cell.
    struct ScatterCell {
        Vec3 center;
        float radius = 0;
        std::vector<Instance> instances;
    };
    struct ScatterSet {
        std::uint64_t revision = 0;
        std::string mesh;
        float drawDistance = 0;
        bool castShadows = false;
        bool seen = false;
        std::vector<ScatterCell> cells;
    };
    /// Places a scatter's copies into cells (again when its revision changed).
    void placeScatter(const Scatter& scatter, ScatterSet& set);
    GpuMesh* mesh(const std::string& name);
    GpuMesh upload(const MeshData& data, const std::string& path);
    GLuint texture(const std::string& path);
    /// The texture of a picture that loaded content lends, by name: one texture per name, filled from the
    /// content's bytes (white while none lends it), and filled again when other content lends that name.
    GLuint lentTexture(const std::string& name);
    /// After content was loaded or unloaded: refills each lent texture whose picture changed. A picture whose
    /// content was unloaded stays as it was, like its meshes, for the copies still drawn.
    void refreshLentTextures();
    void drawSky(const Mat4& cameraWorld, float fov, float aspect, Vec3 lightDir, Vec3 lightColor,
                 float gain);
    void bindInstances(GpuMesh& m, std::size_t firstInstance);

    std::string meshFolder_;
    float scopeFieldOfView_ = 35;
    AntiAliasing wantedAntiAliasing_ = AntiAliasing::Msaa;
    std::optional<Color> clearColor_;
    GLuint meshProgram_ = 0, depthProgram_ = 0, skyProgram_ = 0, emptyVao_ = 0;
    GLuint shadowFbo_ = 0, shadowMap_ = 0, whiteTexture_ = 0;
    std::map<std::string, GpuMesh, std::less<>> meshes_;
    std::map<std::string, GLuint, std::less<>> textures_;
    struct LentTexture {
        GLuint id = 0;
        std::uint64_t hash = 0; ///< of the bytes it was filled from; 0: not filled
    };
    std::map<std::string, LentTexture, std::less<>> lentTextures_;
    std::uint64_t lentGeneration_ = 0;
    std::map<std::string, Batch, std::less<>> batches_;
    std::map<const Scatter*, ScatterSet> scatters_;
    std::vector<Candidate> candidates_;
    ViewInfo view_;
    // The picture drawn into (PictureTarget.cpp), the skinned meshes (SkinnedRenderer.cpp), drawn after the
    // instanced ones, and the effects (EffectRenderer.cpp), drawn last.
    std::unique_ptr<PictureTarget> target_;
    std::unique_ptr<SkinnedRenderer> skinned_;
    std::unique_ptr<EffectRenderer> effects_;
};

} // namespace qs
