#pragma once
// The content loader. When its scene starts it reads the content list, sets up the level-selection screen's
// download items, loads every chapter bundle already stored in the content folder and keeps the loaded
// bundles and their asset names for the rest of the run (readable after the loader's scene is gone).

#include "assets/AssetBundle.h"
#include "core/Behaviour.h"
#include "core/GameObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class UnityDLC : public qs::Behaviour {
public:
    /// Address of the content list; empty: the `content-list-url` setting.
    std::string dlcListurl;
    /// Entry names and bundle addresses, in list order.
    std::vector<std::string> dlcNames;
    std::vector<std::string> dlcUrls;
    /// Shown while stored chapters are being loaded (after a download the item has gone and the chapter's
    /// level entry is not there yet); hidden with the refresh that shows the entries. Optional.
    qs::Ref<qs::GameObject> preparing;

    /// Path of the content folder (set when a loader's scene starts).
    static inline std::string dlcpath;
    /// The stored content bundles, loaded in content-list order.
    static inline std::vector<std::shared_ptr<qs::AssetBundle>> assetbundless;
    /// The asset names inside those bundles, in the same order; entry k belongs to bundle k.
    static inline std::vector<std::string> sceneNames;
    /// Index, into both lists, of the chapter environment that missions above level 2 use.
    static inline int EnviornmentID = 0;
    /// The loader whose scene started most recently (empty once its scene is gone).
    static inline qs::Ref<UnityDLC> main;

    void start() override;

    /// Starts the bundle-loading routine `LoadAssets`.
    void Init();
    /// Unloads every loaded bundle with its objects, then loads each stored bundle of the list in order,
    /// cleans the content folder and refreshes the screen.
    qs::Coroutine LoadAssets();
    /// Sets up download item i of the level-selection screen for entry i.
    void showDlc();
    /// Shows one content level entry per loaded bundle and the chapter arrows; hides the loading panel.
    void RefreshSceneList();
    /// Opens the scene "my scene" with a copy of the first content environment.
    void my2();

    /// True once the list of this start has been read.
    bool listLoaded() const { return listLoaded_; }
    /// True while a `LoadAssets` run of any loader has not finished.
    static bool loading() { return runningLoads_ > 0; }

    /// The content folder: the persistent data folder followed by "/DLC".
    static std::string contentFolder();
    /// The local file of a bundle address: the content folder, "/", the text after the last "/".
    static std::string localFile(std::string_view url);
    /// True if `bundle` is a chapter this game can play: every file passes the bundle check (as
    /// `quiverstone-bundle verify` runs it), it holds exactly one asset, and that asset builds. False with
    /// `outWhy`. Builds the asset's template in the current runtime.
    static bool checkChapter(qs::AssetBundle& bundle, std::string& outWhy);
    /// A chapter's environment `asset` of `bundle` was placed into the mission as `placed`: the scene's
    /// navigation switches to the mesh the bundle carries for it ("nav/<asset>.navmesh"). Without one, or
    /// with one that is damaged or baked for other geometry, a log line says so and agents keep the
    /// mission's own mesh.
    static void useChapterNavigation(const qs::AssetBundle& bundle, const std::string& asset,
                                     qs::GameObject& placed);

    static void describe(qs::TypeBuilder<UnityDLC>& t);

private:
    /// Places the asset in the scene that replaces the one of `loadsBefore`, waiting up to `framesLeft`
    /// frames for it.
    static void placeOnceLoaded(qs::Runtime& rt, std::uint64_t loadsBefore,
                                std::shared_ptr<qs::AssetBundle> bundle, std::string asset, int framesLeft);
    qs::Coroutine readList();
    bool listLoaded_ = false;
    /// Counts `LoadAssets` runs; a run that sees a later one started stops and leaves the lists to it.
    static inline std::uint64_t loadRun_ = 0;
    static inline int runningLoads_ = 0;
};

void registerContentTypes();
