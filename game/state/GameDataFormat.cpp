/*
 * Converts the progress record to and from the bytes of the save file by way of an object graph.
 * Two tables pair member names with fields, and they drive the layouts, the writing and the
 * reading alike, so the three cannot drift apart. Writing adds the record, the gun array and the
 * gun entries in a fixed order, because references are plain indexes into the graph. Reading finds
 * members by name when a file brings its own layout and by position when it shares ours, and gives
 * up at the first mismatch with a reason.
 */
#include "state/GameDataFormat.h"

#include "serial/NrbfReader.h"
#include "serial/NrbfWriter.h"

#include <array>
#include <utility>

using namespace qs::nrbf;

namespace {

// Pairs a member's name in the file with a pointer to the field, so one loop can serve every
// integer of a class.
template <class T>
using IntField = std::pair<const char*, std::int32_t T::*>;

// Declaration order, which is the order in the file.
constexpr std::array<IntField<GameData>, 13> gameInts{{
    {"balance", &GameData::balance},
    {"Diamonds", &GameData::Diamonds},
    {"TotalScore", &GameData::TotalScore},
    {"levelsUnlocked", &GameData::levelsUnlocked},
    {"selectedCar", &GameData::selectedCar},
    {"DamageUpgradeCount", &GameData::DamageUpgradeCount},
    {"maxclipsizeupgrade", &GameData::maxclipsizeupgrade},
    {"maxAmmoPackupgrade", &GameData::maxAmmoPackupgrade},
    {"maxZoomupgrade", &GameData::maxZoomupgrade},
    {"maxDamageUpgrade", &GameData::maxDamageUpgrade},
    {"maxStabilityUpgrade", &GameData::maxStabilityUpgrade},
    {"maxRangeUpgrade", &GameData::maxRangeUpgrade},
    {"maxReloadTimeUpgrade", &GameData::maxReloadTimeUpgrade},
}};
// Written after the integers, so its place in our layout is `gameInts.size()`, which is 13.
constexpr const char* carDataMember = "carData";

constexpr std::array<IntField<CarData>, 8> carInts{{
    {"GunId", &CarData::GunId},
    {"Damageupgradecount", &CarData::Damageupgradecount},
    {"clipsizeupgradecount", &CarData::clipsizeupgradecount},
    {"AmmoPackupgradeCount", &CarData::AmmoPackupgradeCount},
    {"ZoomupgradeCount", &CarData::ZoomupgradeCount},
    {"Stabilityupgradecount", &CarData::Stabilityupgradecount},
    {"Rangeupgradecount", &CarData::Rangeupgradecount},
    {"Reloadtimeupgradecount", &CarData::Reloadtimeupgradecount},
}};
// Follows the eight integers of a gun entry, so its place in our layout is 8.
constexpr const char* unlockedMember = "unlocked";

// The layouts are made once: every save shares them, and the writer sends each once per file.
struct Layouts {
    // Shared pointers, because the objects of a graph refer to their layout. The address also
    // serves as identity: an object whose layout is this very one needs no search by name.
    std::shared_ptr<const ClassLayout> game;
    std::shared_ptr<const ClassLayout> car;
    MemberType carElement;

    // Members are appended in the same order in which `writeGameData` appends the values. The two
    // must change together, since a value is matched to its name by position alone.
    Layouts() {
        std::string library(gameDataLibrary);
        auto g = std::make_shared<ClassLayout>();
        g->name = "GameData";
        g->library = library;
        for (const auto& [name, member] : gameInts) {
            g->memberNames.emplace_back(name);
            g->memberTypes.push_back(MemberType::of(PrimitiveType::Int32));
        }
        g->memberNames.emplace_back(carDataMember);
        g->memberTypes.push_back(MemberType::ofClass("CarData[]", library));
        game = std::move(g);

        auto c = std::make_shared<ClassLayout>();
        c->name = "CarData";
        c->library = library;
        for (const auto& [name, member] : carInts) {
            c->memberNames.emplace_back(name);
            c->memberTypes.push_back(MemberType::of(PrimitiveType::Int32));
        }
        c->memberNames.emplace_back(unlockedMember);
        c->memberTypes.push_back(MemberType::of(PrimitiveType::Boolean));
        car = std::move(c);
        carElement = MemberType::ofClass("CarData", library);
    }
};

const Layouts& layouts() {
    static const Layouts made;
    return made;
}

// The address test settles files that use our layouts; others are compared by class name. Null
// objects are refused here, so callers may pass a failed lookup straight in and use
// `object->layout` after a true result.
bool isClass(const ClassObject* object, const ClassLayout& ours, std::string_view name) {
    if (!object || !object->layout) return false;
    return object->layout.get() == &ours || plainClassName(object->layout->name) == name;
}

/// A member by name, at its known place when the object has our own layout.
const Value* memberOf(const ClassObject& object, const ClassLayout& ours, std::size_t place,
                      const char* name) {
    if (object.layout.get() == &ours && place < object.values.size()) return &object.values[place];
    return object.member(name);
}

/// Where each of `fields` sits in a layout (-1: missing). Writers may order members as they like, so members
/// are found by name; the positions are worked out once per layout, as every car shares one.
template <class T, std::size_t N>
struct Positions {
    // The layout that `at` was worked out for, compared by address. That holds only while the
    // layout lives, so a `Positions` must not outlast the graph it was used on.
    const ClassLayout* layout = nullptr;
    std::array<int, N> at{};

    void update(const ClassLayout& l, const std::array<IntField<T>, N>& fields, const ClassLayout& ours) {
        if (layout == &l) return;
        layout = &l;
        for (std::size_t i = 0; i < N; ++i) {
            // Our own layout was built from the same table, so the positions are simply the
            // indexes.
            if (&l == &ours) {
                at[i] = static_cast<int>(i);
                continue;
            }
            // Tries the same index before searching. If a file lists Damageupgradecount first and
            // GunId second, both guesses fail, and the search gives at[0] = 1 and at[1] = 0.
            bool inPlace = i < l.memberNames.size() && l.memberNames[i] == fields[i].first;
            at[i] = inPlace ? static_cast<int>(i) : l.find(fields[i].first);
        }
    }
};

/// Reads the Int32 members named in `fields` into `out`.
template <class T, std::size_t N>
bool readInts(const ClassObject& object, const std::array<IntField<T>, N>& fields, const ClassLayout& ours,
              Positions<T, N>& positions, T& out, std::string& why) {
    // Dereferences the layout unchecked, so `isClass` must have accepted the object first.
    positions.update(*object.layout, fields, ours);
    for (std::size_t i = 0; i < N; ++i) {
        int at = positions.at[i];
        // A missing member (-1) and an object with fewer values than its layout names both end as
        // null, and so share the error below with a member of the wrong type.
        const Value* v = at >= 0 && static_cast<std::size_t>(at) < object.values.size()
                             ? &object.values[static_cast<std::size_t>(at)]
                             : nullptr;
        if (!v || !v->isPrimitive(PrimitiveType::Int32)) {
            why = object.layout->name + " has no Int32 member " + fields[i].first;
            return false;
        }
        // The type check above means the value came from an Int32, so narrowing it loses nothing.
        // On a later failure the fields already read stay changed in `out`.
        out.*fields[i].second = static_cast<std::int32_t>(v->asInt64());
    }
    return true;
}

} // namespace

void writeGameData(const GameData& data, std::vector<std::uint8_t>& out) {
    const Layouts& l = layouts();
    Graph graph;
    // One record, one array and the gun entries: seven objects for five guns.
    graph.objects.reserve(2 + data.carData.size());

    ClassObject game{l.game, {}};
    game.values.reserve(gameInts.size() + 1);
    for (const auto& [name, member] : gameInts)
        game.values.push_back(Value::int32(data.*member));
    // Points ahead to the array, which is added next. The numbering relies on objects being
    // indexed from 0 in the order they are added: record 0, array 1, gun entries from 2.
    game.values.push_back(Value::ref(1));
    graph.root = graph.add(std::move(game));

    ArrayObject cars{l.carElement, {}};
    cars.items.reserve(data.carData.size());
    // Gun i will be object 2 + i, so five guns take 2 to 6. Adding anything between the array and
    // the entries would shift these references.
    for (std::size_t i = 0; i < data.carData.size(); ++i)
        cars.items.push_back(Value::ref(static_cast<ObjectIndex>(2 + i)));
    graph.add(std::move(cars));

    for (const CarData& car : data.carData) {
        ClassObject object{l.car, {}};
        object.values.reserve(carInts.size() + 1);
        for (const auto& [name, member] : carInts)
            object.values.push_back(Value::int32(car.*member));
        object.values.push_back(Value::boolean(car.unlocked));
        graph.add(std::move(object));
    }

    // Clearing keeps the capacity, so a caller that passes the same buffer again can avoid a new
    // allocation.
    out.clear();
    out.reserve(1024);
    // Every value matches its layout, so this cannot fail.
    qs::nrbf::write(graph, out);
}

std::vector<std::uint8_t> writeGameData(const GameData& data) {
    std::vector<std::uint8_t> out;
    writeGameData(data, out);
    return out;
}

std::unique_ptr<GameData> readGameData(std::span<const std::uint8_t> bytes, std::string& outWhy) {
    // A save holds seven objects; the limits leave room for other writers and keep damaged files small.
    ReadLimits limits;
    limits.maxObjects = 256;
    limits.maxElements = 4096;
    limits.maxTextBytes = 64 * 1024;
    limits.maxDepth = 8;
    const Layouts& l = layouts();
    // The game's own files name exactly these layouts, which the reader then shares instead of rebuilding.
    const std::shared_ptr<const ClassLayout> known[] = {l.game, l.car};
    ReadResult result = read(bytes, limits, known);
    if (!result) {
        outWhy = result.error;
        return nullptr;
    }
    const Graph& graph = *result.graph;

    const ClassObject* root = graph.classAt(graph.root);
    if (!isClass(root, *l.game, "GameData")) {
        outWhy = root ? "the file holds a " + root->layout->name + ", not a GameData"
                      : "the file holds no GameData record";
        return nullptr;
    }
    // The constructor already makes `carCount` gun entries, so the loop below can fill them in
    // place. An early return drops the half-filled record, and the caller sees a whole one or
    // none.
    auto data = std::make_unique<GameData>();
    Positions<GameData, gameInts.size()> gamePositions;
    if (!readInts(*root, gameInts, *l.game, gamePositions, *data, outWhy)) return nullptr;

    const Value* carsValue = memberOf(*root, *l.game, gameInts.size(), carDataMember);
    const ArrayObject* cars = carsValue ? graph.arrayAt(*carsValue) : nullptr;
    if (!cars) {
        outWhy = "GameData has no carData array";
        return nullptr;
    }
    // Screens index the entries by gun index, so a record with any other count is not a usable one.
    if (cars->items.size() != static_cast<std::size_t>(GameData::carCount)) {
        outWhy = "carData holds " + std::to_string(cars->items.size()) + " entries, not " +
                 std::to_string(GameData::carCount);
        return nullptr;
    }
    // Kept outside the loop so that entries sharing a layout have their positions worked out once.
    Positions<CarData, carInts.size()> carPositions;
    for (std::size_t i = 0; i < cars->items.size(); ++i) {
        const ClassObject* car = graph.classAt(cars->items[i]);
        if (!isClass(car, *l.car, "CarData")) {
            outWhy = "carData entry " + std::to_string(i) + " is not a CarData";
            return nullptr;
        }
        CarData& entry = data->carData[i];
        if (!readInts(*car, carInts, *l.car, carPositions, entry, outWhy)) return nullptr;
        const Value* unlocked = memberOf(*car, *l.car, carInts.size(), unlockedMember);
        if (!unlocked || !unlocked->isPrimitive(PrimitiveType::Boolean)) {
            outWhy = car->layout->name + " has no Boolean member unlocked";
            return nullptr;
        }
        entry.unlocked = unlocked->bits != 0;
    }
    return data;
}
