#pragma once
// Shader programs. Sources are written once for OpenGL 3.3 core and OpenGL ES 3.0: the header line
// (version, precision) is chosen for the context at hand, and the bodies use only what both offer.

#include <epoxy/gl.h>

#include <string>

namespace qs::gl {

/// "#version 330 core" on desktop OpenGL, "#version 300 es" with precision lines on OpenGL ES.
std::string shaderHeader();
/// Compiles and links a program from vertex and fragment bodies; 0 with `outError` set on failure.
GLuint buildProgram(const std::string& vertexBody, const std::string& fragmentBody, std::string& outError);

/// GLSL that the scene's lit fragment shaders share (put before their bodies): `softShadow(map, coords)`,
/// the share of the sun a point gets through the shadow map with soft edges; `skyAmbient(n, top, horizon,
/// strength)`, the light of the sky's hemisphere with the ground's bounce from below; `occlusion(height, n)`,
/// the cheap occlusion of a surface near its object's foot, where it meets the ground.
extern const char* const kSceneLighting;

} // namespace qs::gl
