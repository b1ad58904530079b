// Registers the shop's types so that scene files can name them, its diagnostic reader, and its scenario
// command.

#include "shop/VehicleSelection.h"

#include "core/Log.h"
#include "core/Runtime.h"
#include "net/HttpClient.h"
#include "platform/Folders.h"
#include "scenario/ScenarioCommands.h"

#include <cstdlib>

void JasonDemo::start() {
    path = qs::folders::applicationDataPath() + "/creature.json";
    std::optional<std::string> text = qs::folders::readTextFile(path);
    if (!text) return; // logged by the reader
    jsonstring = std::move(*text);
    qs::data::DataError error;
    error.file = path;
    Cars record;
    if (text->size() > maxCatalogueBytes) {
        error.expected = "a gun record of at most " + std::to_string(maxCatalogueBytes) + " bytes";
    } else {
        nlohmann::json doc = JsonHelper::parse(jsonstring, error);
        if (error.expected.empty()) readJsonItem(doc, record, "", error);
    }
    if (!error.expected.empty()) {
        qs::log::error("gun record: " + error.message());
        return;
    }
    qs::log::info(std::to_string(record.clipsize));
}

namespace {

/// wait-catalogue [SECONDS]: runs frames until the shop's catalogue load has finished (10 s of real time at
/// most).
bool waitCatalogue(qs::ScenarioContext& ctx, const std::vector<std::string>&, std::string_view rest) {
    double limit = 10;
    if (!rest.empty()) {
        std::string text(rest);
        char* end = nullptr;
        limit = std::strtod(text.c_str(), &end);
        if (end == text.c_str() || *end != '\0' || limit <= 0) return ctx.fail("expected a number of seconds");
    }
    const double until = ctx.runtime().time().realtimeSinceStartup + limit;
    for (;;) {
        VehicleSelection* shop = VehicleSelection::instance.get();
        if (!shop) return ctx.fail("there is no gun shop");
        if (shop->catalogueDone()) return true;
        if (ctx.runtime().time().realtimeSinceStartup >= until)
            return ctx.fail("the gun catalogue has not arrived after " + std::to_string(limit) + " s");
        if (qs::net::HttpClient* http = qs::net::HttpClient::current()) http->waitForActivity(10);
        ctx.stepFrames(1);
    }
}

} // namespace

void registerShopTypes() {
    auto& r = qs::TypeRegistry::global();
    r.add<test>();
    r.add<Gunparts>();
    r.add<VehicleSelection>();
    r.add<GunStand>();
    r.add<JasonDemo>();
    qs::addScenarioCommand("wait-catalogue", {0, "wait-catalogue [SECONDS]", waitCatalogue, true});
}
