#include "render/SceneRenderer.h"

#include "core/GameObject.h"
#include "core/Log.h"
#include "core/Runtime.h"
#include "graphics/Graphics.h"
#include "render/GlProgram.h"
#include "render/SkinnedRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <filesystem>

namespace qs {

namespace {

// Per vertex: position, normal. Per instance: the model matrix (four columns) and the colour.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 iColumn0;
layout(location = 3) in vec4 iColumn1;
layout(location = 4) in vec4 iColumn2;
layout(location = 5) in vec4 iColumn3;
layout(location = 6) in vec4 iColor;
uniform mat4 uViewProjection;
out vec3 vNormal;
out vec3 vWorld;
out vec4 vColor;
void main() {
    mat4 model = mat4(iColumn0, iColumn1, iColumn2, iColumn3);
    vec4 world = model * vec4(aPosition, 1.0);
    // For model = rotation * scale the normal matrix is rotation * scale^-1 = model * scale^-2.
    mat3 m = mat3(model);
    vec3 scale2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
    vNormal = m * (aNormal / max(scale2, vec3(1e-8)));
    vWorld = world.xyz;
    vColor = iColor;
    gl_Position = uViewProjection * world;
}
)";

const char* kMeshFragment = R"(
in vec3 vNormal;
in vec3 vWorld;
in vec4 vColor;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform float uAmbient;
uniform vec3 uCameraPosition;
uniform float uFogDensity;
out vec4 fragColor;
void main() {
    vec3 n = normalize(vNormal);
    float diffuse = max(dot(n, -uLightDirection), 0.0);
    vec3 ambient = uAmbient * mix(uSkyHorizon, uSkyTop, 0.5 + 0.5 * n.y);
    vec3 color = vColor.rgb * (ambient + diffuse * uLightColor);
    float fog = 1.0 - exp(-length(vWorld - uCameraPosition) * uFogDensity);
    fragColor = vec4(mix(color, uSkyHorizon, clamp(fog, 0.0, 1.0)), 1.0);
}
)";

// One triangle covering the screen; each pixel looks up the sky along its view ray.
const char* kSkyVertex = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 0.999, 1.0);
}
)";

const char* kSkyFragment = R"(
in vec2 vNdc;
uniform vec3 uRight;
uniform vec3 uUp;
uniform vec3 uForward;
uniform vec2 uTan;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
out vec4 fragColor;
void main() {
    vec3 d = normalize(uForward + uRight * vNdc.x * uTan.x + uUp * vNdc.y * uTan.y);
    vec3 sky = d.y >= 0.0 ? mix(uHorizon, uTop, pow(d.y, 0.6)) : uHorizon * mix(1.0, 0.55, min(-d.y * 4.0, 1.0));
    float sun = pow(max(dot(d, -uSunDirection), 0.0), 400.0);
    fragColor = vec4(sky + sun * uSunColor, 1.0);
}
)";

Vec3 rgb(const Color& c) {
    return {c.r, c.g, c.b};
}

void setVec3(GLuint program, const char* name, Vec3 v) {
    glUniform3f(glGetUniformLocation(program, name), v.x, v.y, v.z);
}

} // namespace

SceneRenderer::SceneRenderer() = default;

SceneRenderer::~SceneRenderer() {
    if (!meshProgram_) return; // never initialised: no context to free anything in
    for (auto& [name, m] : meshes_) {
        if (!m.ok) continue;
        glDeleteBuffers(1, &m.vertexBuffer);
        glDeleteBuffers(1, &m.indexBuffer);
        glDeleteBuffers(1, &m.instanceBuffer);
        glDeleteVertexArrays(1, &m.vao);
    }
    glDeleteVertexArrays(1, &emptyVao_);
    glDeleteProgram(meshProgram_);
    glDeleteProgram(skyProgram_);
}

bool SceneRenderer::init(std::string& outError) {
    meshProgram_ = gl::buildProgram(kMeshVertex, kMeshFragment, outError);
    if (!meshProgram_) return false;
    skyProgram_ = gl::buildProgram(kSkyVertex, kSkyFragment, outError);
    if (!skyProgram_) return false;
    glGenVertexArrays(1, &emptyVao_);
    skinned_ = std::make_unique<SkinnedRenderer>();
    return skinned_->init(outError);
}

bool SceneRenderer::validMeshName(const std::string& name) {
    if (name.empty() || name.size() > 200 || name.front() == '/' || name.find("..") != std::string::npos)
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == '\\' || c == ':' || c == 0x7f) return false;
    return true;
}

SceneRenderer::GpuMesh SceneRenderer::upload(const MeshData& data) {
    GpuMesh m;
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, m.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glGenBuffers(1, &m.indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)), data.indices.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &m.instanceBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, m.instanceBuffer);
    for (GLuint i = 0; i < 5; ++i) {
        glEnableVertexAttribArray(2 + i);
        glVertexAttribPointer(2 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(static_cast<std::uintptr_t>(i * 4 * sizeof(float))));
        glVertexAttribDivisor(2 + i, 1);
    }
    glBindVertexArray(0);
    m.indexCount = static_cast<GLsizei>(data.indices.size());
    m.ok = true;
    return m;
}

SceneRenderer::GpuMesh* SceneRenderer::mesh(const std::string& name) {
    auto it = meshes_.find(name);
    if (it != meshes_.end()) return it->second.ok ? &it->second : nullptr;
    // Each name is resolved once; a missing or bad mesh is logged once and then drawn as nothing.
    GpuMesh& slot = meshes_[name];
    MeshData data;
    if (meshes::isPrimitive(name)) {
        data = meshes::primitive(name);
    } else if (!validMeshName(name)) {
        log::error("renderer: mesh name '" + name + "' is not a valid asset name");
    } else {
        std::string err;
        std::string base = (meshFolder_.empty() ? std::string("meshes") : meshFolder_) + "/" + name;
        bool loaded = false;
        for (const char* ext : {"", ".glb", ".gltf"}) {
            std::string path = base + ext;
            std::error_code ec;
            if (!std::filesystem::is_regular_file(path, ec)) continue;
            loaded = loadGltfMesh(path, data, err);
            break;
        }
        if (!loaded)
            log::error("renderer: mesh '" + name + "' not loaded: " + (err.empty() ? "no such file" : err));
    }
    if (!data.empty()) slot = upload(data);
    return slot.ok ? &slot : nullptr;
}

void SceneRenderer::drawSky(const Mat4& cam, float fov, float aspect, Vec3 lightDir, Vec3 lightColor) {
    const SkyMaterial& sky = RenderSettings::skybox();
    glUseProgram(skyProgram_);
    setVec3(skyProgram_, "uRight", cam.transformDirection({1, 0, 0}));
    setVec3(skyProgram_, "uUp", cam.transformDirection({0, 1, 0}));
    setVec3(skyProgram_, "uForward", cam.transformDirection({0, 0, 1}));
    float t = std::tan(fov * kDeg2Rad * 0.5f);
    glUniform2f(glGetUniformLocation(skyProgram_, "uTan"), t * aspect, t);
    setVec3(skyProgram_, "uTop", rgb(sky.top));
    setVec3(skyProgram_, "uHorizon", rgb(sky.horizon));
    setVec3(skyProgram_, "uSunDirection", lightDir);
    setVec3(skyProgram_, "uSunColor", lightColor);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

FrameStats SceneRenderer::draw(Runtime& runtime, int width, int height) {
    FrameStats stats;
    width = std::max(width, 1);
    height = std::max(height, 1);
    float aspect = static_cast<float>(width) / static_cast<float>(height);
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // The main camera: the active, enabled camera of highest depth.
    Camera* camera = nullptr;
    for (Camera* c : runtime.findObjectsOfType<Camera>())
        if (c->enabled() && (!camera || c->depth > camera->depth)) camera = c;
    float fov = camera ? std::clamp(camera->fieldOfView, 1.0f, 179.0f) : 60.0f;
    view_ = {camera != nullptr, fov};
    Mat4 camWorld = camera
                        ? Mat4::trs(camera->transform().position(), camera->transform().rotation(), {1, 1, 1})
                        : Mat4::identity();

    // The sun: the first active directional light.
    Vec3 lightDir{0, -1, 0}, lightColor{0, 0, 0};
    for (Light* l : runtime.findObjectsOfType<Light>()) {
        if (!l->enabled() || l->type != LightType::Directional) continue;
        lightDir = l->transform().forward().normalized();
        lightColor = rgb(l->color) * std::max(l->intensity, 0.0f);
        break;
    }

    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    drawSky(camWorld, fov, aspect, lightDir, lightColor);
    ++stats.drawCalls;
    if (!camera) return stats;

    for (auto& [name, list] : batches_)
        list.clear();
    for (MeshRenderer* r : runtime.findObjectsOfType<MeshRenderer>()) {
        if (!r->enabled()) continue;
        const Transform& t = r->transform();
        Instance inst;
        Mat4 model = Mat4::trs(t.position(), t.rotation(), t.lossyScale());
        std::copy(std::begin(model.m), std::end(model.m), inst.model);
        inst.color[0] = r->color.r;
        inst.color[1] = r->color.g;
        inst.color[2] = r->color.b;
        inst.color[3] = r->color.a;
        auto it = batches_.find(r->mesh);
        if (it == batches_.end()) it = batches_.emplace(r->mesh, std::vector<Instance>{}).first;
        it->second.push_back(inst);
    }

    float nearClip = std::max(camera->nearClip, 0.001f);
    float farClip = std::max(camera->farClip, nearClip * 2);
    Mat4 flipZ;
    flipZ.at(2, 2) = -1; // the engine's eye space looks along +Z, OpenGL's along −Z
    Mat4 viewProjection = Mat4::perspective(fov, aspect, nearClip, farClip) * flipZ * camWorld.rigidInverse();
    const SkyMaterial& sky = RenderSettings::skybox();

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW); // outward cross(b − a, c − a) in a left-handed frame turns clockwise on screen
    glUseProgram(meshProgram_);
    glUniformMatrix4fv(glGetUniformLocation(meshProgram_, "uViewProjection"), 1, GL_FALSE, viewProjection.m);
    setVec3(meshProgram_, "uLightDirection", lightDir);
    setVec3(meshProgram_, "uLightColor", lightColor);
    setVec3(meshProgram_, "uSkyTop", rgb(sky.top));
    setVec3(meshProgram_, "uSkyHorizon", rgb(sky.horizon));
    glUniform1f(glGetUniformLocation(meshProgram_, "uAmbient"), sky.ambient);
    setVec3(meshProgram_, "uCameraPosition", camera->transform().position());
    glUniform1f(glGetUniformLocation(meshProgram_, "uFogDensity"), 0.6f / farClip);

    for (auto& [name, list] : batches_) {
        if (list.empty()) continue;
        GpuMesh* m = mesh(name);
        if (!m) continue;
        glBindVertexArray(m->vao);
        glBindBuffer(GL_ARRAY_BUFFER, m->instanceBuffer);
        std::size_t bytes = list.size() * sizeof(Instance);
        if (list.size() > m->instanceCapacity) {
            m->instanceCapacity = std::max(list.size(), m->instanceCapacity * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m->instanceCapacity * sizeof(Instance)),
                         nullptr, GL_DYNAMIC_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), list.data());
        glDrawElementsInstanced(GL_TRIANGLES, m->indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(list.size()));
        ++stats.drawCalls;
        stats.instances += static_cast<int>(list.size());
        stats.triangles += static_cast<std::uint64_t>(m->indexCount / 3) * list.size();
    }
    // Skinned bodies: the same camera and light, skinned on the GPU.
    skinned_->draw(runtime,
                   {viewProjection, lightDir, lightColor, rgb(sky.top), rgb(sky.horizon), sky.ambient,
                    camera->transform().position(), 0.6f / farClip},
                   stats);
    glBindVertexArray(0);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    return stats;
}

} // namespace qs
