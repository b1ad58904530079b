/*
 * Starts one coroutine that ends once the ads switch reads 1, with no step after the wait.
 */
#include "ads/AdmobvideoReward.h"

#include "ads/Datamanager.h"

void AdmobvideoReward::start() {
    startCoroutine(wait());
}

qs::Coroutine AdmobvideoReward::wait() {
    co_await qs::waitUntil([] { return Datamanager::adsOn(); });
}

void AdmobvideoReward::describe(qs::TypeBuilder<AdmobvideoReward>& t) {
    t.operation("ShowRewardAdd", &AdmobvideoReward::ShowRewardAdd);
}
