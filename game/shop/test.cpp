/*
 * Finds the gun template asset on first use and hands out the gun and bullet components on its
 * templates. A found asset is kept in `instance`, so later calls skip the prefab library; a failed
 * lookup is logged and tried again on the next call.
 */
#include "shop/test.h"

#include "shooting/Bullet.h"
#include "shooting/Gun.h"

#include "core/Log.h"
#include "core/Runtime.h"
#include "data/Prefabs.h"

test* test::Instance() {
    if (test* live = instance.get()) return live;
    // The resources are the prefab library; the asset is the prefab named by the path's last part.
    const std::string_view name = resourcePath.substr(resourcePath.rfind('/') + 1);
    // `name` is now "HR_PlayerCars"; a path without a slash would be used whole, since npos + 1
    // wraps to 0.
    qs::data::DataError error;
    qs::GameObject* asset = qs::data::Prefabs::shared().templateFor(qs::Runtime::current(), name, error);
    if (test* found = asset ? asset->getComponent<test>() : nullptr) {
        instance = found;
        return found;
    }
    qs::log::error("the gun templates asset " + std::string(resourcePath) + " cannot be loaded" +
                   (error.expected.empty() ? ": it holds no test" : ": " + error.message()));
    return nullptr;
}

qs::kit::Bullet* test::bulletOf(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= bullet.size()) return nullptr;
    qs::GameObject* tmpl = bullet[static_cast<std::size_t>(index)].get();
    return tmpl ? tmpl->getComponent<qs::kit::Bullet>() : nullptr;
}

// Bounded by `cars`, whose length is independent of `bullet`, so an index may give one and not the
// other.
qs::kit::Gun* test::gunOf(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= cars.size()) return nullptr;
    qs::GameObject* tmpl = cars[static_cast<std::size_t>(index)].Gun.get();
    return tmpl ? tmpl->getComponent<qs::kit::Gun>() : nullptr;
}
