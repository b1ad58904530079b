#include "menus/termandcondition.h"

#include "core/Runtime.h"
#include "net/Reachability.h"
#include "platform/SettingsStore.h"

namespace {

void show(const qs::Ref<qs::GameObject>& obj, bool on) {
    if (qs::GameObject* o = obj.get()) o->setActive(on);
}

} // namespace

void termandcondition::start() {
    gameObject().runtime().setTimeScale(1);
}

void termandcondition::update() {
    if (!qs::net::internetReachable()) {
        show(checkconnectionerror, true);
        return;
    }
    show(checkconnectionerror, false);
    show(adsstart, true);
    if (qs::SettingsStore::global().getInt("privacyPolicy") != 0) {
        show(privacypolicyPannel, false);
        // One pending call is enough: the first one to run loads the menu. Scheduling another every frame
        // would pile calls up without end while the menu cannot load.
        if (!isInvoking("loadscene")) invoke("loadscene", 3);
    } else {
        show(privacypolicyPannel, true);
    }
}

void termandcondition::loadnext() {
    qs::SettingsStore::global().setInt("privacyPolicy", 1);
    show(privacypolicyPannel, false);
    invoke("loadscene", 1);
}

void termandcondition::loadscene() {
    gameObject().runtime().loadScene("Mainmenu");
}

void termandcondition::describe(qs::TypeBuilder<termandcondition>& t) {
    t.field("privacypolicyPannel", &termandcondition::privacypolicyPannel)
        .field("checkconnectionerror", &termandcondition::checkconnectionerror)
        .field("adsstart", &termandcondition::adsstart)
        .operation("loadnext", &termandcondition::loadnext)
        .operation("loadscene", &termandcondition::loadscene);
}
