/*
 * The loader fetches the content list, and once that is read LoadAssets fills the static bundle
 * and asset-name lists from the stored files while showDlc hands each entry to its download item.
 * A DLC item that has stored a new file calls showDlc and Init again, so two loading runs can
 * overlap; a static run counter makes the older one stop. The remaining functions check a chapter
 * before it is stored, switch navigation to the mesh it carries, and open a scene with a copy of
 * the first chapter in it.
 */
#include "content/UnityDLC.h"

#include "content/ContentList.h"
#include "content/DLC.h"
#include "menus/LevelSelection.h"

#include "assets/BundleCheck.h"
#include "core/GameObject.h"
#include "core/Log.h"
#include "core/Runtime.h"
#include "nav/NavWorld.h"
#include "net/HttpClient.h"
#include "platform/Folders.h"
#include "platform/Settings.h"

#include <algorithm>
#include <filesystem>
#include <set>

std::string UnityDLC::contentFolder() {
    // The persistent folder, as on the phone: the application data folder is the installed, read-only data.
    return qs::folders::persistentDataPath() + "/DLC";
}

void UnityDLC::useChapterNavigation(const qs::AssetBundle& bundle, const std::string& asset,
                                    qs::GameObject& placed) {
    qs::NavWorld* nav = qs::NavWorld::of(placed.runtime());
    if (!nav) return;
    const std::string entry = "nav/" + asset + ".navmesh";
    const auto& files = bundle.data().files;
    auto it = files.find(entry);
    if (it == files.end()) {
        qs::log::warning("mission: the chapter '" + bundle.name() + "' carries no navigation mesh (" + entry +
                         "); agents walk on the mission's own");
        return;
    }
    // The view points straight into the bundle's file data; nothing is copied here.
    const auto* bytes = reinterpret_cast<const unsigned char*>(it->second.data());
    nav->usePlacedMesh({bytes, it->second.size()}, bundle.name() + ":" + entry, placed);
}

// The build comes last because it creates the asset's template in the runtime, which a bundle that
// fails an earlier test never reaches. The caller has to unload the bundle afterwards, as DLC does
// with its trial copy.
bool UnityDLC::checkChapter(qs::AssetBundle& bundle, std::string& outWhy) {
    outWhy = qs::assets::checkBundleFiles(bundle.data());
    if (!outWhy.empty()) return false;
    if (bundle.assetNames().size() != 1) {
        outWhy = "it holds " + std::to_string(bundle.assetNames().size()) +
                 " assets; a chapter bundle holds exactly one";
        return false;
    }
    return bundle.buildAssets(outWhy);
}

// Only the last part of the address counts, so "a/pier.bundle" and "b/pier.bundle" share one local
// file. The fallback serves calls made before any loader has set dlcpath.
std::string UnityDLC::localFile(std::string_view url) {
    return (dlcpath.empty() ? contentFolder() : dlcpath) + "/" + content::fileNameOf(url);
}

// main is set before the list arrives, so other objects may call in early; showDlc and LoadAssets
// test listLoaded_ for that reason.
void UnityDLC::start() {
    main = this;
    dlcpath = contentFolder();
    startCoroutine(readList());
}

qs::Coroutine UnityDLC::readList() {
    const std::string address =
        dlcListurl.empty() ? qs::Settings::global().getString("content-list-url") : dlcListurl;
    auto request = qs::net::get(address, {.owner = qs::Ref<qs::Component>(this)});
    co_await request;
    if (request->failed()) {
        qs::log::error("content: the content list " + address + " failed: " + request->error());
        co_return;
    }
    content::ContentList list = content::parseContentList(request->text());
    if (!list.ok()) {
        // Returning before Init means a rejected list neither unloads the present bundles nor
        // removes a stored file.
        qs::log::error("content: " + address + ": " + list.error + "; no content this time");
        co_return;
    }
    dlcNames = std::move(list.names);
    dlcUrls = std::move(list.urls);
    // This has to be set before the two calls below, since both give up early without it.
    listLoaded_ = true;
    Init();
    showDlc();
}

void UnityDLC::Init() {
    startCoroutine(LoadAssets());
}

qs::Coroutine UnityDLC::LoadAssets() {
    // Each run keeps its own number and compares it after every wait. If run 2 starts while run 1
    // is waiting, run 1 wakes to find loadRun_ at 2 and returns without touching the lists that
    // run 2 is filling.
    const std::uint64_t run = ++loadRun_;
    ++runningLoads_;
    // The destructor lowers the count on every way out, including when the coroutine is destroyed
    // while it waits, so loading() does not stay true after an abandoned run.
    struct Done {
        ~Done() { --runningLoads_; }
    } done;
    if (dlcpath.empty()) dlcpath = contentFolder();
    qs::folders::createFolder(dlcpath);
    for (const auto& bundle : assetbundless)
        if (bundle) bundle->unload(true);
    assetbundless.clear();
    sceneNames.clear();
    // Without a list, the cleanup further down would take every stored file for unwanted, so the
    // run ends here with both lists empty.
    if (!listLoaded_) co_return;

    // Entries without a stored file are skipped, so a bundle's index is not its entry's index:
    // with entries 0 and 2 of three stored, the bundles are numbered 0 and 1.
    for (std::size_t i = 0; i < dlcUrls.size(); ++i) {
        const std::string path = localFile(dlcUrls[i]);
        if (qs::folders::fileExists(path)) {
            // Each stored chapter takes a frame or two: the player sees that they are on their way.
            if (qs::GameObject* notice = preparing.get()) notice->setActive(true);
            auto load = qs::loadFromFileAsync(path);
            co_await load;
            if (run != loadRun_) co_return; // a later run has started from nothing and fills the lists
            if (!load->assetBundle) {
                // A damaged file would block its entry for good: remove it so that the item offers it again.
                qs::log::error("content: " + load->error + "; removed so that it can be downloaded again");
                qs::folders::deleteFile(path);
            } else if (load->assetBundle->assetNames().size() != 1) {
                qs::log::error("content: " + path + " holds " +
                               std::to_string(load->assetBundle->assetNames().size()) +
                               " assets; a chapter bundle holds exactly one");
                load->assetBundle->unload(true);
            } else {
                // The count test above lets exactly one name in per bundle, which keeps index k of
                // both lists on the same chapter.
                assetbundless.push_back(load->assetBundle);
                for (const std::string& name : load->assetBundle->assetNames())
                    sceneNames.push_back(name);
            }
        }
        co_await qs::nextFrame();
        // Another run may have started during this frame too, even if the entry had no file to
        // load.
        if (run != loadRun_) co_return;
    }

    // Files that no address names any more go; ".meta" files stay.
    std::set<std::string> wanted;
    for (const std::string& url : dlcUrls)
        wanted.insert(content::fileNameOf(url));
    for (const std::string& name : qs::folders::listFolder(dlcpath)) {
        const std::filesystem::path file = std::filesystem::path(dlcpath) / name;
        std::error_code ec;
        // The link itself is examined, not its target, so a link to a folder is treated as a file
        // while real folders are left alone.
        if (std::filesystem::is_directory(std::filesystem::symlink_status(file, ec))) continue;
        if (file.extension() == ".meta" || wanted.count(name)) continue;
        qs::log::info("content: removing " + file.string() + ", which no entry of the list names");
        qs::folders::deleteFile(file.string());
    }
    // The items are set up again after the refresh because a damaged file may have been deleted
    // above, and its item must then reappear.
    RefreshSceneList();
    showDlc();
}

void UnityDLC::showDlc() {
    if (!listLoaded_) return;
    LevelSelection* screen = LevelSelection::instance.get();
    if (!screen) {
        qs::log::warning("content: no level-selection screen to show the download items on");
        return;
    }
    for (std::size_t i = 0; i < dlcNames.size(); ++i) {
        // With five entries and three items, entries 0 to 2 are set up, one warning is logged and
        // the loop ends.
        if (i >= screen->dlcPrefab.size()) {
            qs::log::warning("content: the list has " + std::to_string(dlcNames.size()) +
                             " entries but the screen only " + std::to_string(screen->dlcPrefab.size()) +
                             " download items");
            break;
        }
        if (DLC* item = screen->dlcPrefab[i].get()) item->init(dlcNames[i], dlcUrls[i]);
    }
}

void UnityDLC::RefreshSceneList() {
    // The notice belongs to the loader, so it is hidden even when no level-selection screen
    // exists.
    if (qs::GameObject* notice = preparing.get()) notice->setActive(false);
    LevelSelection* screen = LevelSelection::instance.get();
    if (!screen) return;
    // The shorter list sets the limit: four bundles and three level entries show three. Entries
    // past it keep their state, as this function only switches entries on.
    const std::size_t shown = std::min(assetbundless.size(), screen->dlclevels.size());
    for (std::size_t i = 0; i < shown; ++i)
        if (qs::GameObject* entry = screen->dlclevels[i].get()) entry->setActive(true);
    if (qs::GameObject* panel = screen->Loading.get()) panel->setActive(false);
    if (qs::GameObject* arrow = screen->left.get()) arrow->setActive(true);
    if (qs::GameObject* arrow = screen->right.get()) arrow->setActive(true);
}

void UnityDLC::my2() {
    qs::Runtime& rt = gameObject().runtime();
    if (!rt.hasScene("my scene")) {
        qs::log::error("content: there is no scene \"my scene\"");
        return;
    }
    rt.loadScene("my scene");
    // The scene opens even when no chapter is loaded; it then simply gets no environment.
    if (assetbundless.empty() || sceneNames.empty() || !assetbundless.front()) return;
    std::shared_ptr<qs::AssetBundle> bundle = assetbundless.front();
    const std::string asset = std::filesystem::path(sceneNames.front()).stem().string();
    // The scene is replaced at the end of a frame (this one, or the next when the call came between frames);
    // the copy is made once the new scene is there, so that the old scene does not take it away.
    placeOnceLoaded(rt, rt.sceneLoadCount(), bundle, asset, 3);
}

// Each posted call compares the scene count with the one taken before the change and posts itself
// again while they are equal. Starting from 3 gives at most four checks (3, 2, 1, 0), after which
// nothing is placed. It is static and captures no loader, because the loader may go away with the
// old scene; the shared pointer keeps the bundle object alive meanwhile.
void UnityDLC::placeOnceLoaded(qs::Runtime& rt, std::uint64_t loadsBefore,
                               std::shared_ptr<qs::AssetBundle> bundle, std::string asset, int framesLeft) {
    rt.post([&rt, loadsBefore, bundle = std::move(bundle), asset = std::move(asset), framesLeft] {
        if (rt.sceneLoadCount() == loadsBefore) {
            if (framesLeft > 0) placeOnceLoaded(rt, loadsBefore, bundle, asset, framesLeft - 1);
            return;
        }
        if (qs::GameObject* original = bundle->loadAsset(asset)) rt.instantiate(*original)->setActive(true);
    });
}

void UnityDLC::describe(qs::TypeBuilder<UnityDLC>& t) {
    t.field("dlcListurl", &UnityDLC::dlcListurl)
        .field("preparing", &UnityDLC::preparing)
        .field("dlcNames", &UnityDLC::dlcNames)
        .field("dlcUrls", &UnityDLC::dlcUrls)
        .operation("Init", &UnityDLC::Init)
        .operation("showDlc", &UnityDLC::showDlc)
        .operation("RefreshSceneList", &UnityDLC::RefreshSceneList)
        .operation("my2", &UnityDLC::my2);
}
