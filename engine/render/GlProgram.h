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

} // namespace qs::gl
