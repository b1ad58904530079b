#include "content/DLC.h"

#include "content/UnityDLC.h"

#include "assets/AssetBundle.h"
#include "core/GameObject.h"
#include "core/Log.h"
#include "net/HttpClient.h"
#include "platform/Folders.h"

#include <cmath>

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
    // The request belongs to the item, not to its routine: the player may page to another chapter (which
    // hides this item and ends its routine) and back while the download runs on.
    request_ = qs::net::get(bundleurl, {.owner = qs::Ref<qs::Component>(this)});
    downloading_ = true;
    ++running_;
    if (qs::Button* button = Downloadbutton.get()) button->gameObject().setActive(false);
    showProgress();
    startCoroutine(coDownload());
}

void DLC::onEnable() {
    // Back on the page shown: follow the running download again.
    if (downloading_ && request_) {
        showProgress();
        startCoroutine(coDownload());
    }
}

void DLC::onDestroy() {
    if (downloading_) --running_;
    downloading_ = false;
    request_.reset();
}

void DLC::showProgress() {
    const float progress = request_ ? request_->downloadProgress() : 0.0f;
    if (qs::Slider* bar = Progressbar.get()) bar->setValue(progress);
    if (qs::Text* text = nameText.get()) text->text = percentText(progress);
}

qs::Coroutine DLC::coDownload() {
    const std::shared_ptr<qs::net::Request> request = request_;
    if (!request) co_return;
    while (!request->isDone() && !request->failed()) {
        showProgress();
        co_await qs::nextFrame();
    }
    if (request_ != request) co_return; // a routine of an earlier showing finished it meanwhile
    // Done either way: the item no longer downloads, whatever comes of the body.
    request_.reset();
    downloading_ = false;
    --running_;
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
    // The player sees that the download did not work (the log says why); the button offers it again.
    if (qs::Text* text = nameText.get()) text->text = "Failed";
    if (qs::Button* button = Downloadbutton.get()) button->gameObject().setActive(true);
}

void DLC::describe(qs::TypeBuilder<DLC>& t) {
    t.field("nameText", &DLC::nameText)
        .field("Progressbar", &DLC::Progressbar)
        .field("Downloadbutton", &DLC::Downloadbutton)
        .field("bundleurl", &DLC::bundleurl)
        .field("filepath", &DLC::filepath)
        .operation("Download", &DLC::Download);
}
