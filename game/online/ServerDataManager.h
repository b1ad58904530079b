#pragma once
// The holder of the values the online services supply or need: the ad identifiers the ad managers use, most
// of them written by the configuration client, and the game's registration values. At the very first start of
// an installation it reports the installation to the install-details server, once.

#include "core/Behaviour.h"
#include "core/Coroutine.h"
#include "core/Handle.h"

#include <string>

class ServerDataManager : public qs::Behaviour {
public:
    /// The holder in use: the last one created. Its values stay readable and writable for the whole run, also
    /// after its scene is gone (see `onDestroy`); empty only before any holder was created.
    static inline qs::Ref<ServerDataManager> Instance;

    std::string AdmobAppId;
    /// The ad unit of every AdMob interstitial request.
    std::string AdmobIntId;
    std::string AdmobVideoId;
    std::string AdmobBnrId;
    std::string AdmobNativeId;
    std::string AdmobOpenAppId;
    /// The game id the video ad network is initialised with.
    std::string UnityAppID;
    /// The video ad network's interstitial placement.
    std::string UnityIntID;
    /// The video ad network's rewarded-video placement.
    std::string UnityVideoID;
    /// Sent as "name" by the install upload.
    std::string GameName;
    /// Sent as "package_name" by the install upload.
    std::string PkgName;
    /// Sent as "token_no" by the install upload.
    std::string TokenNum;

    void awake() override;
    void start() override;
    /// A holder in use that is removed leaves its values behind in `Instance`.
    void onDestroy() override;

    /// The install upload: posts name, package name and token to "/game/adddetails" of the install-details
    /// server and logs the outcome. Only the holder itself starts it.
    qs::Coroutine Upload();

    /// The settings-store key that says the installation has been reported (1) or not (0).
    static constexpr const char* kFirstTimeKey = "FirstTime";
    /// The path of the install upload on the install-details server.
    static constexpr const char* kUploadPath = "/game/adddetails";

    static void describe(qs::TypeBuilder<ServerDataManager>& t);
};
