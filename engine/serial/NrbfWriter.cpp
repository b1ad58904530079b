/*
 * Turns an object graph into one binary stream appended to the caller's vector. write() makes a
 * Writer for a single run: run() emits the header, gives the root its id and works through a queue
 * of objects, with writeClass or writeArray writing each body and idFor() queueing an object when
 * a value first refers to it. Objects, strings and libraries draw their ids from one counter, so
 * the order of calls decides both ids and layout. When run() returns false, write() cuts the
 * vector back to its old length.
 */
#include "serial/NrbfWriter.h"

#include "serial/NrbfRecords.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace qs::nrbf {

namespace {

/// Where a value sits, described only when something is wrong with it.
struct Where {
    const ClassLayout* layout = nullptr; ///< null: an array element
    std::size_t member = 0;
    std::string text() const {
        return layout ? "member " + layout->memberNames[member] + " of " + layout->name : "an array element";
    }
};

// Serves one run, since ids, queue and counter are not reset. It keeps references to the graph and
// the output, and pointers to layouts and library names inside the graph, so the graph must stay
// alive and unchanged meanwhile.
class Writer {
public:
    Writer(const Graph& graph, std::vector<std::uint8_t>& out)
        : graph_(graph), out_(out), used_(out.size()) {}
    /// Cuts the output to what was written.
    void finish() { out_.resize(used_); }

    bool run() {
        ids_.assign(graph_.objects.size(), 0);
        queue_.reserve(graph_.objects.size());
        layouts_.reserve(8);
        libraries_.reserve(4);
        std::int32_t rootId = 1;
        const Value& root = graph_.root;
        if (root.isObject()) {
            if (!known(root)) return fail("the root refers to no object of the graph");
            ids_[root.object()] = nextId_++;
            queue_.push_back(root.object());
        } else if (root.kind == Value::Kind::String) {
            // The string root takes id 1 directly from rootId, so the counter has to move past it
            // by hand.
            nextId_ = 2;
        } else {
            return fail("the root must be an object or a string");
        }

        byte(RecordType::SerializedStreamHeader);
        int32(rootId);
        int32(-1); // header id: no remoting headers follow
        int32(1);  // major version
        int32(0);  // minor version
        if (root.kind == Value::Kind::String) {
            byte(RecordType::BinaryObjectString);
            int32(rootId);
            if (!text(root, Where{})) return false;
        }
        // Writing an object can append to queue_, so the loop goes by index and reads the size
        // again on each pass. It ends because an object is queued only once, even in a cycle.
        for (std::size_t next = 0; next < queue_.size(); ++next) {
            ObjectIndex index = queue_[next];
            const Object& object = graph_.objects[index];
            bool ok = std::holds_alternative<ClassObject>(object)
                          ? writeClass(ids_[index], std::get<ClassObject>(object))
                          : writeArray(ids_[index], std::get<ArrayObject>(object));
            if (!ok) return false;
        }
        byte(RecordType::MessageEnd);
        return true;
    }

    const std::string& error() const { return error_; }

private:
    bool fail(std::string why) {
        // The first error is kept, as it is the one nearest the cause.
        if (error_.empty()) error_ = std::move(why);
        return false;
    }
    // The raw bits are checked as well as the index, so a value wider than 32 bits is refused even
    // if object() yields an index within range.
    bool known(const Value& v) const { return v.object() < graph_.objects.size() && v.bits <= 0xffffffffu; }

    // Output ----------------------------------------------------------------------------------------------
    // The output grows in large steps and is cut to size at the end, so each write is a check and a copy.
    std::uint8_t* room(std::size_t n) {
        if (n > out_.size() - used_) out_.resize(std::max(out_.size() * 2, used_ + n + 512));
        std::uint8_t* at = out_.data() + used_;
        used_ += n;
        return at;
    }
    void byte(std::uint8_t b) { *room(1) = b; }
    void byte(RecordType t) { byte(static_cast<std::uint8_t>(t)); }
    // Writes the low `size` bytes, least significant first, whatever the host's byte order: 0x0102
    // in four bytes becomes 02 01 00 00.
    void raw(std::uint64_t v, int size) {
        std::uint8_t* at = room(static_cast<std::size_t>(size));
        for (int i = 0; i < size; ++i)
            at[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    void int32(std::int32_t v) { raw(static_cast<std::uint32_t>(v), 4); }
    bool string(std::string_view s) {
        if (s.size() > 0x7fffffffu) return fail("a string is longer than the format allows");
        auto n = static_cast<std::uint32_t>(s.size());
        // The byte length goes out in groups of seven bits, lowest first, with the high bit set
        // while more follow: 300 becomes AC 02. Testing at the end makes an empty string still
        // write its single 0 byte.
        do {
            std::uint8_t b = n & 0x7f;
            n >>= 7;
            byte(n ? static_cast<std::uint8_t>(b | 0x80) : b);
        } while (n);
        if (!s.empty()) std::memcpy(room(s.size()), s.data(), s.size());
        return true;
    }

    /// The text a string or Decimal value names in the graph.
    bool text(const Value& v, const Where& where) {
        if (v.bits >= graph_.texts.size()) return fail(where.text() + " names no text of the graph");
        return string(graph_.texts[v.bits]);
    }
    // The value must have exactly the declared type; nothing is converted. Char and Decimal are
    // handled apart because their encoded length varies, while the rest are copied at the width
    // primitiveSize gives.
    bool primitive(const Value& v, PrimitiveType type, const Where& where) {
        if (!v.isPrimitive(type)) return fail(where.text() + " is not a " + std::string(primitiveName(type)));
        switch (type) {
        case PrimitiveType::Boolean:
            byte(v.bits ? 1 : 0);
            return true;
        case PrimitiveType::Char:
            return utf8(v.bits, where);
        case PrimitiveType::Decimal:
            return text(v, where);
        default:
            break;
        }
        int size = primitiveSize(type);
        if (size == 0) return fail(where.text() + " has a type that cannot be written");
        raw(v.bits, size);
        return true;
    }
    bool utf8(std::uint64_t c, const Where& where) {
        // A .NET char is one UTF-16 unit, so it is at most three bytes and never a surrogate.
        if (c >= 0xd800 && (c < 0xe000 || c > 0xffff)) return fail(where.text() + " is not a single char");
        if (c < 0x80) {
            byte(static_cast<std::uint8_t>(c));
        } else if (c < 0x800) {
            byte(static_cast<std::uint8_t>(0xc0 | (c >> 6)));
            byte(static_cast<std::uint8_t>(0x80 | (c & 0x3f)));
        } else {
            // Three bytes carry 4, 6 and 6 bits: 0x20AC becomes E2 82 AC.
            byte(static_cast<std::uint8_t>(0xe0 | (c >> 12)));
            byte(static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3f)));
            byte(static_cast<std::uint8_t>(0x80 | (c & 0x3f)));
        }
        return true;
    }

    // Ids and libraries -------------------------------------------------------------------------------------
    std::int32_t idFor(ObjectIndex index) {
        if (ids_[index] == 0) {
            ids_[index] = nextId_++;
            queue_.push_back(index);
        }
        return ids_[index];
    }
    /// Writes the library record the first time a library is named.
    std::int32_t library(const std::string& name) {
        for (const auto& [known, id] : libraries_)
            if (*known == name) return id;
        std::int32_t id = nextId_++;
        libraries_.emplace_back(&name, id);
        byte(RecordType::BinaryLibrary);
        int32(id);
        string(name);
        return id;
    }
    // Called for its side effect: it gets a member type's library record out before the enclosing
    // record starts.
    void librariesOf(const MemberType& t) {
        if (t.kind == BinaryType::Class) library(t.library);
    }
    // Writes what follows a kind byte: a primitive code, a class name, or a class name with its
    // library id. The other kinds need nothing more.
    bool typeInfo(const MemberType& t) {
        switch (t.kind) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray:
            if (!isValuePrimitive(t.primitive)) return fail("a member type names no primitive");
            byte(static_cast<std::uint8_t>(t.primitive));
            return true;
        case BinaryType::SystemClass:
            return string(t.className);
        case BinaryType::Class:
            if (!string(t.className)) return false;
            // The library was already written through librariesOf(), so this only looks up its id
            // and puts no record inside the current one.
            int32(library(t.library));
            return true;
        default:
            return true;
        }
    }

    // Values ------------------------------------------------------------------------------------------------
    /// A value that stands as a record of its own: null, a string, a reference, or a typed primitive where
    /// the declared type is Object.
    bool record(const Value& v, BinaryType declared, const Where& where) {
        switch (v.kind) {
        case Value::Kind::Null:
            byte(RecordType::ObjectNull);
            return true;
        case Value::Kind::String:
            byte(RecordType::BinaryObjectString);
            // Each string value takes a fresh id and is written in full, even when the same text
            // has gone out before.
            int32(nextId_++);
            return text(v, where);
        case Value::Kind::Object:
            if (!known(v)) return fail(where.text() + " refers to no object of the graph");
            byte(RecordType::MemberReference);
            // Only the reference is written here; run() writes the object itself when its turn in
            // the queue comes.
            int32(idFor(v.object()));
            return true;
        case Value::Kind::Primitive:
            // Only an Object slot can hold a primitive as a record, and the type code goes before
            // the value because the declaration does not tell the reader which primitive it is.
            if (declared != BinaryType::Object)
                return fail(where.text() + " holds a primitive but is not declared as Object");
            if (!isValuePrimitive(v.primitive)) return fail(where.text() + " holds no primitive");
            byte(RecordType::MemberPrimitiveTyped);
            byte(static_cast<std::uint8_t>(v.primitive));
            return primitive(v, v.primitive, where);
        }
        return fail(where.text() + " has an unknown kind");
    }

    bool writeClass(std::int32_t id, const ClassObject& c) {
        if (!c.layout) return fail("a class object has no layout");
        const ClassLayout& layout = *c.layout;
        std::size_t n = layout.memberNames.size();
        // Checked before any byte of the record, because the loops below use one index for names,
        // types and values.
        if (layout.memberTypes.size() != n || c.values.size() != n)
            return fail("class " + layout.name + " has " + std::to_string(c.values.size()) + " values for " +
                        std::to_string(n) + " members");

        // Ids start at 1, so 0 can stand for a layout not yet written. Layouts are matched by
        // address: two equal layouts stored separately are both written in full.
        std::int32_t metadata = 0;
        for (const auto& [known, knownId] : layouts_)
            if (known == &layout) metadata = knownId;
        if (metadata) {
            byte(RecordType::ClassWithId);
            int32(id);
            int32(metadata);
        } else {
            // Libraries must be named before the record that uses them.
            std::int32_t libraryId = layout.library.empty() ? 0 : library(layout.library);
            for (const MemberType& t : layout.memberTypes)
                librariesOf(t);
            // The layout is known by the id of the first object that carried it. If that object
            // has id 1, a later one with id 3 writes ClassWithId, 3, 1 and then its values.
            layouts_.emplace_back(&layout, id);
            byte(layout.library.empty() ? RecordType::SystemClassWithMembersAndTypes
                                        : RecordType::ClassWithMembersAndTypes);
            int32(id);
            if (!string(layout.name)) return false;
            int32(static_cast<std::int32_t>(n));
            for (const std::string& name : layout.memberNames)
                if (!string(name)) return false;
            // All kind bytes come first and the extra type details follow in a second pass, so the
            // two loops cannot be merged.
            for (const MemberType& t : layout.memberTypes)
                byte(static_cast<std::uint8_t>(t.kind));
            for (const MemberType& t : layout.memberTypes)
                if (!typeInfo(t)) return false;
            if (libraryId) int32(libraryId);
        }
        for (std::size_t i = 0; i < n; ++i) {
            const MemberType& t = layout.memberTypes[i];
            const Value& v = c.values[i];
            Where where{&layout, i};
            // A Primitive member is written as bare bytes, since the layout already gives its
            // type; other members need a record tag.
            bool ok =
                t.kind == BinaryType::Primitive ? primitive(v, t.primitive, where) : record(v, t.kind, where);
            if (!ok) return false;
        }
        return true;
    }

    bool writeArray(std::int32_t id, const ArrayObject& a) {
        const MemberType& t = a.element;
        if (a.items.size() > 0x7fffffffu) return fail("an array is longer than the format allows");
        auto length = static_cast<std::int32_t>(a.items.size());
        // The element type is stated once for the whole array, so the items follow without tags
        // and nulls are refused by primitive().
        if (t.kind == BinaryType::Primitive) {
            if (!isValuePrimitive(t.primitive)) return fail("an array's element type names no primitive");
            byte(RecordType::ArraySinglePrimitive);
            int32(id);
            int32(length);
            byte(static_cast<std::uint8_t>(t.primitive));
            for (const Value& v : a.items)
                if (!primitive(v, t.primitive, Where{})) return false;
            return true;
        }
        if (t.kind == BinaryType::String || t.kind == BinaryType::Object) {
            byte(t.kind == BinaryType::String ? RecordType::ArraySingleString
                                              : RecordType::ArraySingleObject);
            int32(id);
            int32(length);
        } else {
            librariesOf(t);
            // An array whose elements are themselves arrays is marked jagged. For class elements
            // the only sign is the name, such as one ending in "[]".
            bool jagged = t.kind == BinaryType::ObjectArray || t.kind == BinaryType::StringArray ||
                          t.kind == BinaryType::PrimitiveArray || t.className.ends_with("[]");
            byte(RecordType::BinaryArray);
            int32(id);
            byte(static_cast<std::uint8_t>(jagged ? BinaryArrayType::Jagged : BinaryArrayType::Single));
            int32(1); // rank
            int32(length);
            byte(static_cast<std::uint8_t>(t.kind));
            if (!typeInfo(t)) return false;
        }
        for (std::size_t i = 0; i < a.items.size();) {
            std::size_t nulls = 0;
            while (i + nulls < a.items.size() && a.items[i + nulls].isNull())
                ++nulls;
            // A lone null falls through to record() and costs one byte. A run of 2 to 255 takes a
            // tag and a one-byte count; 256 no longer fits that byte and takes a four-byte count.
            if (nulls > 1) {
                if (nulls < 256) {
                    byte(RecordType::ObjectNullMultiple256);
                    byte(static_cast<std::uint8_t>(nulls));
                } else {
                    byte(RecordType::ObjectNullMultiple);
                    int32(static_cast<std::int32_t>(nulls));
                }
                i += nulls;
                continue;
            }
            if (!record(a.items[i], t.kind, Where{})) return false;
            ++i;
        }
        return true;
    }

    const Graph& graph_;
    std::vector<std::uint8_t>& out_;
    // End of the written bytes, counting what the vector held at the start; bytes beyond it are
    // spare room until finish().
    std::size_t used_;
    std::string error_;
    // Indexed by ObjectIndex; 0 marks an object not yet queued.
    std::vector<std::int32_t> ids_;
    std::vector<ObjectIndex> queue_;
    std::vector<std::pair<const ClassLayout*, std::int32_t>> layouts_;
    std::vector<std::pair<const std::string*, std::int32_t>> libraries_;
    // Shared by objects, strings and libraries, so no two of them get the same id in a stream.
    std::int32_t nextId_ = 1;
};

} // namespace

bool write(const Graph& graph, std::vector<std::uint8_t>& out, std::string* outError) {
    std::size_t before = out.size();
    Writer writer(graph, out);
    if (writer.run()) {
        writer.finish();
        return true;
    }
    // Writing starts after the old contents, so shortening the vector is enough to restore them.
    out.resize(before);
    if (outError) *outError = writer.error();
    return false;
}

} // namespace qs::nrbf
