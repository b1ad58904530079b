/*
 * The screen downloads the listed bundles one after another in a coroutine, registers their scenes
 * with the runtime, and then copies a template button for each scene path. The bundle and path
 * lists are static, so a screen that finds bundles there skips the downloads and goes straight to
 * the buttons. Each copy's click listener carries its scene path to Loadassetbundlessene, which
 * hands it to the runtime. The two small components at the end only forward calls, one to the
 * current UnityDLC loader and the other to the DLC item on its object.
 */
#include "content/AssetBundlescene.h"

#include "content/DLC.h"
#include "content/UnityDLC.h"

#include "core/Log.h"
#include "core/Runtime.h"
#include "net/HttpClient.h"
#include "platform/Settings.h"
#include "ui/RectTransform.h"

#include <cctype>

void AssetBundlescene::start() {
    startCoroutine(fetch());
}

void AssetBundlescene::say(std::string text) {
    if (qs::Text* status = statusText.get()) status->text = std::move(text);
}

qs::Coroutine AssetBundlescene::fetch() {
    if (assetbundle.empty()) {
        // An address may be a path on the content server (the one of the content list), so the screen
        // follows the server wherever the settings put it.
        const std::string server = qs::Settings::global().getString("content-list-url");
        for (const std::string& entry : url) {
            const std::string address = qs::net::resolveAddress(server, entry);
            if (address.empty()) {
                qs::log::error("bundle scenes: no address for '" + entry +
                               "': the content-list-url setting '" + server + "' names no server");
                say("The scenes could not be downloaded. Try again later.");
                co_return;
            }
            say("Downloading the scenes...");
            auto request = qs::net::get(address, {.owner = qs::Ref<qs::Component>(this)});
            co_await request;
            if (request->failed()) {
                qs::log::error("bundle scenes: download of " + address + " failed: " + request->error());
                say("The scenes could not be downloaded. Try again later.");
                co_return;
            }
            std::string why;
            auto bundle = qs::AssetBundle::loadFromMemory(request->text(), address, why);
            if (!bundle) {
                qs::log::error("bundle scenes: download of " + address + " is not a sound bundle: " + why);
                say("The scenes could not be downloaded. Try again later.");
                co_return;
            }
            // The buttons pass on nothing but a path, so the runtime has to know the bundle's
            // scenes before one can be tapped.
            bundle->registerScenes(gameObject().runtime());
            assetbundle.push_back(bundle);
            for (const std::string& path : bundle->scenePaths())
                sceneNames.push_back(path);
        }
    }
    say("");
    qs::Button* original = button.get();
    qs::Text* label = labeltext.get();
    // Without the template button there is nothing to copy; the label may be missing, and the
    // copies then keep the template's text.
    if (!original) co_return;
    qs::Runtime& rt = gameObject().runtime();
    for (std::size_t i = 0; i < sceneNames.size(); ++i) {
        const std::string& path = sceneNames[i];
        // labeltext refers to the template's label, not a copy's, so the name is written before
        // the copy is made and travels with it.
        if (label) label->text = readableName(path);
        // Each copy starts at the template's position and moves down by its index times its height
        // plus 10: with a height of 40, the third button (i = 2) sits 100 units lower.
        qs::GameObject* copy = rt.instantiate(original->gameObject(), rootcontainer.get());
        // One under the other, as a vertical list would place them.
        if (auto* rect = copy->getComponent<qs::RectTransform>())
            rect->anchoredPosition.y -= static_cast<float>(i) * (rect->sizeDelta.y + 10);
        // The action is given by its name, so the string has to match the operation registered in
        // describe.
        if (auto* copied = copy->getComponent<qs::Button>())
            copied->onClick.addListener(*this, "Loadassetbundlessene", path);
        copy->setActive(true);
    }
}

// A capital starts a word after a small letter, or after another capital when a small letter
// follows. "NYCDocks.json" therefore reads "Nyc docks": only the D has a capital before it and a
// small letter after it.
std::string AssetBundlescene::readableName(std::string_view path) {
    std::string stem(
        path.substr(path.find_last_of('/') == std::string_view::npos ? 0 : path.find_last_of('/') + 1));
    if (const std::size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0) stem.resize(dot);
    // "HarbourAtDusk" and "harbour_at_dusk" read "Harbour at dusk".
    std::string out;
    for (std::size_t i = 0; i < stem.size(); ++i) {
        // The character functions are undefined for negative values, which a plain char can hold
        // for bytes above 127.
        const unsigned char c = static_cast<unsigned char>(stem[i]);
        if (c == '_' || c == '-' || c == ' ') {
            if (!out.empty() && out.back() != ' ') out.push_back(' ');
            continue;
        }
        const bool upper = std::isupper(c) != 0;
        const bool wordStart =
            upper && i > 0 &&
            (std::islower(static_cast<unsigned char>(stem[i - 1])) != 0 ||
             (i + 1 < stem.size() && std::islower(static_cast<unsigned char>(stem[i + 1])) != 0 &&
              std::isupper(static_cast<unsigned char>(stem[i - 1])) != 0));
        if (wordStart && !out.empty() && out.back() != ' ') out.push_back(' ');
        // Testing the output rather than the index capitalises the first letter even after leading
        // separators: "_dock" reads "Dock".
        out.push_back(static_cast<char>(out.empty() ? std::toupper(c) : std::tolower(c)));
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    // A stem made only of separators leaves nothing to read, so the whole path is shown instead.
    return out.empty() ? std::string(path) : out;
}

void AssetBundlescene::Loadassetbundlessene(std::string sceneName) {
    gameObject().runtime().loadScene(sceneName);
}

void AssetBundlescene::describe(qs::TypeBuilder<AssetBundlescene>& t) {
    t.field("url", &AssetBundlescene::url)
        .field("rootcontainer", &AssetBundlescene::rootcontainer)
        .field("button", &AssetBundlescene::button)
        .field("labeltext", &AssetBundlescene::labeltext)
        .field("statusText", &AssetBundlescene::statusText)
        .operation("Loadassetbundlessene", &AssetBundlescene::Loadassetbundlessene);
}

// Before a loader has started, main is empty and nothing happens here; readList calls showDlc
// itself once the list has arrived.
void showdlc::start() {
    if (UnityDLC* loader = UnityDLC::main.get()) loader->showDlc();
}

// update calls this every frame, so it relies on Download returning at once while the item's
// download runs or its file is stored.
void buttonpress::downloadingstart() {
    if (qs::GameObject* obj = dlc.get())
        if (DLC* item = obj->getComponent<DLC>()) item->Download();
}

void buttonpress::describe(qs::TypeBuilder<buttonpress>& t) {
    t.field("dlc", &buttonpress::dlc).operation("downloadingstart", &buttonpress::downloadingstart);
}
