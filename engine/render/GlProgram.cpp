/*
 * Turns two shader bodies into a linked program: the header that fits the current context goes in
 * front of both bodies, they are compiled one after the other, then linked. The first step to fail
 * fills the error text, deletes the GL objects made so far and yields 0, so the caller has nothing
 * to free. A GL context must be current, because the header choice and the GL calls depend on it.
 */
#include "render/GlProgram.h"

namespace qs::gl {

namespace {

GLuint compile(GLenum kind, const std::string& source, std::string& err) {
    GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // A longer log is cut to fit this buffer.
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        err = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

std::string shaderHeader() {
    if (!epoxy_is_desktop_gl())
        return "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp "
               "sampler2DShadow;\n";
    return "#version 330 core\n";
}

GLuint buildProgram(const std::string& vertexBody, const std::string& fragmentBody, std::string& outError) {
    std::string header = shaderHeader();
    GLuint vs = compile(GL_VERTEX_SHADER, header + vertexBody, outError);
    if (!vs) return 0;
    GLuint fs = compile(GL_FRAGMENT_SHADER, header + fragmentBody, outError);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // GL only marks an attached shader for deletion; it goes away with the program, so the paths
    // below need not track the shaders.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        outError = std::string("link: ") + log;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

} // namespace qs::gl
