#pragma once
// The quiz-ad page manager: once the ads switch is on it shows its quiz-ad objects, and its button opens the
// quiz-ad page in the system browser. The configuration answer may replace the page's address.

#include "core/Behaviour.h"
#include "core/Coroutine.h"
#include "core/Handle.h"

#include <string>
#include <vector>

namespace qs {
class GameObject;
}

class QurekaManager : public qs::Behaviour {
public:
    /// The last manager created. Its address stays readable and writable after its scene is gone (a copy of
    /// its values takes its place), so a configuration answer that comes late still lands.
    static inline qs::Ref<QurekaManager> Instance;

    /// The quiz-ad page; by default the `quiz-ad-url` setting.
    std::string url;
    /// Shown once ads are on, in list order; never hidden again by this manager.
    std::vector<qs::Ref<qs::GameObject>> qurekaList;

    QurekaManager();
    void awake() override;
    void start() override;
    void onDestroy() override;

    /// Opens `url` in the browser if the internet is reachable and the ads switch is on; else does nothing.
    void ShowQurekaAds();
    /// Waits for the ads switch, then shows the quiz-ad objects.
    qs::Coroutine wait();

    static void describe(qs::TypeBuilder<QurekaManager>& t);
};
