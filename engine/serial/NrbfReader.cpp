/*
 * Turns a byte stream into a graph in two phases. Reader::run first walks the records: readObject
 * sends each object record to its own reader, and members or items that are records come back
 * through valueRecord, so nested objects are read by recursion. Objects go into the graph in the
 * order they start, while values that refer to them keep the stream's ids. Once the end record is
 * seen, resolve replaces those ids, which lets a reference point forward. Reading methods return
 * false on failure, with the first reason kept in error_, and counters shared by the methods hold
 * the whole stream to the caller's limits.
 */
#include "serial/NrbfReader.h"

#include "serial/NrbfRecords.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>
#include <unordered_map>

namespace qs::nrbf {

namespace {

/// Values by the stream's ids. Writers number objects upwards, so those go in a sorted list; any other order
/// falls back to a hash map.
template <class T>
class IdTable {
public:
    // Looks in both the list and the map, so a true answer means that add would refuse this id.
    bool contains(std::int32_t id) const { return find(id) != nullptr; }
    // The pointer is good until the next add, which may regrow the list, so callers copy the value
    // or finish with it first.
    const T* find(std::int32_t id) const {
        auto it = std::lower_bound(sorted_.begin(), sorted_.end(), id,
                                   [](const auto& entry, std::int32_t key) { return entry.first < key; });
        if (it != sorted_.end() && it->first == id) return &it->second;
        // With ids in rising order the map stays empty, and a miss ends here without hashing.
        if (other_.empty()) return nullptr;
        auto found = other_.find(id);
        return found == other_.end() ? nullptr : &found->second;
    }
    void reserve(std::size_t n) { sorted_.reserve(n); }
    /// False if `id` is already there.
    bool add(std::int32_t id, T value) {
        // The id may sit in either container, so both are searched before inserting. With ids 1,
        // 2, 5, 3 the first three go to the list and 3, being below 5, goes to the map; a later 6
        // goes to the list again.
        if (contains(id)) return false;
        if (sorted_.empty() || id > sorted_.back().first)
            sorted_.emplace_back(id, std::move(value));
        else
            other_.emplace(id, std::move(value));
        return true;
    }

private:
    // Strictly ascending by id, which the binary search in find relies on. No id is in both
    // containers.
    std::vector<std::pair<std::int32_t, T>> sorted_;
    std::unordered_map<std::int32_t, T> other_;
};

// While reading, object values hold the stream's object id (as 32 bits); `resolve` turns them into indexes,
// or into strings where the id names a string record.
class Reader {
public:
    // Keeps pointers into `bytes` and a span over the known layouts without copying either, so
    // both must outlive the reader.
    Reader(std::span<const std::uint8_t> bytes, const ReadLimits& limits, KnownLayouts known)
        : begin_(bytes.data()), p_(bytes.data()), end_(bytes.data() + bytes.size()), limits_(limits),
          known_(known) {}

    // Call once per reader. On false, error() holds the reason and the graph is unfinished; take()
    // is meant for after a true result.
    bool run() {
        std::uint8_t type = 0;
        if (!byte(type)) return false;
        if (type != static_cast<std::uint8_t>(RecordType::SerializedStreamHeader))
            return fail("the stream does not start with a header");
        std::int32_t rootId = 0, headerId = 0, major = 0, minor = 0;
        // The order is fixed by the format. headerId is read to move past it and is not used
        // afterwards.
        if (!int32(rootId) || !int32(headerId) || !int32(major) || !int32(minor)) return false;
        if (major != 1 || minor != 0)
            return fail("version " + std::to_string(major) + "." + std::to_string(minor) + " is not 1.0");
        // Every object takes at least ten bytes; a small guess saves the first few regrowths.
        std::size_t guess = std::min<std::size_t>(remaining() / 10, 16);
        graph_.objects.reserve(guess);
        objectIds_.reserve(guess);

        // At the top level just libraries, object records and the end record are allowed. A bare
        // null or reference here is out of place, as nothing would hold it.
        for (;;) {
            if (!byte(type)) return false;
            auto record = static_cast<RecordType>(type);
            if (record == RecordType::MessageEnd) break;
            if (record == RecordType::BinaryLibrary) {
                if (!readLibrary()) return false;
                continue;
            }
            // The object is already stored in graph_ and can be found by its id, so the value that
            // refers to it is not needed here.
            Value ignored;
            if (!isObjectRecord(record)) return fail("record type " + std::to_string(type) + " out of place");
            if (!readObject(record, ignored)) return false;
        }

        // The root starts as a pending id like any other reference. If the id names a string
        // record, resolve makes the root a string value.
        graph_.root = Value::ref(static_cast<ObjectIndex>(static_cast<std::uint32_t>(rootId)));
        if (!resolve(graph_.root)) return fail("the root object " + std::to_string(rootId) + " is missing");
        // This waits until all records are read, because a reference may name an object that comes
        // later. Each value must pass through resolve just once: a second pass would take the
        // index for an id.
        for (Object& object : graph_.objects) {
            std::vector<Value>& values = std::holds_alternative<ClassObject>(object)
                                             ? std::get<ClassObject>(object).values
                                             : std::get<ArrayObject>(object).items;
            for (Value& v : values)
                if (v.isObject() && !resolve(v))
                    return fail("a reference to object " + std::to_string(static_cast<std::int32_t>(v.bits)) +
                                ", which the stream does not hold");
        }
        return true;
    }

    // Moves the graph out, so the reader holds nothing useful afterwards.
    Graph take() { return std::move(graph_); }
    const std::string& error() const { return error_; }

private:
    // Failures are rare and kept out of line, so that the reading paths stay short.
    [[gnu::cold, gnu::noinline]] bool fail(const char* why) { return fail(std::string(why)); }
    [[gnu::cold, gnu::noinline]] bool badPrimitive(PrimitiveType type) {
        return fail("primitive type " + std::to_string(static_cast<int>(type)) + " is not a value");
    }
    [[gnu::cold, gnu::noinline]] bool fail(std::string why) {
        // The first reason wins, so a caller up the stack may fail again without hiding the cause.
        // The offset is where the cursor stands now, which is often just past the bytes at fault.
        if (error_.empty()) error_ = "at byte " + std::to_string(p_ - begin_) + ": " + std::move(why);
        return false;
    }
    std::size_t remaining() const { return static_cast<std::size_t>(end_ - p_); }

    // Input ------------------------------------------------------------------------------------------------
    bool need(std::size_t n) {
        // Compares sizes and does not form p_ + n, which could point beyond the buffer.
        if (remaining() >= n) return true;
        return fail("the stream ends inside a record");
    }
    bool byte(std::uint8_t& out) {
        if (!need(1)) return false;
        out = *p_++;
        return true;
    }
    /// A little-endian unsigned integer of T's size, copied in one load.
    template <class T>
    bool fixed(T& out) {
        if (!need(sizeof(T))) return false;
        T v;
        // memcpy because p_ may have any alignment; a cast to T* would be undefined behaviour.
        std::memcpy(&v, p_, sizeof(T));
        if constexpr (std::endian::native == std::endian::big) {
            T swapped = 0;
            // Takes the loaded value's bytes from the lowest up and pushes them in from the right.
            // Stream bytes 12 34 (hex) load as 0x1234 on a big-endian machine and come out as
            // 0x3412, the little-endian reading.
            for (std::size_t i = 0; i < sizeof(T); ++i)
                swapped = static_cast<T>((swapped << 8) | ((v >> (8 * i)) & 0xff));
            v = swapped;
        }
        p_ += sizeof(T);
        out = v;
        return true;
    }
    /// As `fixed`, widened to 64 bits: signed kinds sign-extended, the others zero-extended.
    template <class T>
    bool widened(std::uint64_t& out) {
        // Read as unsigned, then cast to T so that the sign spreads. For Int16, bytes FE FF give
        // 0xFFFE, which is -2, and `out` becomes 0xFFFFFFFFFFFFFFFE; for UInt16 it stays 0xFFFE.
        std::make_unsigned_t<T> v = 0;
        if (!fixed(v)) return false;
        if constexpr (std::is_signed_v<T>)
            out = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<T>(v)));
        else
            out = v;
        return true;
    }
    bool int32(std::int32_t& out) {
        std::uint32_t v = 0;
        if (!fixed(v)) return false;
        out = static_cast<std::int32_t>(v);
        return true;
    }
    /// A count that must be zero or more and, as each item takes at least `minBytes`, fit in the input left.
    bool count(std::int32_t& out, std::size_t minBytes, const char* what) {
        if (!int32(out)) return false;
        if (out < 0) return fail(std::string("negative ") + what);
        // Dividing the input left, instead of multiplying the count, keeps the test free of
        // overflow. It runs before the caller sizes anything by the count.
        if (minBytes && static_cast<std::size_t>(out) > remaining() / minBytes)
            return fail(std::string(what) + " " + std::to_string(out) + " runs past the end of the stream");
        return true;
    }
    /// LengthPrefixedString: a length in 7-bit groups (at most five bytes, at most 2^31 - 1), then UTF-8.
    bool decimal(Value& out) {
        // A Decimal arrives as text, so it is read as a string and counts against the text budget.
        // Only the bits are set here, since primitive() has already set the kind and type.
        std::string digits;
        if (!string(digits)) return false;
        out.bits = graph_.decimal(std::move(digits)).bits;
        return true;
    }
    // The length comes seven bits at a time, lowest group first, with the high bit meaning that
    // more follow. Bytes AC 02 (hex) give 44 + (2 << 7) = 300.
    bool string(std::string& out) {
        std::uint32_t length = 0;
        for (int shift = 0;; shift += 7) {
            std::uint8_t b = 0;
            if (!byte(b)) return false;
            // Four groups have filled 28 bits, so the fifth byte may add three more. The mask also
            // covers its continuation bit, so the loop ends here at the latest.
            if (shift == 28 && (b & 0xf8)) return fail("a string length does not fit 31 bits");
            length |= static_cast<std::uint32_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) break;
        }
        // Both this test and the budget come before the assignment, so a length that the input
        // cannot back allocates nothing.
        if (length > remaining())
            return fail("a string of " + std::to_string(length) + " bytes runs past the end");
        if (!spendText(length)) return false;
        out.assign(reinterpret_cast<const char*>(p_), length);
        p_ += length;
        return true;
    }
    bool spendText(std::size_t n) {
        // text_ never exceeds the limit, so the subtraction cannot wrap, whereas text_ + n could.
        // spendElements works the same way.
        if (n > limits_.maxTextBytes - text_) return fail("more string text than the limit allows");
        text_ += n;
        return true;
    }
    bool spendElements(std::size_t n) {
        if (n > limits_.maxElements - elements_)
            return fail("more members and elements than the limit allows");
        elements_ += n;
        return true;
    }

    bool primitive(PrimitiveType type, Value& out) {
        // Set in place: most values are plain numbers, and building a whole Value each time costs.
        out.kind = Value::Kind::Primitive;
        out.primitive = type;
        out.bits = 0;
        switch (type) {
        case PrimitiveType::Boolean: {
            std::uint8_t b = 0;
            if (!fixed(b)) return false;
            // Any nonzero byte counts as true and is stored as 1.
            out.bits = b != 0;
            return true;
        }
        case PrimitiveType::Char:
            return utf8(out.bits);
        case PrimitiveType::Decimal:
            return decimal(out);
        case PrimitiveType::Byte:
            return widened<std::uint8_t>(out.bits);
        case PrimitiveType::SByte:
            return widened<std::int8_t>(out.bits);
        case PrimitiveType::Int16:
            return widened<std::int16_t>(out.bits);
        case PrimitiveType::UInt16:
            return widened<std::uint16_t>(out.bits);
        case PrimitiveType::Int32:
            return widened<std::int32_t>(out.bits);
        case PrimitiveType::UInt32:
        case PrimitiveType::Single:
            // A Single is kept as its raw 32 bits, with the upper half zero; no conversion to a
            // number takes place.
            return widened<std::uint32_t>(out.bits);
        case PrimitiveType::Int64:
        case PrimitiveType::UInt64:
        case PrimitiveType::Double:
        case PrimitiveType::TimeSpan:
        case PrimitiveType::DateTime:
            // All of these take eight bytes and are stored as their raw bits, so whoever reads the
            // value must go by `primitive` to interpret them.
            return fixed(out.bits);
        default:
            return badPrimitive(type);
        }
    }
    /// A .NET char: one UTF-16 unit, sent as one to three bytes of UTF-8.
    bool utf8(std::uint64_t& out) {
        std::uint8_t lead = 0;
        if (!byte(lead)) return false;
        // The lead byte tells how many bytes follow. Stray continuation bytes and the leads of
        // four-byte sequences give -1, the latter because such a character needs two UTF-16 units.
        int more = lead < 0x80 ? 0 : (lead & 0xe0) == 0xc0 ? 1 : (lead & 0xf0) == 0xe0 ? 2 : -1;
        if (more < 0) return fail("a char is not one UTF-16 unit of UTF-8");
        // Keeps the payload bits of the lead byte; the loop then adds six per byte. E2 82 AC (hex)
        // goes 0x2, 0x82, 0x20AC.
        std::uint32_t c = more == 0 ? lead : more == 1 ? (lead & 0x1fu) : (lead & 0x0fu);
        for (int i = 0; i < more; ++i) {
            std::uint8_t b = 0;
            if (!byte(b)) return false;
            if ((b & 0xc0) != 0x80) return fail("a char is not valid UTF-8");
            c = (c << 6) | (b & 0x3fu);
        }
        // Refuses overlong forms, such as C0 80 for zero, and the surrogates D800 to DFFF, which
        // have no valid UTF-8 form.
        if ((more == 1 && c < 0x80) || (more == 2 && (c < 0x800 || (c >= 0xd800 && c < 0xe000))))
            return fail("a char is not valid UTF-8");
        out = c;
        return true;
    }

    // Types
    // --------------------------------------------------------------------------------------------------
    bool binaryType(MemberType& out) {
        std::uint8_t kind = 0;
        if (!byte(kind)) return false;
        // The range is checked before the cast, so later switches see just the kinds the format
        // defines.
        if (kind > static_cast<std::uint8_t>(BinaryType::PrimitiveArray))
            return fail("binary type " + std::to_string(kind) + " is unknown");
        out.kind = static_cast<BinaryType>(kind);
        return true;
    }
    bool typeInfo(MemberType& t) {
        // Reads what follows a type's kind byte: a primitive type, a class name, or a class name
        // with a library id. The other kinds have nothing more, so no bytes are taken for them.
        switch (t.kind) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray: {
            std::uint8_t p = 0;
            if (!byte(p)) return false;
            t.primitive = static_cast<PrimitiveType>(p);
            if (!isValuePrimitive(t.primitive))
                return fail("primitive type " + std::to_string(p) + " is not a value");
            return true;
        }
        case BinaryType::SystemClass:
            return string(t.className);
        case BinaryType::Class: {
            std::int32_t libraryId = 0;
            if (!string(t.className) || !int32(libraryId)) return false;
            return libraryName(libraryId, t.library);
        }
        default:
            return true;
        }
    }
    bool libraryName(std::int32_t id, std::string& out) {
        const std::string* name = libraries_.find(id);
        if (!name) return fail("library " + std::to_string(id) + " is not defined before its use");
        // The name is copied out because a library id has meaning only within this stream, while
        // layouts live on in the graph.
        out = *name;
        return true;
    }
    bool readLibrary() {
        std::int32_t id = 0;
        std::string name;
        if (!int32(id) || !string(name)) return false;
        if (!libraries_.add(id, std::move(name)))
            return fail("library " + std::to_string(id) + " is defined twice");
        return true;
    }

    // Objects
    // ------------------------------------------------------------------------------------------------
    static bool isObjectRecord(RecordType t) {
        // These are the records that carry an object id of their own. Everything else, method
        // calls and a second header included, is refused wherever an object is expected.
        switch (t) {
        case RecordType::ClassWithId:
        case RecordType::SystemClassWithMembers:
        case RecordType::ClassWithMembers:
        case RecordType::SystemClassWithMembersAndTypes:
        case RecordType::ClassWithMembersAndTypes:
        case RecordType::BinaryObjectString:
        case RecordType::BinaryArray:
        case RecordType::ArraySinglePrimitive:
        case RecordType::ArraySingleObject:
        case RecordType::ArraySingleString:
            return true;
        default:
            return false;
        }
    }

    /// Claims an object id; strings and other objects share one id space.
    bool claim(std::int32_t id) {
        // Checks the id without recording it: addObject or readString does that once the record's
        // fixed part is read. No other object may be read in between, or it could take the same id
        // unnoticed.
        if (++objectCount_ > limits_.maxObjects) return fail("more objects than the limit allows");
        if (objectIds_.contains(id) || strings_.contains(id))
            return fail("object " + std::to_string(id) + " is defined twice");
        return true;
    }
    /// Adds an empty object under `id`; its contents are filled in once read, as reading them may add more.
    ObjectIndex addObject(std::int32_t id, Object object) {
        // Hands back an index and not a reference, because nested objects append to the same
        // vector and may move its contents.
        auto index = static_cast<ObjectIndex>(graph_.objects.size());
        graph_.objects.push_back(std::move(object));
        objectIds_.add(id, index);
        return index;
    }
    // A negative id goes through unsigned and back unchanged: -1 is held as 0xFFFFFFFF, and
    // resolve turns it into -1 again.
    static Value pending(std::int32_t id) { return Value::ref(static_cast<std::uint32_t>(id)); }

    /// One object record (its type byte already read); `out` refers to it.
    bool readObject(RecordType record, Value& out) {
        // Bounds the recursion through readClass, readItems and valueRecord, and so the use of the
        // call stack. References to objects defined elsewhere add no depth, so a long chain linked
        // by ids is fine.
        if (depth_ >= limits_.maxDepth) return fail("objects are nested deeper than the limit allows");
        ++depth_;
        bool ok = false;
        switch (record) {
        case RecordType::BinaryObjectString:
            ok = readString(out);
            break;
        case RecordType::BinaryArray:
            ok = readBinaryArray(out);
            break;
        case RecordType::ArraySinglePrimitive:
            ok = readPrimitiveArray(out);
            break;
        case RecordType::ArraySingleObject:
            ok = readSingleArray(MemberType::object(), out);
            break;
        case RecordType::ArraySingleString:
            ok = readSingleArray(MemberType::string(), out);
            break;
        // Callers let through just what isObjectRecord accepts, so the class records are what is
        // left.
        default:
            ok = readClass(record, out);
            break;
        }
        --depth_;
        return ok;
    }

    bool readString(Value& out) {
        std::int32_t id = 0;
        std::string text;
        if (!int32(id) || !claim(id) || !string(text)) return false;
        // The value holds the text's index in the graph at once and needs no resolving. The id is
        // recorded for references to the same string from elsewhere.
        out = graph_.string(std::move(text));
        strings_.add(id, out.bits);
        return true;
    }

    bool readClass(RecordType record, Value& out) {
        std::int32_t id = 0;
        if (!int32(id) || !claim(id)) return false;
        std::shared_ptr<const ClassLayout> layout;
        // This record brings no layout of its own but names the id of an earlier object whose
        // record did, and shares that object's layout.
        if (record == RecordType::ClassWithId) {
            std::int32_t metadataId = 0;
            if (!int32(metadataId)) return false;
            const std::shared_ptr<const ClassLayout>* known = layouts_.find(metadataId);
            if (!known)
                return fail("class metadata " + std::to_string(metadataId) +
                            " is not defined before its use");
            layout = *known;
        } else {
            layout = knownLayout(record);
            if (!layout) {
                auto made = std::make_shared<ClassLayout>();
                if (!readLayout(record, *made)) return false;
                layout = std::move(made);
            }
            // Done before the members are read, so an object nested in this one may already name
            // its layout. ClassWithId records add no entry, so a metadata id must name the record
            // that carried the layout.
            layouts_.add(id, layout);
        }
        std::size_t n = layout->memberNames.size();
        // Paid before the vector is sized, and for each object anew, even when the layout is
        // shared.
        if (!spendElements(n)) return false;
        // Added before its members, so an outer object has a lower index than those nested in it:
        // a class holding one new object gets index 0 and the inner one 1.
        ObjectIndex index = addObject(id, ClassObject{layout, {}});
        std::vector<Value> values(n);
        for (std::size_t i = 0; i < n; ++i) {
            const MemberType& t = layout->memberTypes[i];
            // With four bytes known to be there, the read below cannot fail and its result is
            // ignored. Shorter input takes the next branch, which reports the end of the stream.
            if (t.kind == BinaryType::Primitive && t.primitive == PrimitiveType::Int32 && remaining() >= 4) {
                // Most members of most records are Int32: read in place.
                std::uint32_t v = 0;
                fixed(v);
                values[i] = Value::int32(static_cast<std::int32_t>(v));
            } else if (t.kind == BinaryType::Primitive) {
                if (!primitive(t.primitive, values[i])) return false;
            } else if (!valueRecord(values[i], nullptr)) {
                return false;
            }
        }
        // Looked up again by index, because reading the members may have regrown the objects
        // vector.
        std::get<ClassObject>(graph_.objects[index]).values = std::move(values);
        out = pending(id);
        return true;
    }

    /// A known layout that the class record here describes exactly, read past; else nullptr, with nothing
    /// read. Matching compares the bytes in place, so a known class costs no allocation.
    std::shared_ptr<const ClassLayout> knownLayout(RecordType record) {
        // The other class records lack member types, so they could not show an exact match.
        if (record != RecordType::ClassWithMembersAndTypes &&
            record != RecordType::SystemClassWithMembersAndTypes)
            return nullptr;
        const std::uint8_t* start = p_;
        for (const std::shared_ptr<const ClassLayout>& known : known_) {
            p_ = start;
            // On a match the cursor stands just past the layout, at the first member's value. The
            // names read this way are not charged to the text or element budgets. Null entries in
            // the caller's list are skipped.
            if (known && matches(*known, record == RecordType::ClassWithMembersAndTypes)) return known;
        }
        p_ = start;
        return nullptr;
    }
    // The matching reads never fail: a mismatch or a damaged record falls back to the full reading, which
    // reports the damage.
    bool peekString(std::string_view expected) {
        std::uint32_t length = 0;
        // Up to five groups, as in string(), but without an error. The cursor may be left partway
        // on a mismatch; knownLayout puts it back.
        for (int shift = 0; shift < 35; shift += 7) {
            if (p_ == end_) return false;
            std::uint8_t b = *p_++;
            length |= static_cast<std::uint32_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) {
                if (length != expected.size() || remaining() < length) return false;
                if (std::memcmp(p_, expected.data(), length) != 0) return false;
                p_ += length;
                return true;
            }
        }
        return false;
    }
    bool peekByte(std::uint8_t expected) {
        if (p_ == end_ || *p_ != expected) return false;
        ++p_;
        return true;
    }
    bool peekLibrary(const std::string& expected) {
        // Tested first so that int32 cannot fail. A failure would set error_, and the full reading
        // that follows could then no longer report its own reason.
        if (remaining() < 4) return false;
        std::int32_t id = 0;
        int32(id);
        const std::string* name = libraries_.find(id);
        return name && *name == expected;
    }
    bool matches(const ClassLayout& known, bool withLibrary) {
        std::size_t n = known.memberNames.size();
        // A layout with a library fits just the record kind that has one, and the reverse. The
        // sizes are compared because the caller built this layout, and readClass indexes the types
        // by the count of names.
        if (withLibrary == known.library.empty() || known.memberTypes.size() != n) return false;
        if (!peekString(known.name) || remaining() < 4) return false;
        std::int32_t members = 0;
        int32(members);
        if (members < 0 || static_cast<std::size_t>(members) != n) return false;
        // Follows the order that readLayout reads: names, then all kinds, then the extra type
        // data, then the library. A change to one must be made in the other.
        for (const std::string& name : known.memberNames)
            if (!peekString(name)) return false;
        for (const MemberType& t : known.memberTypes)
            if (!peekByte(static_cast<std::uint8_t>(t.kind))) return false;
        for (const MemberType& t : known.memberTypes) {
            switch (t.kind) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray:
                if (!peekByte(static_cast<std::uint8_t>(t.primitive))) return false;
                break;
            case BinaryType::SystemClass:
                if (!peekString(t.className)) return false;
                break;
            case BinaryType::Class:
                if (!peekString(t.className) || !peekLibrary(t.library)) return false;
                break;
            default:
                break;
            }
        }
        return !withLibrary || peekLibrary(known.library);
    }

    bool readLayout(RecordType record, ClassLayout& layout) {
        std::int32_t members = 0;
        // Every name takes at least its length byte, so a member count above the bytes left is
        // refused before the vectors are sized.
        if (!string(layout.name) || !count(members, 1, "member count")) return false;
        auto n = static_cast<std::size_t>(members);
        // The layout's members count against the budget as well as each object's values.
        if (!spendElements(n)) return false;
        layout.memberNames.resize(n);
        for (std::string& name : layout.memberNames)
            if (!string(name)) return false;
        // Records without types leave all members as objects, so readClass reads a record for
        // each.
        layout.memberTypes.assign(n, MemberType::object());
        bool typed = record == RecordType::SystemClassWithMembersAndTypes ||
                     record == RecordType::ClassWithMembersAndTypes;
        if (typed) {
            // The stream lists the kinds of all members first and the extra data afterwards, hence
            // two loops.
            for (MemberType& t : layout.memberTypes)
                if (!binaryType(t)) return false;
            for (MemberType& t : layout.memberTypes)
                if (!typeInfo(t)) return false;
        }
        if (record == RecordType::ClassWithMembers || record == RecordType::ClassWithMembersAndTypes) {
            std::int32_t libraryId = 0;
            if (!int32(libraryId) || !libraryName(libraryId, layout.library)) return false;
        }
        return true;
    }

    /// A value that stands as a record: an object (written in place), a reference, a null, a typed primitive,
    /// or, inside arrays only (`outNulls` set), a run of nulls. Library records may come first.
    bool valueRecord(Value& out, std::size_t* outNulls) {
        for (;;) {
            std::uint8_t type = 0;
            if (!byte(type)) return false;
            auto record = static_cast<RecordType>(type);
            switch (record) {
            case RecordType::BinaryLibrary:
                if (!readLibrary()) return false;
                continue;
            case RecordType::MemberReference: {
                std::int32_t id = 0;
                if (!int32(id)) return false;
                // The id is not looked up yet, as it may belong to an object still to come.
                out = pending(id);
                return true;
            }
            case RecordType::ObjectNull:
                out = Value::null();
                return true;
            case RecordType::MemberPrimitiveTyped: {
                std::uint8_t p = 0;
                if (!byte(p)) return false;
                if (!isValuePrimitive(static_cast<PrimitiveType>(p)))
                    return fail("primitive type " + std::to_string(p) + " is not a value");
                return primitive(static_cast<PrimitiveType>(p), out);
            }
            case RecordType::ObjectNullMultiple256:
            case RecordType::ObjectNullMultiple: {
                if (!outNulls) return fail("a run of nulls outside an array");
                std::int32_t nulls = 0;
                // The two records differ just in the width of the count: one byte, or an Int32.
                if (record == RecordType::ObjectNullMultiple256) {
                    std::uint8_t b = 0;
                    if (!byte(b)) return false;
                    nulls = b;
                } else if (!int32(nulls)) {
                    return false;
                }
                // Tested while still signed, since a negative count would become a huge size in
                // the cast.
                if (nulls < 1) return fail("an empty run of nulls");
                *outNulls = static_cast<std::size_t>(nulls);
                out = Value::null();
                return true;
            }
            default:
                if (!isObjectRecord(record))
                    return fail("record type " + std::to_string(type) + " out of place");
                return readObject(record, out);
            }
        }
    }

    bool readBinaryArray(Value& out) {
        std::int32_t id = 0, rank = 0, length = 0;
        std::uint8_t arrayType = 0;
        if (!int32(id) || !claim(id) || !byte(arrayType) || !int32(rank)) return false;
        auto kind = static_cast<BinaryArrayType>(arrayType);
        // Jagged arrays are read like single ones, their inner arrays being ordinary object
        // records. The offset kinds add a lower bound after the length.
        bool offset = kind == BinaryArrayType::SingleOffset || kind == BinaryArrayType::JaggedOffset;
        if (kind != BinaryArrayType::Single && kind != BinaryArrayType::Jagged && !offset)
            return fail("array type " + std::to_string(arrayType) + " is not a single-dimension array");
        if (rank != 1) return fail("an array of rank " + std::to_string(rank) + " is not supported");
        if (!int32(length)) return false;
        // The length is not compared with the input left, because one short run of nulls can fill
        // many items. The element budget in readItems bounds it.
        if (length < 0) return fail("negative array length");
        if (offset) {
            std::int32_t lowerBound = 0;
            if (!int32(lowerBound)) return false;
            if (lowerBound != 0) return fail("an array with a lower bound other than zero is not supported");
        }
        MemberType element;
        if (!binaryType(element) || !typeInfo(element)) return false;
        return readItems(id, std::move(element), static_cast<std::size_t>(length), out);
    }

    bool readPrimitiveArray(Value& out) {
        std::int32_t id = 0, length = 0;
        std::uint8_t p = 0;
        if (!int32(id) || !claim(id) || !int32(length) || !byte(p)) return false;
        auto type = static_cast<PrimitiveType>(p);
        if (!isValuePrimitive(type)) return fail("primitive type " + std::to_string(p) + " is not a value");
        if (length < 0) return fail("negative array length");
        // Char and Decimal vary in size but take at least one byte. With 12 bytes left and
        // eight-byte Doubles, 12 / 8 = 1, so a length of 2 is refused.
        std::size_t minBytes = primitiveSize(type) ? static_cast<std::size_t>(primitiveSize(type)) : 1;
        if (static_cast<std::size_t>(length) > remaining() / minBytes)
            return fail("array length " + std::to_string(length) + " runs past the end of the stream");
        return readItems(id, MemberType::of(type), static_cast<std::size_t>(length), out);
    }

    bool readSingleArray(MemberType element, Value& out) {
        std::int32_t id = 0, length = 0;
        if (!int32(id) || !claim(id) || !int32(length)) return false;
        if (length < 0) return fail("negative array length");
        return readItems(id, std::move(element), static_cast<std::size_t>(length), out);
    }

    bool readItems(std::int32_t id, MemberType element, std::size_t length, Value& out) {
        if (!spendElements(length)) return false;
        bool raw = element.kind == BinaryType::Primitive;
        // `element` is copied, not moved, as the loop below still uses it.
        ObjectIndex index = addObject(id, ArrayObject{element, {}});
        std::vector<Value> items;
        // Runs of nulls let a short stream describe a long array, so room is made as items arrive.
        items.reserve(std::min(length, remaining()));
        while (items.size() < length) {
            Value v;
            std::size_t nulls = 1;
            if (raw ? !primitive(element.primitive, v) : !valueRecord(v, &nulls)) return false;
            // The loop keeps items.size() below length, so the subtraction cannot wrap. With
            // length 10 and 4 items in place, a run of 7 exceeds the 6 left and fails.
            if (nulls > length - items.size()) return fail("a run of nulls runs past the end of its array");
            // One item may be any value, so it is moved in; a longer run is appended as default
            // Values, which stand for the nulls.
            if (nulls == 1)
                items.push_back(std::move(v));
            else
                items.resize(items.size() + nulls);
        }
        std::get<ArrayObject>(graph_.objects[index]).items = std::move(items);
        out = pending(id);
        return true;
    }

    /// Turns a pending id into the object's index, or into the string it names.
    bool resolve(Value& v) {
        auto id = static_cast<std::int32_t>(static_cast<std::uint32_t>(v.bits));
        // claim keeps object and string ids apart, so the order of the two lookups does not
        // matter.
        if (const ObjectIndex* index = objectIds_.find(id)) {
            v.bits = *index;
            return true;
        }
        if (const std::uint64_t* text = strings_.find(id)) {
            v.kind = Value::Kind::String;
            v.bits = *text;
            return true;
        }
        return false;
    }

    // Used just to work out the byte offset in error messages.
    const std::uint8_t* begin_;
    // The next byte to read; it stays between begin_ and end_.
    const std::uint8_t* p_;
    const std::uint8_t* end_;
    ReadLimits limits_;
    // A view of the caller's list, not a copy.
    KnownLayouts known_;
    std::string error_;
    Graph graph_;
    // Maps stream ids to places in graph_.objects; strings are not in here.
    IdTable<ObjectIndex> objectIds_;
    IdTable<std::uint64_t> strings_; // the index of each string record's text
    IdTable<std::string> libraries_;
    // By the id of the object whose record carried the layout.
    IdTable<std::shared_ptr<const ClassLayout>> layouts_;
    // This count, elements_ and text_ cover the whole stream and only rise.
    std::size_t objectCount_ = 0;
    std::size_t elements_ = 0;
    std::size_t text_ = 0;
    int depth_ = 0;
};

} // namespace

ReadResult read(std::span<const std::uint8_t> bytes, const ReadLimits& limits, KnownLayouts known) {
    Reader reader(bytes, limits, known);
    ReadResult result;
    // On failure the partly built graph is dropped with the reader, so a result has either a graph
    // or a reason.
    if (reader.run())
        result.graph = reader.take();
    else
        result.error = reader.error();
    return result;
}

} // namespace qs::nrbf
