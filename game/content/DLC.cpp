#include "content/DLC.h"

#include "content/UnityDLC.h"
#include "menus/LevelSelection.h"

#include "assets/AssetBundle.h"
#include "core/GameObject.h"
#include "core/Log.h"
#include "net/HttpClient.h"
#include "platform/Folders.h"

#include <cmath>

namespace {
void showArrows(bool shown) {
    if (LevelSelection* screen = LevelSelection::instance.get()) {
        if (qs::GameObject* arrow = screen->left.get()) arrow->setActive(shown);
        if (qs::GameObject* arrow = screen->right.get()) arrow->setActive(shown);
    }
}
} // namespace

void DLC::init(std::string dlcname, std::string dlcurl) {
    name_ = std::move(dlcname);
    bundleurl = std::move(dlcurl);
    filepath = UnityDLC::localFile(bundleurl);
    const bool stored = qs::folders::fileExists(filepath);
    // A download in progress keeps its bar where the request has it.
    if (qs::Slider* bar = Progressbar.get(); bar && !downloading_) bar->setValue(stored ? 1.0f : 0.0f);
    // A download in progress keeps its button hidden.
    if (qs::Button* button = Downloadbutton.get()) button->gameObject().setActive(!stored && !downloading_);
    gameObject().setActive(!stored);
    qs::log::info("working");
}

void DLC::Download() {
    if (downloading_ || (!filepath.empty() && qs::folders::fileExists(filepath))) return;
    if (bundleurl.empty()) {
        qs::log::warning("content: a download item without an address");
        return;
    }
    qs::log::info("working 222");
    startCoroutine(coDownload());
}

qs::Coroutine DLC::coDownload() {
    downloading_ = true;
    ++running_;
    struct Running {
        DLC& item;
        ~Running() {
            item.downloading_ = false;
            --running_;
        }
    } running{*this};
    if (qs::Button* button = Downloadbutton.get()) button->gameObject().setActive(false);
    showArrows(false);

    auto request = qs::net::get(bundleurl, {.owner = qs::Ref<qs::Component>(this)});
    while (!request->isDone() && !request->failed()) {
        if (qs::Slider* bar = Progressbar.get()) bar->setValue(request->downloadProgress());
        if (qs::Text* text = nameText.get()) {
            const float value = Progressbar ? Progressbar->value() : request->downloadProgress();
            text->text = percentText(value);
        }
        co_await qs::nextFrame();
    }
    if (request->failed()) {
        qs::log::error("content: download of " + bundleurl + " failed: " + request->error());
        offerAgain();
        co_return;
    }
    // The body counts only once it is a whole bundle whose every entry matches its hash, whose files pass
    // the bundle check and whose asset builds: a stored file hides the item for good.
    std::string body = request->takeText();
    std::string why;
    std::shared_ptr<qs::AssetBundle> trial = qs::AssetBundle::loadFromMemory(body, bundleurl, why);
    if (!trial) {
        qs::log::error("content: download of " + bundleurl + " is not a sound bundle: " + why);
        offerAgain();
        co_return;
    }
    const bool playable = UnityDLC::checkChapter(*trial, why);
    trial->unload(true);
    trial.reset();
    if (!playable) {
        qs::log::error("content: download of " + bundleurl + " is not a chapter this game can load: " + why);
        offerAgain();
        co_return;
    }
    if (!qs::folders::writeFileAtomic(filepath, body)) {
        qs::log::error("content: download of " + bundleurl + " could not be stored in " + filepath);
        offerAgain();
        co_return;
    }
    if (qs::Slider* bar = Progressbar.get()) bar->setValue(1);
    if (qs::Text* text = nameText.get()) text->text = "100%";
    if (UnityDLC* loader = UnityDLC::main.get()) {
        loader->showDlc();
        loader->Init();
    } else {
        qs::log::warning("content: stored " + filepath + ", but no content loader is running to load it");
    }
}

std::string DLC::percentText(float progress) {
    return std::to_string(static_cast<int>(std::floor(progress * 100))) + "%";
}

void DLC::offerAgain() {
    if (qs::Slider* bar = Progressbar.get()) bar->setValue(0);
    if (qs::Text* text = nameText.get()) text->text.clear();
    if (qs::Button* button = Downloadbutton.get()) button->gameObject().setActive(true);
    if (running_ <= 1) showArrows(true); // this download still counts until the routine ends
}

void DLC::describe(qs::TypeBuilder<DLC>& t) {
    t.field("nameText", &DLC::nameText)
        .field("Progressbar", &DLC::Progressbar)
        .field("Downloadbutton", &DLC::Downloadbutton)
        .field("bundleurl", &DLC::bundleurl)
        .field("filepath", &DLC::filepath)
        .operation("Download", &DLC::Download);
}
