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

const char* const kSceneLighting = R"(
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
)";

} // namespace qs::gl
