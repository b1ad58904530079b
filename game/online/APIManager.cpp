/*
 * Fetches remote settings over HTTP and copies them into other shared objects. After start has
 * read the base address, wait sends a request through CallAPI, and SendWebRequest awaits the reply
 * and picks the callback. GetSucssesResponse lets readAppDataAnswer interpret the body, then
 * writes the values it found. The base address is static and shared by all clients, so it must be
 * set before SendWebRequest builds its URL.
 */
#include "online/APIManager.h"

#include "ads/Datamanager.h"
#include "core/GameObject.h"
#include "core/Log.h"
#include "core/Runtime.h"
#include "net/HttpClient.h"
#include "net/Reachability.h"
#include "online/AppDataAnswer.h"
#include "online/QurekaManager.h"
#include "online/ServerDataManager.h"
#include "platform/Settings.h"

namespace {

using Stop = online::AppDataAnswer::Stop;

void note(const std::string& text) {
    qs::log::info("APIManager: " + text);
}

} // namespace

void APIManager::start() {
    // Waiting for a connection can outlast the first scene, so the object has to outlive that
    // scene for the request to be sent.
    gameObject().runtime().dontDestroyOnLoad(&gameObject());
    endPointUrl = qs::Settings::global().getString("config-server");
    startCoroutine(wait());
}

qs::Coroutine APIManager::wait() {
    co_await qs::waitUntil([] { return qs::net::internetReachable(); });
    // Stays empty: SendWebRequest passes no form to a GET, so this just satisfies the signature.
    qs::net::Form form;
    co_await qs::waitSeconds(2);
    // The answer comes back to this copy, whichever copy is the shared instance that sends the request.
    qs::Ref<APIManager> self(this);
    Instance()->CallAPI(
        Method::Get, "appdata", std::move(form),
        [self](std::string data) {
            // The reference is resolved when the answer arrives; if this copy is gone by then, the
            // answer is dropped.
            if (APIManager* client = self.get()) client->GetSucssesResponse(std::move(data));
        },
        [self](std::string data) {
            if (APIManager* client = self.get()) client->GetFailResponse(std::move(data));
        });
}

void APIManager::CallAPI(Method method, std::string function, qs::net::Form formData, Callback OnSuccess,
                         Callback OnFailed) {
    startCoroutine(SendWebRequest(method, std::move(function), std::move(formData), std::move(OnSuccess),
                                  std::move(OnFailed)));
}

// The parameters are taken by value because the coroutine suspends while the request runs, and
// references to the caller's arguments could dangle by the time it resumes.
qs::Coroutine APIManager::SendWebRequest(Method method, std::string function, qs::net::Form formData,
                                         Callback OnSuccess, Callback OnFailed) {
    std::string url = endPointUrl + "/" + function;
    qs::net::RequestOptions options;
    options.timeoutSeconds = -1; // none
    options.owner = this;
    std::shared_ptr<qs::net::Request> request = method == Method::Get
                                                    ? qs::net::get(std::move(url), options)
                                                    : qs::net::postForm(std::move(url), formData, options);
    // The shared pointer lives in the coroutine's frame, which keeps the request available for
    // reading the error or body afterwards.
    co_await request;
    if (request->isNetworkError()) {
        if (OnFailed) OnFailed(request->error());
        co_return;
    }
    // An error status is an answer too: its body is handled like any other.
    if (OnSuccess) OnSuccess(request->text());
}

// The checks follow the reader's own order, since a stop means that later members were not read.
void APIManager::GetSucssesResponse(std::string data) {
    const online::AppDataAnswer a = online::readAppDataAnswer(data, projectName);
    if (a.stop == Stop::NotJson) {
        qs::log::error("APIManager: the configuration answer is not JSON: " + a.error);
        return;
    }
    // Logged ahead of the validity checks, so a rejected document can still be seen in the log.
    qs::log::info(a.document);
    if (a.stop == Stop::NotAnObject || a.stop == Stop::NoStatus) {
        qs::log::error("APIManager: the configuration answer is not valid: " + a.error);
        return;
    }
    if (a.stop == Stop::StatusNot200) return note("status " + a.status + "; the answer is not applied");
    if (a.stop == Stop::NoData) return note("the answer has no \"data\" array; nothing is applied");
    qs::log::info(std::to_string(a.entries));
    if (a.stop == Stop::NoEntries) return;
    if (a.stop == Stop::EntryWithoutName) return note("an entry has no \"name\"; nothing is applied");
    if (a.stop == Stop::NoMatch) return note("no entry for \"" + projectName + "\"; nothing is applied");

    // Just Stop::Entry gets this far, and the reader sets the name in that case, so it can be
    // dereferenced. The other members may be absent and are tested one by one before use.
    qs::log::info("name==>" + *a.name);
    // Applied in this order, up to the first thing missing; what was done before it stays done. The ads
    // switch comes last, because the ad managers use the identifiers as soon as they see it on.
    ServerDataManager* holder = ServerDataManager::Instance.get();
    if (!holder) return note("no ServerDataManager yet; nothing is applied");
    holder->GameName = *a.name;
    if (!a.admobInit) return note("the entry has no \"admob_init\"; the rest is not applied");
    holder->AdmobIntId = *a.admobInit;
    // Example of a partial result: with "admob_init" present and this member missing, GameName and
    // AdmobIntId are already replaced, while the video identifiers, quiz address and ads switch
    // keep their earlier values.
    if (!a.admobRewarded) return note("the entry has no \"admob_rewarded\"; the rest is not applied");
    holder->AdmobVideoId = *a.admobRewarded;
    holder->UnityAppID = qs::Settings::global().getString("video-ad-game-id");
    holder->UnityIntID = "Interstitial_Android";
    holder->UnityVideoID = "Rewarded_Android";
    QurekaManager* quiz = QurekaManager::Instance.get();
    if (!quiz) return note("no QurekaManager yet; the quiz-ad address and the ads switch are not set");
    if (!a.admobBanner) return note("the entry has no \"admob_banner\"; the rest is not applied");
    quiz->url = *a.admobBanner;
    if (!a.startAd) return note("the entry has no \"start_ad\"; the ads switch stays as it is");
    // The comparison is on JSON text, so only a plain false switches ads off; true, 0 and null all
    // take the other branch.
    if (*a.startAd == "false") {
        Datamanager::isads(0);
        qs::log::info("0000000000000");
    } else {
        Datamanager::isads(1);
        qs::log::info("1111111111111");
    }
    qs::log::info("Dataset");
}

void APIManager::GetFailResponse(std::string) {}

void APIManager::describe(qs::TypeBuilder<APIManager>& t) {
    t.field("projectName", &APIManager::projectName)
        .operation("GetSucssesResponse", &APIManager::GetSucssesResponse)
        .operation("GetFailResponse", &APIManager::GetFailResponse);
}
