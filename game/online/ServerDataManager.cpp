#include "online/ServerDataManager.h"

#include "core/Log.h"
#include "core/TypeRegistry.h"
#include "net/HttpClient.h"
#include "online/KeptInstance.h"
#include "platform/Settings.h"
#include "platform/SettingsStore.h"

#include <memory>

void ServerDataManager::describe(qs::TypeBuilder<ServerDataManager>& t) {
    t.field("AdmobAppId", &ServerDataManager::AdmobAppId)
        .field("AdmobIntId", &ServerDataManager::AdmobIntId)
        .field("AdmobVideoId", &ServerDataManager::AdmobVideoId)
        .field("AdmobBnrId", &ServerDataManager::AdmobBnrId)
        .field("AdmobNativeId", &ServerDataManager::AdmobNativeId)
        .field("AdmobOpenAppId", &ServerDataManager::AdmobOpenAppId)
        .field("UnityAppID", &ServerDataManager::UnityAppID)
        .field("UnityIntID", &ServerDataManager::UnityIntID)
        .field("UnityVideoID", &ServerDataManager::UnityVideoID)
        .field("GameName", &ServerDataManager::GameName)
        .field("PkgName", &ServerDataManager::PkgName)
        .field("TokenNum", &ServerDataManager::TokenNum);
}

void ServerDataManager::awake() {
    // A holder created later takes over, with its own scene values.
    online::KeptInstance<ServerDataManager>::drop();
    Instance = this;
}

void ServerDataManager::start() {
    Instance = this;
    qs::SettingsStore& store = qs::SettingsStore::global();
    if (store.getInt(kFirstTimeKey) != 0) return;
    // The request is sent before the key is written; its outcome is not waited for, so a failed upload is
    // never tried again.
    startCoroutine(Upload());
    store.setInt(kFirstTimeKey, 1);
}

void ServerDataManager::onDestroy() {
    online::KeptInstance<ServerDataManager>::keep(*this, Instance);
}

qs::Coroutine ServerDataManager::Upload() {
    // The values the holder has now: a name the configuration answer writes later is not sent.
    qs::net::Form form{{"name", GameName}, {"package_name", PkgName}, {"token_no", TokenNum}};
    std::string url = qs::Settings::global().getString("install-server") + kUploadPath;
    qs::net::RequestOptions options;
    options.timeoutSeconds = -1; // no time-out
    options.owner = this;        // the request is released with the holder, even mid-flight
    std::shared_ptr<qs::net::Request> request = qs::net::postForm(std::move(url), form, options);
    co_await request;
    if (request->isNetworkError() || request->isHttpError())
        qs::log::error(request->error());
    else
        qs::log::info("Token Success!");
}
