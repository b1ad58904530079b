#pragma once
// The record of the ad-availability document: one flag that asks to hide ads.

#include "core/TypeRegistry.h"

struct CheckAdsHide {
    bool IsHide = false;
    static void describe(qs::TypeBuilder<CheckAdsHide>& t) { t.field("IsHide", &CheckAdsHide::IsHide); }
};
