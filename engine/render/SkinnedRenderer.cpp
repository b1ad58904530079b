/*
 * Draws skinned bodies in two passes, depth into the shadow map and then lit colour, that share
 * one walk over the runtime's renderers. `eachBody` picks the bodies, uploads a model on first
 * use, sets the body's matrices and hands the chosen level of detail to the pass, which issues the
 * draw call and counts it. `init` must succeed before either pass runs. The uploaded models are
 * shared by both passes and stay on the GPU until the destructor, which needs the OpenGL context
 * current.
 */
#include "render/SkinnedRenderer.h"

#include "anim/SkinnedMeshRenderer.h"
#include "core/GameObject.h"
#include "core/Runtime.h"
#include "render/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace qs {

namespace {

// `eachBody` hands a whole vector of matrices to OpenGL as one run of floats, so padding or an
// extra member in `Mat4` would shift each joint after the first.
static_assert(sizeof(Mat4) == 16 * sizeof(float), "joint matrices go to OpenGL as packed floats");

// Per vertex: position, normal, colour, four joints and their weights. Each vertex is moved by the weighted
// sum of its joints' skinning matrices, then by the body's model matrix. The lighting is the scene's.
const char* kSkinVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aJoints;
layout(location = 4) in vec4 aWeights;
uniform mat4 uModel;
uniform mat4 uJoints[48];
uniform vec4 uTint;
out vec3 vNormal;
out vec3 vWorld;
out vec4 vColor;
out vec3 vShadow;
out float vHeight;
void main() {
    mat4 skin = aWeights.x * uJoints[int(aJoints.x)] + aWeights.y * uJoints[int(aJoints.y)]
              + aWeights.z * uJoints[int(aJoints.z)] + aWeights.w * uJoints[int(aJoints.w)];
    mat4 model = uModel * skin;
    vec4 world = model * vec4(aPosition, 1.0);
    vHeight = world.y - uModel[3].y;
    vec3 n = worldNormal(mat3(model), aNormal);
    vNormal = n;
    vWorld = world.xyz;
    vColor = aColor * uTint;
    vShadow = shadowCoords(world.xyz, n, 0.05);
    gl_Position = uViewProjection * world;
}
)";

// The shadow pass: the same skinning, depth only.
const char* kSkinDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 aJoints;
layout(location = 4) in vec4 aWeights;
uniform mat4 uLightViewProjection;
uniform mat4 uModel;
uniform mat4 uJoints[48];
void main() {
    mat4 skin = aWeights.x * uJoints[int(aJoints.x)] + aWeights.y * uJoints[int(aJoints.y)]
              + aWeights.z * uJoints[int(aJoints.z)] + aWeights.w * uJoints[int(aJoints.w)];
    gl_Position = uLightViewProjection * uModel * skin * vec4(aPosition, 1.0);
}
)";

// There is no normal map here, so the same normal serves as both the bent and the surface normal
// in `sunAndSky`. It is normalised again because interpolation between vertices shortens it. The
// tint's alpha has no effect, as `hazed` returns alpha 1.
const char* kSkinFragment = R"(
in vec3 vNormal;
in vec3 vWorld;
in vec4 vColor;
in vec3 vShadow;
in float vHeight;
out vec4 fragColor;
void main() {
    vec3 n = normalize(vNormal);
    vec3 color = vColor.rgb * sunAndSky(n, n, vHeight, softShadow(uShadowMap, vShadow));
    fragColor = hazed(color, length(vWorld - uCameraPosition));
}
)";

// The last argument is a byte offset into the index buffer of the bound vertex array, not a
// pointer: a level starting at index 300 begins at byte 1200. The body's vertex array must
// therefore be bound first.
void drawLevel(const SkinnedRenderer::GpuModel::Level& level) {
    glDrawElements(GL_TRIANGLES, level.count, GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<std::uintptr_t>(level.first) * sizeof(std::uint32_t)));
}

} // namespace

SkinnedRenderer::~SkinnedRenderer() {
    if (!program_) return; // never initialised: no context to free anything in
    for (auto& [key, m] : models_) {
        glDeleteBuffers(1, &m.vertexBuffer);
        glDeleteBuffers(1, &m.indexBuffer);
        glDeleteVertexArrays(1, &m.vao);
    }
    // If only the depth program failed to build, its name is still 0, which OpenGL ignores on
    // deletion.
    glDeleteProgram(program_);
    glDeleteProgram(depthProgram_);
}

bool SkinnedRenderer::init(std::string& outError) {
    program_ = gl::buildLitProgram(kSkinVertex, kSkinFragment, outError);
    if (!program_) return false;
    // Locations set for each body are looked up once here; the lighting's are looked up by name,
    // as they are set once per pass.
    jointsLocation_ = glGetUniformLocation(program_, "uJoints");
    modelLocation_ = glGetUniformLocation(program_, "uModel");
    tintLocation_ = glGetUniformLocation(program_, "uTint");
    depthProgram_ = gl::buildDepthProgram(kSkinDepthVertex, outError);
    if (!depthProgram_) return false;
    depthJointsLocation_ = glGetUniformLocation(depthProgram_, "uJoints");
    depthModelLocation_ = glGetUniformLocation(depthProgram_, "uModel");
    return true;
}

// Finds the model's buffers by its address, or creates them. The entry holds a share of the model,
// so the address cannot be reused by another one while the entry exists. Later changes to a
// model's vertices or indices are not picked up, as a known address returns at once. The returned
// reference stays valid when more models are added, because a `std::map` does not move its
// elements.
SkinnedRenderer::GpuModel& SkinnedRenderer::upload(const std::shared_ptr<const anim::SkinnedModel>& model) {
    auto it = models_.find(model.get());
    if (it != models_.end()) return it->second;
    GpuModel& m = models_[model.get()];
    m.model = model;
    glGenVertexArrays(1, &m.vao);
    // Bound before the buffers are set up, because the vertex array records the attribute layout
    // and the index buffer.
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, m.vertexBuffer);
    using V = anim::SkinVertex;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(model->vertices.size() * sizeof(V)),
                 model->vertices.data(), GL_STATIC_DRAW);
    // Without normalising, joint number 7 reaches the shader as 7.0, which it turns back into an
    // array index; normalised it would arrive as 7 / 65535.
    auto attribute = [](GLuint index, GLint size, GLenum type, std::size_t offset) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, size, type, GL_FALSE, sizeof(V),
                              reinterpret_cast<void*>(static_cast<std::uintptr_t>(offset)));
    };
    attribute(0, 3, GL_FLOAT, offsetof(V, position));
    attribute(1, 3, GL_FLOAT, offsetof(V, normal));
    attribute(2, 4, GL_FLOAT, offsetof(V, color));
    attribute(3, 4, GL_UNSIGNED_SHORT, offsetof(V, joints)); // joint numbers, read as floats
    attribute(4, 4, GL_FLOAT, offsetof(V, weights));
    // Every level's triangles in one buffer, each level a range of it, in the model's order of levels.
    std::vector<std::uint32_t> all;
    // Level 0 is the full detail, so there is one level more than `lods` has entries. With 900
    // full indices and one coarser level of 300, the ranges are (0, 900) and (900, 300).
    for (std::size_t level = 0; level <= model->lods.size(); ++level) {
        const std::vector<std::uint32_t>& indices = model->levelIndices(level);
        m.levels.push_back({static_cast<GLsizei>(all.size()), static_cast<GLsizei>(indices.size())});
        all.insert(all.end(), indices.begin(), indices.end());
    }
    glGenBuffers(1, &m.indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(all.size() * sizeof(std::uint32_t)),
                 all.data(), GL_STATIC_DRAW);
    // Unbound only after the index buffer is filled, so that the vertex array keeps it and later
    // buffer binds cannot alter it.
    glBindVertexArray(0);
    return m;
}

// The uniforms go to whichever program is in use, so `begin` must select the one that `joints` and
// `model` were looked up in. It runs only once a body has passed the tests, so a scene without
// bodies changes no program.
template <class Begin, class DrawBody>
void SkinnedRenderer::eachBody(Runtime& runtime, GLint joints, GLint model, const BodyView* view, int& culled,
                               Begin&& begin, DrawBody&& drawBody) {
    bool first = true;
    for (SkinnedMeshRenderer* r : runtime.findObjectsOfType<SkinnedMeshRenderer>()) {
        if (!r->enabled()) continue;
        std::shared_ptr<const anim::SkinnedModel> shared = r->sharedModel();
        // The shaders hold a fixed array of 48 joint matrices, so `kMaxJoints` must not exceed
        // that; a model over the limit is left out whole.
        if (!shared || shared->indices.empty() || shared->joints.size() > anim::kMaxJoints) continue;
        const Transform& t = r->transform();
        const Vec3 scale = t.lossyScale();
        // The bounding sphere is centred on the body's position, with the model's reach times its
        // largest scale. Absolute values keep mirrored bodies right: reach 1.2 with scale (1, -2,
        // 1) gives a radius of 2.4.
        if (view && view->volume &&
            !view->volume->touches(t.position(),
                                   shared->reach *
                                       std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)}))) {
            ++culled;
            continue;
        }
        if (first) {
            first = false;
            begin();
        }
        GpuModel& gpu = upload(shared);
        Mat4 world = Mat4::trs(t.position(), t.rotation(), scale);
        const std::vector<Mat4>& skin = r->skinMatrices();
        glUniformMatrix4fv(model, 1, GL_FALSE, world.m);
        glUniformMatrix4fv(joints, static_cast<GLsizei>(skin.size()), GL_FALSE, skin.data()->m);
        // Bound after `upload`, which leaves no vertex array bound when it has just added a model.
        glBindVertexArray(gpu.vao);
        // With a `detailScale` of 0.5, as when zoomed in, a body 40 away gets the level meant for
        // 20. Without a view, `lods.size()` is the last level uploaded, which is the full detail
        // if the model has no coarser ones.
        const std::size_t level =
            view ? shared->levelAt(distance(t.position(), view->camera) * view->detailScale)
                 : shared->lods.size();
        drawBody(*r, gpu.levels[level]);
    }
}

// The shadow map in `l` must already be drawn, since the fragment shader reads it. Culled bodies
// are counted in this pass alone.
void SkinnedRenderer::draw(Runtime& runtime, const SceneLighting& l, const BodyView& view,
                           FrameStats& stats) {
    auto begin = [&] {
        glUseProgram(program_);
        gl::setSceneLighting(program_, l);
    };
    eachBody(runtime, jointsLocation_, modelLocation_, &view, stats.culled, begin,
             [&](SkinnedMeshRenderer& r, const GpuModel::Level& level) {
                 glUniform4f(tintLocation_, r.color.r, r.color.g, r.color.b, r.color.a);
                 drawLevel(level);
                 ++stats.drawCalls;
                 ++stats.instances;
                 stats.triangles += static_cast<std::uint64_t>(level.count / 3);
             });
}

// Counts each call both in the frame's total and as a shadow call, but adds no instances or
// triangles, so those figures cover only what is drawn in the view.
void SkinnedRenderer::drawShadows(Runtime& runtime, const Mat4& lightViewProjection, FrameStats& stats) {
    auto begin = [&] {
        glUseProgram(depthProgram_);
        glUniformMatrix4fv(glGetUniformLocation(depthProgram_, "uLightViewProjection"), 1, GL_FALSE,
                           lightViewProjection.m);
    };
    int unseen = 0; // a body out of view still casts its shadow into it
    // The null view turns off culling as well as choosing the coarsest level, so `unseen` stays 0
    // and only fills the parameter.
    eachBody(runtime, depthJointsLocation_, depthModelLocation_, nullptr, unseen, begin,
             [&](SkinnedMeshRenderer&, const GpuModel::Level& level) {
                 drawLevel(level);
                 ++stats.drawCalls;
                 ++stats.shadowDrawCalls;
             });
}

} // namespace qs
