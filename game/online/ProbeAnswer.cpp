/*
 * Turns the probe's response body into records in one pass, returning problems as text instead of
 * throwing. Broken JSON ends with `ok` false, while a wrong shape only sets `warning`.
 */
#include "online/ProbeAnswer.h"

#include "online/OnlineJson.h"

namespace online {

ProbeAnswer readProbeAnswer(std::string_view body) {
    ProbeAnswer a;
    nlohmann::json doc;
    if (!parseOutsideJson(body, 64, doc, a.error)) return a;
    a.ok = true;
    auto items = doc.is_object() ? doc.find("Items") : doc.end();
    if (!doc.is_object() || items == doc.end() || !items->is_array()) {
        a.warning = "the answer has no \"Items\" array";
        return a;
    }
    for (const nlohmann::json& record : *items) {
        if (a.items.size() == kMaxProbeRecords) break;
        CheckAdsHide item;
        auto hide = record.is_object() ? record.find("IsHide") : record.end();
        if (!record.is_object()) {
            a.warning = "a record of \"Items\" is not an object";
        } else if (hide != record.end() && !hide->is_boolean()) {
            a.warning = "\"IsHide\" is not true or false";
        } else if (hide != record.end()) {
            item.IsHide = hide->get<bool>();
        }
        // A malformed record is still added with its default value, so later ones keep their
        // position: [5, {"IsHide": true}] gives two records, and the first does not hide.
        a.items.push_back(item);
    }
    return a;
}

} // namespace online
