// libFuzzer target: any bytes given to the skinned model reader as a .glb or .gltf file must be refused or
// read cleanly, never crash or read outside a buffer. Built and run by scripts/fuzz.sh skinned-model.

#include "anim/Skeleton.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = [] {
        char dir[] = "/tmp/qs-fuzz-anim-XXXXXX";
        if (!mkdtemp(dir)) std::abort();
        return std::string(dir) + "/model.glb";
    }();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    qs::anim::SkinnedModel model;
    std::string err;
    if (qs::anim::loadSkinnedModel(path, model, err)) {
        // Whatever was read must hold together: parents first, joints and indices in range.
        for (std::size_t i = 0; i < model.joints.size(); ++i)
            if (model.joints[i].parent >= static_cast<int>(i)) std::abort();
        for (std::uint32_t i : model.indices)
            if (i >= model.vertices.size()) std::abort();
        for (const auto& v : model.vertices)
            for (std::uint16_t j : v.joints)
                if (j >= model.joints.size()) std::abort();
        std::vector<qs::anim::JointPose> pose = model.restPose();
        for (const auto& clip : model.clips)
            qs::anim::sampleClip(clip, clip.length * 0.5f, pose);
    }
    return 0;
}
