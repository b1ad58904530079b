/*
 * Adds the advertising behaviours to the global type registry one by one; a new behaviour needs
 * its own include and its own add line to be registered with them.
 */
#include "ads/AdsTypes.h"

#include "ads/AdmobManagerInt.h"
#include "ads/AdmobScript.h"
#include "ads/AdmobvideoReward.h"
#include "ads/AdsController.h"
#include "ads/Datamanager.h"
#include "ads/UnityIntAds.h"
#include "ads/UnityVideoAds.h"
#include "core/TypeRegistry.h"

void registerAdsTypes() {
    qs::TypeRegistry& registry = qs::TypeRegistry::global();
    registry.add<AdsController>();
    registry.add<AdmobScript>();
    registry.add<Datamanager>();
    registry.add<AdmobManagerInt>();
    registry.add<UnityIntAds>();
    registry.add<UnityVideoAds>();
    registry.add<AdmobvideoReward>();
}
