#pragma once
// What the scene's shaders share, written once: the frame's light (`SceneLighting`) and the GLSL that lights
// a surface with it (the sun through the shadow map, the sky's hemisphere, the haze), the vertex helpers that
// turn a normal into the world and find a point in the shadow map, and the depth-only shadow pass. The
// instanced meshes and the skinned bodies differ only in how a vertex reaches the world.

#include "mesh/Mat4.h"

#include <epoxy/gl.h>

#include <array>
#include <string>

namespace qs {

/// The six planes of a view-projection's clip volume (a·x + b·y + c·z + d >= 0 inside), for culling.
struct ViewVolume {
    std::array<std::array<float, 4>, 6> planes{};
    explicit ViewVolume(const Mat4& viewProjection);
    /// Whether the sphere reaches into the volume.
    bool touches(Vec3 center, float radius) const;
};

/// The camera and light of the frame, as the scene renderer set them up.
struct SceneLighting {
    Mat4 viewProjection;
    Vec3 lightDirection{0, -1, 0};
    Vec3 lightColor;
    Vec3 skyTop, skyHorizon;
    float ambient = 0.4f;
    Vec3 cameraPosition;
    float fogDensity = 0;
    /// The shadow map (a depth texture with comparison) and the light's view-projection it was drawn with.
    Mat4 lightViewProjection;
    GLuint shadowMap = 0;
    /// Brightness gain of the whole picture (the scope's at night).
    float gain = 1;
};

namespace gl {

/// Builds a lit program: before the vertex body go `uViewProjection`, `uLightViewProjection`,
/// `worldNormal(linear part of the model, normal)` and `shadowCoords(world, normal, lift)`; before the
/// fragment body the lighting's uniforms, `softShadow(map, coords)`, `skyAmbient(n, top, horizon, strength)`,
/// `occlusion(height, n)`, `sunAndSky(n, surface, height, shadow)` (the light a point gets, to multiply its
/// colour by) and `hazed(color, distance)` (the fragment's final colour, with haze and gain). The shadow map
/// is read from texture unit 1. 0 with `outError` set on failure.
GLuint buildLitProgram(const char* vertexBody, const char* fragmentBody, std::string& outError);
/// Builds a program of the shadow pass: the vertex body (which writes `gl_Position` in the light's clip
/// space) with the one depth-only fragment shader.
GLuint buildDepthProgram(const char* vertexBody, std::string& outError);
/// Sets a lit program's camera, light, sky, haze and gain, and binds the shadow map to texture unit 1
/// (texture unit 0 is active again afterwards). The program must be in use.
void setSceneLighting(GLuint program, const SceneLighting& lighting);
/// Shared by the passes that run with no vertex data: one triangle covering the screen at the far depth,
/// passing on its normalised device coordinates as `vNdc`.
extern const char* const kScreenTriangleVertex;

} // namespace gl
} // namespace qs
