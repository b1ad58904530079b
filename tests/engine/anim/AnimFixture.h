#pragma once
// A runtime whose application data folder is a temporary one, for controller files and models made by the
// test; frames of 1/60 s.

#include "anim/AnimAssets.h"
#include "core/Runtime.h"
#include "platform/Folders.h"
#include "support/TempFolder.h"

#include <string>

namespace qs::test {

struct AnimFixture {
    TempFolder folder;
    std::string previousData = folders::applicationDataPath();
    Runtime rt;

    AnimFixture() {
        anim::registerTypes();
        anim::clearAssets();
        folders::setApplicationDataPath(folder.path());
    }
    ~AnimFixture() {
        anim::clearAssets();
        folders::setApplicationDataPath(previousData);
    }
    void writeController(const std::string& name, const std::string& json) {
        folder.write("animation/" + name + ".json", json);
    }
    void frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i)
            rt.step(dt);
    }
};

} // namespace qs::test
