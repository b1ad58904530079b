/*
 * Shows a list of objects once the ads switch turns on, and opens a web page on request. `start`
 * launches the wait as a coroutine, while `awake` and `onDestroy` maintain the shared `Instance`.
 */
#include "online/QurekaManager.h"

#include "ads/Datamanager.h"
#include "core/GameObject.h"
#include "net/Reachability.h"
#include "online/KeptInstance.h"
#include "platform/Application.h"
#include "platform/Settings.h"

QurekaManager::QurekaManager() : url(qs::Settings::global().getString("quiz-ad-url")) {}

void QurekaManager::awake() {
    online::KeptInstance<QurekaManager>::drop();
    Instance = this;
}

void QurekaManager::start() {
    startCoroutine(wait());
}

void QurekaManager::onDestroy() {
    online::KeptInstance<QurekaManager>::keep(*this, Instance);
}

qs::Coroutine QurekaManager::wait() {
    co_await qs::waitUntil([] { return Datamanager::adsOn(); });
    // The wait can last many frames, so each handle is resolved only now and objects that are gone
    // are skipped.
    for (const qs::Ref<qs::GameObject>& obj : qurekaList)
        if (qs::GameObject* o = obj.get()) o->setActive(true);
}

void QurekaManager::ShowQurekaAds() {
    // Checked at each call, because the network or the switch may have changed since the objects
    // were shown.
    if (!qs::net::internetReachable() || !Datamanager::adsOn()) return;
    qs::application::openUrl(url);
}

void QurekaManager::describe(qs::TypeBuilder<QurekaManager>& t) {
    t.field("url", &QurekaManager::url)
        .field("qurekaList", &QurekaManager::qurekaList)
        .operation("ShowQurekaAds", &QurekaManager::ShowQurekaAds);
}
