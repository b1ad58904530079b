#pragma once
// Draws the 3D scene of a runtime with OpenGL: the sky of the render settings, then every active mesh
// renderer lit by the first directional light, seen from the main camera. Renderers that share a mesh are
// drawn together in one instanced draw call, so the number of draw calls follows the number of distinct
// meshes, not the number of objects.

#include "render/Mat4.h"
#include "render/MeshData.h"

#include <epoxy/gl.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qs {

class Runtime;
class Camera;
class SkinnedRenderer;

/// What one frame of the scene cost.
struct FrameStats {
    int drawCalls = 0;
    int instances = 0;
    std::uint64_t triangles = 0;
};

/// The view the renderer used for the last frame (for the HUD's scope and tests).
struct ViewInfo {
    bool hasCamera = false;
    float fieldOfView = 60;
};

class SceneRenderer {
public:
    SceneRenderer();
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    /// Builds the shaders; needs a current OpenGL context. False with `outError` set if they do not build.
    bool init(std::string& outError);
    /// Where named mesh assets are looked up: `<folder>/<name>.glb` or `<folder>/<name>.gltf`.
    void setMeshFolder(std::string folder) { meshFolder_ = std::move(folder); }
    /// Draws one frame into the current framebuffer of `width` × `height` pixels.
    FrameStats draw(Runtime& runtime, int width, int height);
    const ViewInfo& lastView() const { return view_; }

    /// A mesh name a scene may use: a primitive, or a relative asset name without "..", backslashes or
    /// control characters.
    static bool validMeshName(const std::string& name);

private:
    struct GpuMesh {
        GLuint vao = 0, vertexBuffer = 0, indexBuffer = 0, instanceBuffer = 0;
        GLsizei indexCount = 0;
        std::size_t instanceCapacity = 0;
        bool ok = false;
    };
    struct Instance {
        float model[16];
        float color[4];
    };
    GpuMesh* mesh(const std::string& name);
    GpuMesh upload(const MeshData& data);
    void drawSky(const Mat4& cameraWorld, float fov, float aspect, Vec3 lightDir, Vec3 lightColor);

    std::string meshFolder_;
    GLuint meshProgram_ = 0, skyProgram_ = 0, emptyVao_ = 0;
    std::map<std::string, GpuMesh, std::less<>> meshes_;
    std::map<std::string, std::vector<Instance>, std::less<>> batches_;
    ViewInfo view_;
    // Skinned meshes (SkinnedRenderer.cpp), drawn after the instanced ones.
    std::unique_ptr<SkinnedRenderer> skinned_;
};

} // namespace qs
