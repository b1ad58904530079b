#pragma once
// The content loader's lists of loaded chapter bundles. Readable for the whole run, also after the loader's
// scene is gone.

#include "assets/AssetBundle.h"

#include <memory>
#include <string>
#include <vector>

class UnityDLC {
public:
    /// The stored content bundles, loaded in content-list order.
    static inline std::vector<std::shared_ptr<qs::AssetBundle>> assetbundless;
    /// The asset names inside those bundles, in the same order; entry k belongs to bundle k.
    static inline std::vector<std::string> sceneNames;
    /// Index, into both lists, of the chapter environment that missions above level 2 use.
    static inline int EnviornmentID = 0;
};
