/*
 * Reads and writes the shop's gun catalogue as JSON, driven by one table that ties each
 * attribute's keys to the members they fill. readCatalogue() takes raw text through checks that
 * build on each other: size, parsing into guns, number of guns, table lengths, and last the range
 * of the entries in use. The first problem fills the DataError and ends the read with an empty
 * list. Since an empty list can also be a valid answer when no guns are required, the test for
 * failure is a non-empty `expected`.
 */
#include "shop/Cars.h"

#include "core/JsonDepth.h"

#include <limits>

using nlohmann::json;
using qs::data::DataError;

// Each row gives the key and member of the base value, the upgrade values, the cash prices and the
// diamond prices. The keys have to keep their exact spelling: readJsonItem() treats an unknown key
// as absent, so a corrected one would silently leave its member at the default. readCatalogue()
// pairs row k with needs.maxima[k], so the rows must also keep the order of the maxima.
const std::array<CarsAttribute, attributeCount> carsAttributes{{
    {Attribute::Damage, "Damage", &Cars::Damage, "Damageupgrdes", &Cars::Damageupgrdes, "DamageUpgradeprice",
     &Cars::DamageUpgradeprice, "DamageUpgradeDiamond", &Cars::DamageUpgradeDiamond},
    {Attribute::ClipSize, "clipsize", &Cars::clipsize, "clipsizeupgrdes", &Cars::clipsizeupgrdes,
     "ClipSizeUpgradeprice", &Cars::ClipSizeUpgradeprice, "ClipSizeUpgradeDiamond",
     &Cars::ClipSizeUpgradeDiamond},
    {Attribute::AmmoPack, "AmmoPack", &Cars::AmmoPack, "AmmoPackupgrdes", &Cars::AmmoPackupgrdes,
     "AmmoPackUpgradeprice", &Cars::AmmoPackUpgradeprice, "AmmoPackUpgradeDiamond",
     &Cars::AmmoPackUpgradeDiamond},
    {Attribute::Zoom, "zoomLenth", &Cars::zoomLenth, "ZoomLengthValues", &Cars::ZoomLengthValues,
     "ZoomUpgradeprice", &Cars::ZoomUpgradeprice, "ZoomUpgradeDiamond", &Cars::ZoomUpgradeDiamond},
    {Attribute::Stability, "Stability", &Cars::Stability, "Stabilityupgrdes", &Cars::Stabilityupgrdes,
     "StabilityUpgradeprice", &Cars::StabilityUpgradeprice, "StabilityUpgradeDiamond",
     &Cars::StabilityUpgradeDiamond},
    {Attribute::Range, "Range", &Cars::Range, "Rangeupgrdes", &Cars::Rangeupgrdes, "RangeUpgradeprice",
     &Cars::RangeUpgradeprice, "RangeUpgradeDiamond", &Cars::RangeUpgradeDiamond},
    {Attribute::ReloadTime, "Reloadtime", &Cars::Reloadtime, "Reloadtimeupgrdes", &Cars::Reloadtimeupgrdes,
     "ReloadtimeUpgradeprice", &Cars::ReloadtimeUpgradeprice, "ReloadtimeUpgradeDiamond",
     &Cars::ReloadtimeUpgradeDiamond},
}};

// A maximum of 3 means levels 0 to 3, so the damage table needs 4 entries, while stability needs 5
// for the same maximum. A result of 0 switches the length and range checks off, as it does for
// range and reload time and for a negative maximum. In 64 bits the addition cannot overflow for a
// maximum of 32-bit size.
std::int64_t valuesNeeded(Attribute a, std::int64_t maximum) {
    if (maximum < 0) return 0;
    switch (a) {
    case Attribute::Damage:
    case Attribute::ClipSize:
    case Attribute::AmmoPack:
    case Attribute::Zoom:
        return maximum + 1;
    case Attribute::Stability:
        return maximum + 2;
    case Attribute::Range:
    case Attribute::ReloadTime:
        return 0;
    }
    return 0;
}

namespace {

std::string shortDump(const json& value) {
    // The replace handler swaps invalid UTF-8 for a replacement character; the default one would
    // throw while an error is being reported.
    std::string s = value.dump(-1, ' ', false, json::error_handler_t::replace);
    // 57 characters and the three dots make 60, the longest text let through.
    if (s.size() > 60) s = s.substr(0, 57) + "...";
    return s;
}

// Returns false so that a reader can report and leave in one statement. e.file is left alone, and
// a null `found` stands for a value that is not there.
bool fail(DataError& e, std::string pointer, std::string expected, const json* found) {
    e.pointer = std::move(pointer);
    e.expected = std::move(expected);
    e.found = found ? shortDump(*found) : "nothing";
    return false;
}

constexpr const char* wholeNumber = "a whole number from -2147483648 to 2147483647";

/// A 32-bit signed whole number, as the object mapper fills the field; the shop's own needs (no negative
/// price) are checked by `readCatalogue` on the entries it reads.
bool readInt(const json& j, std::int32_t& out, const std::string& pointer, DataError& e) {
    // The way the number is written decides: 5 is an integer, while 5.0 is stored as floating
    // point and refused.
    if (j.is_number_integer()) {
        // Unsigned values are compared as unsigned, because 18446744073709551615 read as a signed
        // number would become -1 and seem to fit.
        const bool fits = j.is_number_unsigned()
                              ? j.get<std::uint64_t>() <=
                                    static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
                              : j.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                                    j.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
        if (!fits) return fail(e, pointer, wholeNumber, &j);
        out = static_cast<std::int32_t>(j.get<std::int64_t>());
        return true;
    }
    // Fractions, and everything that is not a number.
    return fail(e, pointer, wholeNumber, &j);
}

bool readTable(const json& j, std::vector<std::int32_t>& out, const std::string& pointer, DataError& e) {
    if (!j.is_array()) return fail(e, pointer, "an array of whole numbers", &j);
    // Filled aside and moved at the end, so a bad entry leaves `out` unchanged. The error's
    // pointer names the entry, such as ".../Damageupgrdes/3".
    std::vector<std::int32_t> table(j.size());
    for (std::size_t i = 0; i < j.size(); ++i)
        if (!readInt(j[i], table[i], pointer + "/" + std::to_string(i), e)) return false;
    out = std::move(table);
    return true;
}

} // namespace

bool readJsonItem(const json& j, Cars& out, const std::string& pointer, DataError& e) {
    if (!j.is_object()) return fail(e, pointer, "a gun object", &j);
    // Absent keys keep the defaults of Cars and unknown keys are ignored, but a key that is
    // present with the wrong type, null included, fails the gun. `out` is assigned only once
    // everything has been read.
    Cars car;
    if (auto it = j.find("n"); it != j.end()) {
        if (!it->is_boolean()) return fail(e, pointer + "/n", "true or false", &*it);
        car.n = it->get<bool>();
    }
    for (const CarsAttribute& a : carsAttributes) {
        if (auto it = j.find(a.baseKey); it != j.end())
            if (!readInt(*it, car.*a.base, pointer + "/" + a.baseKey, e)) return false;
        // A missing table is no error here and stays empty; readCatalogue() refuses it later if
        // the limits need entries from it.
        for (auto [key, table] : {std::pair{a.valuesKey, a.values}, std::pair{a.cashKey, a.cash},
                                  std::pair{a.diamondKey, a.diamond}})
            if (auto it = j.find(key); it != j.end())
                if (!readTable(*it, car.*table, pointer + "/" + key, e)) return false;
    }
    out = std::move(car);
    return true;
}

// Every key is written, defaults and empty tables too, so readJsonItem() gets the same gun back.
json writeJsonItem(const Cars& item) {
    json out = json::object();
    out["n"] = item.n;
    for (const CarsAttribute& a : carsAttributes) {
        out[a.baseKey] = item.*a.base;
        out[a.valuesKey] = item.*a.values;
        out[a.cashKey] = item.*a.cash;
        out[a.diamondKey] = item.*a.diamond;
    }
    return out;
}

json JsonHelper::parse(std::string_view text, DataError& e) {
    // Depth is measured on the raw text, so a document nested too deep is turned away before it is
    // built.
    if (qs::jsonNestingDepth(text, maxDepth) > maxDepth) {
        e.expected = "JSON nested at most " + std::to_string(maxDepth) + " deep";
        e.found = "deeper nesting";
        return nullptr;
    }
    // Without exceptions a syntax error gives a discarded value. The text "null" is valid JSON and
    // also yields null, so a caller has to tell failure by e.expected.
    json doc = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) {
        e.expected = "a JSON document";
        e.found = text.empty() ? "an empty answer" : "text that is not JSON";
        return nullptr;
    }
    return doc;
}

std::vector<Cars> readCatalogue(std::string_view text, const CatalogueNeeds& needs, DataError& e) {
    // Only the file name survives. A leftover `expected` from an earlier read would make a good
    // catalogue look like a failed one below.
    e = DataError{e.file, {}, {}, {}};
    if (text.size() > maxCatalogueBytes) {
        e.expected = "at most " + std::to_string(maxCatalogueBytes) + " bytes";
        e.found = std::to_string(text.size()) + " bytes";
        return {};
    }
    std::vector<Cars> guns = JsonHelper::FromJson<Cars>(text, e);
    if (!e.expected.empty()) return {};
    // A negative requirement is raised to 0 first; cast to an unsigned size it would demand an
    // impossible number of guns.
    if (guns.size() < static_cast<std::size_t>(std::max(needs.guns, 0))) {
        e.pointer = "/Items";
        e.expected = "at least " + std::to_string(needs.guns) + " guns";
        e.found = std::to_string(guns.size());
        return {};
    }
    // Guns beyond the required number are checked as well, so one bad extra gun refuses the whole
    // catalogue.
    for (std::size_t g = 0; g < guns.size(); ++g) {
        const std::string at = "/Items/" + std::to_string(g) + "/";
        for (std::size_t k = 0; k < attributeCount; ++k) {
            const CarsAttribute& a = carsAttributes[k];
            const std::int64_t m = needs.maxima[k];
            const auto shortTable = [&](const char* key, const std::vector<std::int32_t>& table,
                                        std::int64_t need) {
                // True means the table is too short and the error is filled in, so the chain of ||
                // below stops at the first fault.
                if (static_cast<std::int64_t>(table.size()) >= need) return false;
                e.pointer = at + key;
                e.expected = "at least " + std::to_string(need) + " entries";
                e.found = std::to_string(table.size());
                return true;
            };
            // Lengths have to be settled before the ranges: the `below` check indexes up to `need`
            // without looking at the table's size.
            if (shortTable(a.valuesKey, guns[g].*a.values, valuesNeeded(a.attribute, m)) ||
                shortTable(a.cashKey, guns[g].*a.cash, pricesNeeded(m)) ||
                shortTable(a.diamondKey, guns[g].*a.diamond, pricesNeeded(m)))
                return {};
            // Only the entries the shop reads must be usable: a price is charged (never paid out), damage,
            // the magazine and the spare rounds go into the templates. Zoom and stability values are only
            // shown, the base values and the range and reload tables never read, and neither are entries
            // past what the limits need.
            const auto below = [&](const char* key, const std::vector<std::int32_t>& table, std::int64_t need,
                                   std::int32_t least) {
                for (std::int64_t i = 0; i < need; ++i)
                    if (table[static_cast<std::size_t>(i)] < least) {
                        e.pointer = at + key + "/" + std::to_string(i);
                        e.expected = "a whole number from " + std::to_string(least) + " to 2147483647";
                        e.found = std::to_string(table[static_cast<std::size_t>(i)]);
                        return true;
                    }
                return false;
            };
            if (below(a.cashKey, guns[g].*a.cash, pricesNeeded(m), 0) ||
                below(a.diamondKey, guns[g].*a.diamond, pricesNeeded(m), 0))
                return {};
            // For zoom, stability, range and reload time the limit is the smallest 32-bit number,
            // which no entry can fall below. For clip sizes 10, 12, 0 a maximum of 2 needs three
            // entries and fails at index 2, while a maximum of 1 needs two and never looks at the
            // 0.
            const std::int32_t least =
                a.attribute == Attribute::ClipSize ? 1 // a magazine must hold a round
                : a.attribute == Attribute::Damage || a.attribute == Attribute::AmmoPack
                    ? 0
                    : std::numeric_limits<std::int32_t>::min();
            if (below(a.valuesKey, guns[g].*a.values, valuesNeeded(a.attribute, m), least)) return {};
        }
    }
    return guns;
}
