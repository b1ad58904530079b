#pragma once
// The configuration client. At every start of the game it asks the configuration server for this game's
// settings ("<config-server>/appdata") once, and spreads the answer over the running game: the game's name
// and the AdMob ad units go to ServerDataManager with the video ad network's fixed identifiers, the quiz-ad
// address to QurekaManager, and last of all the ads switch is turned on or off (docs/online.md).
//
// It is a small request layer (`CallAPI`: a method and a function path resolved against `endPointUrl`) and
// one use of it, the "appdata" request of `wait`.

#include "state/Singleton.h"

#include "core/Coroutine.h"
#include "net/Request.h"

#include <functional>
#include <string>

class APIManager : public Singleton<APIManager> {
public:
    enum class Method { Post = 0, Get = 1 };

    /// The configuration server's base address, without a trailing "/": the `config-server` setting, read
    /// again when a client's scene starts.
    static inline std::string endPointUrl;
    /// The game's name as registered at the configuration server (set in the scene).
    std::string projectName;

    using Callback = std::function<void(std::string)>;

    /// Starts `SendWebRequest` on this client and returns at once; the outcome comes back only through one of
    /// the two callbacks.
    void CallAPI(Method method, std::string function, qs::net::Form formData, Callback OnSuccess,
                 Callback OnFailed);
    /// Sends `endPointUrl` + "/" + `function` with no time-out: a GET, or the form URL-encoded as a POST. A
    /// network error goes to `OnFailed` with the client's error text; any answer, an error status included,
    /// goes to `OnSuccess` with its body.
    qs::Coroutine SendWebRequest(Method method, std::string function, qs::net::Form formData,
                                 Callback OnSuccess, Callback OnFailed);

    /// Applies the configuration answer `data` (the response body) by the rules of online/AppDataAnswer.h.
    void GetSucssesResponse(std::string data);
    /// Does nothing: after a network error the game keeps its scene values and ads stay off.
    void GetFailResponse(std::string data);
    /// Start-up: waits for the internet, then 2 seconds, then asks for "appdata" once.
    qs::Coroutine wait();

    /// Does nothing: the client neither registers itself as the shared instance nor removes duplicates here.
    void awake() override {}
    /// Survives scene loads from now on, and starts `wait`.
    void start() override;

    static void describe(qs::TypeBuilder<APIManager>& t);
};
