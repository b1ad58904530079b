#pragma once
// The gun catalogue: one `Cars` entry per gun with, for each of the seven upgradeable attributes, its base
// value, its value table and its cash and diamond price tables. The shop downloads it as JSON at every visit
// ("/game/creature.json", the array of guns wrapped under "Items" by `JsonHelper`). The answer is outside
// input: `readCatalogue` takes it only when every number is usable, or says where it is not.

#include "data/DataError.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// One gun's catalogue entry. Each field name is also its JSON key.
class Cars {
public:
    bool n = false; ///< not read by the game
    std::int32_t Damage = 0;
    std::vector<std::int32_t> Damageupgrdes, DamageUpgradeprice, DamageUpgradeDiamond;
    std::int32_t clipsize = 0;
    std::vector<std::int32_t> clipsizeupgrdes, ClipSizeUpgradeprice, ClipSizeUpgradeDiamond;
    std::int32_t AmmoPack = 0;
    std::vector<std::int32_t> AmmoPackupgrdes, AmmoPackUpgradeprice, AmmoPackUpgradeDiamond;
    std::int32_t zoomLenth = 0;
    std::vector<std::int32_t> ZoomLengthValues, ZoomUpgradeprice, ZoomUpgradeDiamond;
    std::int32_t Stability = 0;
    std::vector<std::int32_t> Stabilityupgrdes, StabilityUpgradeprice, StabilityUpgradeDiamond;
    std::int32_t Range = 0;
    std::vector<std::int32_t> Rangeupgrdes, RangeUpgradeprice, RangeUpgradeDiamond;
    std::int32_t Reloadtime = 0;
    std::vector<std::int32_t> Reloadtimeupgrdes, ReloadtimeUpgradeprice, ReloadtimeUpgradeDiamond;

    bool operator==(const Cars&) const = default;
};

/// The seven attributes in catalogue order, with the keys of their four fields.
enum class Attribute { Damage, ClipSize, AmmoPack, Zoom, Stability, Range, ReloadTime };
inline constexpr std::size_t attributeCount = 7;

struct CarsAttribute {
    Attribute attribute;
    const char* baseKey;
    std::int32_t Cars::*base;
    const char* valuesKey;
    std::vector<std::int32_t> Cars::*values;
    const char* cashKey;
    std::vector<std::int32_t> Cars::*cash;
    const char* diamondKey;
    std::vector<std::int32_t> Cars::*diamond;
};
extern const std::array<CarsAttribute, attributeCount> carsAttributes;

/// Entries of an attribute's value table that the shop reads for an upgrade limit of `maximum`: damage, clip
/// size and ammo pack at the level before a purchase (0 to M), zoom at the level after it but never above M,
/// stability at the level after it (1 to M + 1); range and reload time never.
std::int64_t valuesNeeded(Attribute a, std::int64_t maximum);
/// Entries of each price table read for an upgrade limit of `maximum`: 0 to M.
inline std::int64_t pricesNeeded(std::int64_t maximum) {
    return maximum < 0 ? 0 : maximum + 1;
}

/// Reads one gun object the way the object mapper does: keys by field name, other keys ignored, missing keys
/// keep their defaults. A value of the wrong kind, or a number that is not a 32-bit signed whole number,
/// fails with `outError` pointing at it (`pointer` is the object's own JSON pointer).
bool readJsonItem(const nlohmann::json& j, Cars& out, const std::string& pointer,
                  qs::data::DataError& outError);
nlohmann::json writeJsonItem(const Cars& item);

/// A JSON array wrapped in an object under the key "Items".
class JsonHelper {
public:
    template <class T>
    struct Wrapper {
        std::vector<T> Items;
    };

    /// The array under "Items" of `json`, or empty with `outError` set (its `file` kept) when the text is not
    /// such a document (not JSON, nested too deep, no "Items" array, an element `readJsonItem` refuses).
    template <class T>
    static std::vector<T> FromJson(std::string_view json, qs::data::DataError& outError);
    /// The document holding `array` under "Items"; `prettyPrint` indents it.
    template <class T>
    static std::string ToJson(const std::vector<T>& array, bool prettyPrint = false);

    /// Deepest nesting of arrays and objects accepted; a catalogue nests four deep.
    static constexpr int maxDepth = 16;
    /// The JSON value of `json`, or a null value with `outError` set (not JSON, or nested deeper than
    /// `maxDepth`). Never throws.
    static nlohmann::json parse(std::string_view json, qs::data::DataError& outError);
};

/// The same wrapper as a type of its own, with its own `Wrapper`; nothing in the game uses it.
class JsonHelperm {
public:
    template <class T>
    struct Wrapper {
        std::vector<T> Items;
    };

    template <class T>
    static std::vector<T> FromJson(std::string_view json, qs::data::DataError& outError) {
        return JsonHelper::FromJson<T>(json, outError);
    }
    template <class T>
    static std::string ToJson(const std::vector<T>& array, bool prettyPrint = false) {
        return JsonHelper::ToJson(array, prettyPrint);
    }
};

/// Largest catalogue answer read; a real one is a few kilobytes.
inline constexpr std::size_t maxCatalogueBytes = 1u << 20;

/// What the shop needs of a catalogue: at least `guns` entries, and tables long enough for the upgrade limits
/// (in attribute order).
struct CatalogueNeeds {
    int guns = 5;
    std::array<std::int32_t, attributeCount> maxima{3, 3, 3, 3, 3, 3, 3};
};

/// The catalogue in `text`, or empty with `outError` set (its `file` left to the caller): too large, not the
/// document, fewer guns than needed, a table shorter than the limits need, a value of the wrong kind or out
/// of 32 bits, or an entry the shop reads that it cannot use: a negative price, damage or spare-ammunition
/// value, a clip size below 1. Values the shop only shows or never reads may be anything. A catalogue is
/// taken whole or not at all, so no price of a bad answer is used.
std::vector<Cars> readCatalogue(std::string_view text, const CatalogueNeeds& needs,
                                qs::data::DataError& outError);

// ---------------------------------------------------------------------------------------------------------

template <class T>
std::vector<T> JsonHelper::FromJson(std::string_view json, qs::data::DataError& outError) {
    outError = qs::data::DataError{outError.file, {}, {}, {}};
    nlohmann::json doc = parse(json, outError);
    if (!outError.expected.empty()) return {};
    if (!doc.is_object()) {
        outError.expected = "an object with the key \"Items\"";
        outError.found = std::string(doc.type_name());
        return {};
    }
    auto items = doc.find("Items");
    if (items == doc.end() || !items->is_array()) {
        outError.pointer = "/Items";
        outError.expected = "an array";
        outError.found = items == doc.end() ? "nothing" : std::string(items->type_name());
        return {};
    }
    Wrapper<T> wrapper;
    wrapper.Items.resize(items->size());
    for (std::size_t i = 0; i < items->size(); ++i)
        if (!readJsonItem((*items)[i], wrapper.Items[i], "/Items/" + std::to_string(i), outError)) return {};
    return std::move(wrapper.Items);
}

template <class T>
std::string JsonHelper::ToJson(const std::vector<T>& array, bool prettyPrint) {
    Wrapper<T> wrapper{array};
    nlohmann::json items = nlohmann::json::array();
    for (const T& item : wrapper.Items)
        items.push_back(writeJsonItem(item));
    return nlohmann::json{{"Items", std::move(items)}}.dump(prettyPrint ? 4 : -1);
}
