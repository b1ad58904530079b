/*
 * Supplies the frustum test used for culling and the shader building blocks that lit programs have
 * in common. The GLSL helpers are kept as text and placed in front of each caller's vertex and
 * fragment bodies, so a body can call them without declaring them. A lit program is built once,
 * then given its camera, light and sky through `setSceneLighting` while it is in use. The two
 * halves agree on texture unit 1 for the shadow map: the build points the sampler there and the
 * setter binds the texture there.
 */
#include "render/SceneShading.h"

#include "render/GlProgram.h"

#include <cmath>

namespace qs {

// A point is inside when -w <= x, y, z <= w in clip space, so each plane is the matrix's fourth
// row plus or minus one of the first three. For example, i = 0 gives w + x >= 0 and i = 1 gives w
// - x >= 0.
ViewVolume::ViewVolume(const Mat4& vp) {
    for (int i = 0; i < 6; ++i) {
        const int row = i / 2;
        const float sign = (i % 2) ? -1.0f : 1.0f;
        auto& p = planes[static_cast<std::size_t>(i)];
        for (int c = 0; c < 4; ++c)
            p[static_cast<std::size_t>(c)] = vp.at(3, c) + sign * vp.at(row, c);
        // Scaling to a unit normal turns the plane's value into a distance in world units, which
        // `touches` needs to compare it with a radius. A zero normal is left alone, to avoid
        // dividing by zero.
        const float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        if (len > 0)
            for (float& v : p)
                v /= len;
    }
}

// Rejects a sphere only when it lies wholly behind one plane: at distance -3 a radius of 2 is out,
// a radius of 4 stays. A sphere near a corner can pass while outside the volume, which costs a
// draw but never drops a visible object.
bool ViewVolume::touches(Vec3 c, float r) const {
    for (const auto& p : planes)
        if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] < -r) return false;
    return true;
}

} // namespace qs

namespace qs::gl {

namespace {

// `shadowCoords` maps -1..1 to 0..1 without dividing by w, so the light's projection must keep w
// at 1, as an orthographic one does.
const char* const kSceneVertex = R"(
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
// For model = rotation * scale the normal matrix is rotation * scale^-1 = model * scale^-2.
vec3 worldNormal(mat3 m, vec3 normal) {
    vec3 scale2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
    return normalize(m * (normal / max(scale2, vec3(1e-8))));
}
// Looked up a little off the surface, so that a face does not shadow itself.
vec3 shadowCoords(vec3 world, vec3 n, float lift) {
    vec4 s = uLightViewProjection * vec4(world + n * lift, 1.0);
    return s.xyz * 0.5 + 0.5;
}
)";

// Points outside the shadow map count as lit. The small amount taken off the depth keeps a surface
// from shadowing itself. In `occlusion` a vertical face gets 0.5 of the sky's light at its foot,
// 0.75 at height 0.9 and all of it from 1.8 up. `hazed` applies the gain after the haze, so both
// brighten together.
const char* const kSceneLighting = R"(
uniform sampler2DShadow uShadowMap;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform float uAmbient;
uniform vec3 uCameraPosition;
uniform float uFogDensity;
uniform float uGain;
float softShadow(sampler2DShadow map, vec3 s) {
    if (any(lessThanEqual(s, vec3(0.0))) || any(greaterThanEqual(s, vec3(1.0)))) return 1.0;
    vec2 texel = 1.0 / vec2(textureSize(map, 0));
    // Four lookups on a rotated grid, each itself a 2 x 2 filtered comparison: the edge of a shadow fades
    // over about four texels (half a metre) instead of one, without the rows of a regular grid.
    float z = s.z - 0.0004;
    float sum = texture(map, vec3(s.xy + vec2(-0.7, -1.6) * texel, z));
    sum += texture(map, vec3(s.xy + vec2(1.6, -0.7) * texel, z));
    sum += texture(map, vec3(s.xy + vec2(0.7, 1.6) * texel, z));
    sum += texture(map, vec3(s.xy + vec2(-1.6, 0.7) * texel, z));
    return sum * 0.25;
}
vec3 skyAmbient(vec3 n, vec3 top, vec3 horizon, float strength) {
    // From above the sky's top, from the side its horizon, from below the light the ground sends back.
    vec3 ground = horizon * 0.55;
    vec3 c = n.y >= 0.0 ? mix(horizon, top, n.y) : mix(horizon, ground, -n.y);
    return strength * c;
}
float occlusion(float height, vec3 n) {
    // The foot of a wall or a body sees less of the sky: the ground and the object itself hide half of it.
    // Faces turned up (the ground itself, roofs) are open to the sky whatever their height.
    float foot = mix(0.5, 1.0, smoothstep(0.0, 1.8, height));
    return mix(foot, 1.0, clamp(n.y, 0.0, 1.0));
}
// The light at a point of normal n (bent by a normal map) on a surface of normal `surface`, `height` above
// its object's foot, getting `shadow` of the sun: the sky's around it and the sun's.
vec3 sunAndSky(vec3 n, vec3 surface, float height, float shadow) {
    float diffuse = max(dot(n, -uLightDirection), 0.0) * shadow;
    vec3 ambient = skyAmbient(n, uSkyTop, uSkyHorizon, uAmbient) * occlusion(height, surface);
    return ambient + diffuse * uLightColor;
}
// A colour seen from `distance` metres away through the sky's haze, with the picture's gain.
vec4 hazed(vec3 color, float distance) {
    float fog = 1.0 - exp(-distance * uFogDensity);
    return vec4(mix(color, uSkyHorizon, clamp(fog, 0.0, 1.0)) * uGain, 1.0);
}
)";

const char* const kDepthFragment = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// Writes to the program in use, which must be `program`. A uniform the linker dropped as unused
// has location -1, which OpenGL ignores, so a shader need not use every value.
void setVec3(GLuint program, const char* name, Vec3 v) {
    glUniform3f(glGetUniformLocation(program, name), v.x, v.y, v.z);
}

} // namespace

GLuint buildLitProgram(const char* vertexBody, const char* fragmentBody, std::string& outError) {
    GLuint program = buildProgram(std::string(kSceneVertex) + vertexBody,
                                  std::string(kSceneLighting) + fragmentBody, outError);
    if (!program) return 0;
    glUseProgram(program);
    // The sampler's unit is stored in the program, so setting it once here is enough; it does
    // leave the new program in use.
    glUniform1i(glGetUniformLocation(program, "uShadowMap"), 1);
    return program;
}

GLuint buildDepthProgram(const char* vertexBody, std::string& outError) {
    return buildProgram(vertexBody, kDepthFragment, outError);
}

void setSceneLighting(GLuint program, const SceneLighting& l) {
    glUniformMatrix4fv(glGetUniformLocation(program, "uViewProjection"), 1, GL_FALSE, l.viewProjection.m);
    glUniformMatrix4fv(glGetUniformLocation(program, "uLightViewProjection"), 1, GL_FALSE,
                       l.lightViewProjection.m);
    setVec3(program, "uLightDirection", l.lightDirection);
    setVec3(program, "uLightColor", l.lightColor);
    setVec3(program, "uSkyTop", l.skyTop);
    setVec3(program, "uSkyHorizon", l.skyHorizon);
    glUniform1f(glGetUniformLocation(program, "uAmbient"), l.ambient);
    setVec3(program, "uCameraPosition", l.cameraPosition);
    glUniform1f(glGetUniformLocation(program, "uFogDensity"), l.fogDensity);
    glUniform1f(glGetUniformLocation(program, "uGain"), l.gain);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, l.shadowMap);
    glActiveTexture(GL_TEXTURE0);
}

// Drawn with three vertices, whose numbers 0, 1 and 2 give the corners (-1, -1), (3, -1) and (-1,
// 3), a triangle that contains the whole screen. Depth 0.999 stays just inside the far plane, so
// it is not clipped.
const char* const kScreenTriangleVertex = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 0.999, 1.0);
}
)";

} // namespace qs::gl
