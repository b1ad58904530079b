// Registers the shop's types so that scene files can name them; the diagnostic gun record reader.

#include "shop/VehicleSelection.h"

#include "core/Log.h"
#include "core/Runtime.h"
#include "platform/Folders.h"

// Checks the size before parsing, and reads the file's root as a single gun object, not as an
// array under "Items". An empty `error.expected` is the sign of success at each step, so a parse
// failure skips readJsonItem and falls through to the one log call below.
void JasonDemo::start() {
    path = qs::folders::applicationDataPath() + "/creature.json";
    std::optional<std::string> text = qs::folders::readTextFile(path);
    if (!text) return; // logged by the reader
    jsonstring = std::move(*text);
    qs::data::DataError error;
    error.file = path;
    Cars record;
    if (jsonstring.size() > maxCatalogueBytes) {
        error.expected = "a gun record of at most " + std::to_string(maxCatalogueBytes) + " bytes";
    } else {
        nlohmann::json doc = JsonHelper::parse(jsonstring, error);
        if (error.expected.empty()) readJsonItem(doc, record, "", error);
    }
    if (!error.expected.empty()) {
        qs::log::error("gun record: " + error.message());
        return;
    }
    // A record without the key `clipsize` logs 0, the field's default.
    qs::log::info(std::to_string(record.clipsize));
}

void registerShopTypes() {
    auto& r = qs::TypeRegistry::global();
    r.add<test>();
    r.add<Gunparts>();
    r.add<VehicleSelection>();
    r.add<GunStand>();
    r.add<NoNetworkPanel>();
    r.add<JasonDemo>();
}
