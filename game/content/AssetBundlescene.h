#pragma once
// The bundle scene screen: downloads the bundles of a fixed list of addresses once per run and offers one
// button per scene they hold; a tap opens that scene. Also the two small helpers of the content download:
// `showdlc` sets the download items up again when its scene starts, `buttonpress` triggers one item.

#include "assets/AssetBundle.h"
#include "core/Behaviour.h"
#include "core/GameObject.h"
#include "ui/Button.h"
#include "ui/Text.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class AssetBundlescene : public qs::Behaviour {
public:
    /// Bundle addresses, downloaded in this order: whole addresses, or paths on the content server (the
    /// server of the `content-list-url` setting), such as "dlc/showcase.bundle".
    std::vector<std::string> url;
    /// Parent of the scene buttons.
    qs::Ref<qs::Transform> rootcontainer;
    /// The scene button that is copied once per scene, and the label on it.
    qs::Ref<qs::Button> button;
    qs::Ref<qs::Text> labeltext;
    /// What the screen is doing, for the player: the download running, or that it failed (optional).
    qs::Ref<qs::Text> statusText;

    /// Bundles downloaded by this screen, kept for the whole run.
    static inline std::vector<std::shared_ptr<qs::AssetBundle>> assetbundle;
    /// Paths of the scenes inside them, bundle by bundle in download order.
    static inline std::vector<std::string> sceneNames;

    void start() override;
    /// Loads the scene of that name or path: the click action of every scene button.
    void Loadassetbundlessene(std::string sceneName);
    /// The name a player reads for a scene path: "scenes/HarbourAtDusk.json" reads "Harbour at dusk".
    static std::string readableName(std::string_view path);

    static void describe(qs::TypeBuilder<AssetBundlescene>& t);

private:
    qs::Coroutine fetch();
    void say(std::string text);
};

class showdlc : public qs::Behaviour {
public:
    void start() override;
    static void describe(qs::TypeBuilder<showdlc>&) {}
};

class buttonpress : public qs::Behaviour {
public:
    /// The object that carries the download item.
    qs::Ref<qs::GameObject> dlc;
    void update() override { downloadingstart(); }
    /// Triggers the item's download (ignored while it runs or once its bundle is stored).
    void downloadingstart();
    static void describe(qs::TypeBuilder<buttonpress>& t);
};
