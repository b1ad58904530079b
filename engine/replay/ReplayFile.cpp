/*
 * Turns a Replay into bytes and back, and moves those bytes to and from disk. encode lays the
 * fields out in one fixed order through Writer, then puts a plain header before the
 * zlib-compressed body. decode checks the header, inflates the body, compares its length and
 * checksum, and takes the fields off in the same order through Reader, whose first error ends up
 * in the message. writeFile and readFile wrap these two. The format is nothing but this order, so
 * a change on one side needs the same change on the other and a thought for older versions.
 */
#include "replay/ReplayFile.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <type_traits>

namespace qs::replay {

namespace {

// Exactly eight characters with no terminating zero, so it is compared and copied by length, not
// as a C string.
constexpr char kMagic[8] = {'Q', 'S', 'R', 'E', 'P', 'L', 'A', 'Y'};
// Mark at 0, version at 8, body size at 12, checksum at 16; the compressed body starts at byte 20.
constexpr std::size_t kHeaderBytes = 8 + 4 + 4 + 4;

// [SECTION] writing --------------------------------------------------------------------------------------

struct Writer {
    std::vector<std::uint8_t> out;
    void u8(std::uint8_t v) { out.push_back(v); }
    // Seven bits per byte, lowest first, with the top bit set while more follow: 300 becomes AC
    // 02. Values below 128 take one byte, which the minimum sizes given to Reader::count rely on.
    void varint(std::uint64_t v) {
        while (v >= 0x80) {
            out.push_back(static_cast<std::uint8_t>(v | 0x80));
            v >>= 7;
        }
        out.push_back(static_cast<std::uint8_t>(v));
    }
    // Copies the value as it lies in memory, so the width of T is part of the format: Reader::raw
    // must be called with the same type.
    template <class T>
    void raw(T v) {
        std::uint8_t b[sizeof v];
        std::memcpy(b, &v, sizeof v);
        out.insert(out.end(), b, b + sizeof v);
    }
    // The length goes first and no terminator follows, so a text may itself hold zero bytes.
    void text(const std::string& s) {
        varint(s.size());
        out.insert(out.end(), s.begin(), s.end());
    }
    void values(const Values& v) {
        varint(v.size());
        for (const auto& [k, value] : v)
            text(k), text(value);
    }
};

// Lowest byte first whatever the machine's own order: 2 is stored as 02 00 00 00.
void putU32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t getU32(const std::uint8_t* at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(at[i]) << (8 * i);
    return v;
}

// [SECTION] reading --------------------------------------------------------------------------------------

/// A cursor over the body that fails (once, naming the field) instead of reading past the end.
struct Reader {
    // A view only; the bytes must outlive the Reader.
    std::span<const std::uint8_t> in;
    // Moves forward only after a check against left(), so it stays at or below in.size() and the
    // subtraction there cannot wrap.
    std::size_t at = 0;
    std::string error;

    // Returns false so that callers can fail and leave in one expression. The first message is
    // kept, as later failures tend to follow from it.
    bool fail(const std::string& what) {
        if (error.empty()) error = what;
        return false;
    }
    std::size_t left() const { return in.size() - at; }
    bool u8(std::uint8_t& v, const char* field) {
        if (left() < 1) return fail(std::string("cut off in ") + field);
        v = in[at++];
        return true;
    }
    // Takes ten bytes at most (shifts 0 to 63), so a run of bytes with the top bit set cannot push
    // the shift past the width of v.
    bool varint(std::uint64_t& v, const char* field) {
        v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            std::uint8_t b = 0;
            if (!u8(b, field)) return false;
            v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) return true;
        }
        return fail(std::string("a number too long in ") + field);
    }
    /// A count of items each at least `minBytes` long: no larger than what is left can hold.
    bool count(std::size_t& n, const char* field, std::size_t minBytes = 1) {
        std::uint64_t v = 0;
        if (!varint(v, field)) return false;
        // Dividing avoids the overflow that v * minBytes could have. With 10 bytes left and items
        // of 4, a count of 2 passes and 3 is refused, so the resize that follows is bounded by the
        // real input.
        if (v > left() / minBytes) return fail(std::string("a count larger than the file in ") + field);
        n = static_cast<std::size_t>(v);
        return true;
    }
    template <class T>
    bool raw(T& v, const char* field) {
        if (left() < sizeof v) return fail(std::string("cut off in ") + field);
        // Copied rather than read through a cast pointer, because a field can start at any offset
        // and need not be aligned for T.
        std::memcpy(&v, in.data() + at, sizeof v);
        at += sizeof v;
        return true;
    }
    // count has already shown that n bytes are left, so the copy needs no further check against
    // the end.
    bool text(std::string& s, const char* field) {
        std::size_t n = 0;
        if (!count(n, field)) return false;
        if (n > kMaxTextBytes) return fail(std::string("a text longer than 64 KiB in ") + field);
        s.assign(reinterpret_cast<const char*>(in.data() + at), n);
        at += n;
        return true;
    }
    bool values(Values& v, const char* field) {
        std::size_t n = 0;
        // A pair takes at least two bytes, one length for each of its empty texts.
        if (!count(n, field, 2)) return false;
        v.resize(n);
        for (auto& [k, value] : v)
            if (!text(k, field) || !text(value, field)) return false;
        return true;
    }
    bool finite(float f, const char* field) {
        return std::isfinite(f) ? true : fail(std::string("a value that is not a number in ") + field);
    }
};

// A frame: its length, the reachability, the actions that are held or changed (by index into the file's
// table of action names), then a mask of the values that are not zero and those values.
void writeFrame(Writer& w, const Frame& f, const std::vector<std::string>& names) {
    w.raw(f.dt);
    w.u8(f.reachability);
    // The count stands before the entries, so the live actions are counted in a pass of their own.
    // Both passes must use the same condition.
    std::size_t live = 0;
    for (const InputState::Action& a : f.input.allActions())
        live += a.held || a.pressed || a.released;
    w.varint(live);
    for (const InputState::Action& a : f.input.allActions()) {
        if (!(a.held || a.pressed || a.released)) continue;
        std::size_t index = 0;
        // Has no end check: names must hold the name of each live action, which encode ensures by
        // building the table from these same frames.
        while (names[index] != a.name)
            ++index;
        w.varint(index);
        // Bit 0 is held, bit 1 pressed, bit 2 released; held and pressed in one frame gives 3. The
        // shifts bind tighter than the ors.
        w.u8(static_cast<std::uint8_t>(a.held | a.pressed << 1 | a.released << 2));
    }
    InputState input = f.input;
    std::uint8_t mask = 0;
    int bit = 0;
    // Bits are given out in the order forEachValue visits, so that order is part of the format.
    // The mask is one byte and has room for eight values.
    input.forEachValue([&](auto& v) {
        if (v) mask |= static_cast<std::uint8_t>(1u << bit);
        ++bit;
    });
    w.u8(mask);
    // Only floats that are not zero add bytes here; for other types the mask bit is the whole
    // value. A negative zero counts as zero and reads back as plain zero.
    input.forEachValue([&](auto& v) {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, float>)
            if (v) w.raw(v);
    });
}

// Takes the fields in the order writeFrame puts them. After a failure f may be half filled, and
// decode then drops the whole replay.
bool readFrame(Reader& r, Frame& f, const std::vector<std::string>& names) {
    if (!r.raw(f.dt, "a frame's length") || !r.finite(f.dt, "a frame's length")) return false;
    // The finite check has to come first: a NaN would pass both of these comparisons.
    if (f.dt < 0 || f.dt > 10) return r.fail("a frame length outside 0 to 10 s");
    if (!r.u8(f.reachability, "a frame's reachability")) return false;
    if (f.reachability > 2) return r.fail("an unknown network reachability in a frame");
    std::size_t n = 0;
    if (!r.count(n, "a frame's actions", 2)) return false;
    std::vector<InputState::Action> actions(n);
    for (InputState::Action& a : actions) {
        std::uint64_t index = 0;
        std::uint8_t flags = 0;
        if (!r.varint(index, "a frame's action") || !r.u8(flags, "a frame's action")) return false;
        if (index >= names.size()) return r.fail("an action outside the table of action names");
        // Zero is refused as well, since writeFrame leaves out actions with no flag set.
        if (flags == 0 || flags > 7) return r.fail("an action with unknown flags");
        a.name = names[index];
        a.held = flags & 1;
        a.pressed = flags & 2;
        a.released = flags & 4;
    }
    f.input.setAllActions(std::move(actions));
    std::uint8_t mask = 0;
    if (!r.u8(mask, "a frame's input")) return false;
    int bit = 0;
    bool ok = true;
    // The visitor cannot stop the walk, so ok keeps it from reading on after a failure while bit
    // still counts each value.
    f.input.forEachValue([&](auto& v) {
        const bool set = mask >> bit & 1;
        ++bit;
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, float>) {
            v = 0;
            if (set && ok) ok = r.raw(v, "a frame's input") && r.finite(v, "a frame's input");
        } else {
            v = set;
        }
    });
    // bit now equals the number of values visited, so what remains of the mask belongs to no
    // value. Had seven been visited, a mask of 0x80 would leave 1 and be refused.
    if (ok && mask >> bit) return r.fail("unknown values in a frame's input");
    return ok;
}

} // namespace

// With duplicate keys the first wins. A key stored with an empty text looks the same as an absent
// one.
std::string Replay::value(const Values& values, const std::string& key) {
    for (const auto& [k, v] : values)
        if (k == key) return v;
    return {};
}

// Carries on from the current value, so data fed in pieces hashes the same as in one call, and a
// size of 0 changes nothing. The order of calls matters, and the multiplication wraps at 64 bits
// by design of the hash.
void Hasher::bytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        value ^= p[i];
        value *= 1099511628211ull;
    }
}

// The fields go out in exactly the order decode reads them. Frames come before clicks, checkpoints
// and answers because decode checks the frame indices of those against the number of frames.
std::vector<std::uint8_t> encode(const Replay& replay) {
    Writer w;
    w.values(replay.start);
    w.values(replay.outcome);
    w.raw(replay.seed);
    w.raw(replay.wallClock);
    w.u8(static_cast<std::uint8_t>(replay.hour));
    w.u8(static_cast<std::uint8_t>(replay.minute));
    w.raw(replay.gameTime);
    w.raw(replay.engineTime);
    w.raw(replay.frameCount);
    w.raw(replay.timeScale);
    // Each action name is stored once, in order of first appearance, and frames refer to it by
    // index: if "fire" is met first and "jump" second, they become 0 and 1. The table must be
    // complete before the first writeFrame.
    std::vector<std::string> names;
    for (const Frame& f : replay.frames)
        for (const InputState::Action& a : f.input.allActions())
            if (std::find(names.begin(), names.end(), a.name) == names.end()) names.push_back(a.name);
    w.varint(names.size());
    for (const std::string& n : names)
        w.text(n);
    w.varint(replay.frames.size());
    for (const Frame& f : replay.frames)
        writeFrame(w, f, names);
    w.varint(replay.clicks.size());
    for (const Click& c : replay.clicks)
        w.varint(c.frame), w.text(c.path);
    w.varint(replay.checkpoints.size());
    for (const Checkpoint& c : replay.checkpoints) {
        w.varint(c.frame);
        w.raw(c.hash);
        w.varint(c.objects.size());
        for (const ObjectHash& o : c.objects)
            w.text(o.name), w.raw(o.hash);
    }

    w.varint(replay.answers.size());
    for (const Answer& a : replay.answers) {
        w.varint(a.request), w.varint(a.frame);
        // Four flags in one byte: a POST that ended in an HTTP error gives 8 + 2 = 10. decode
        // refuses the upper four bits, so a new flag there needs a change on both sides.
        w.u8(static_cast<std::uint8_t>((a.networkError ? 1 : 0) | (a.httpError ? 2 : 0) | (a.atOnce ? 4 : 0) |
                                       (a.post ? 8 : 0)));
        // A varint has no sign, so a negative status is stored as 0.
        w.varint(static_cast<std::uint64_t>(std::max(a.status, 0L)));
        w.text(a.url), w.text(a.error);
        // Written by hand instead of with text(), whose reading side stops at 64 KiB; a body may
        // be longer. The file contents below are handled the same way.
        w.varint(a.body.size());
        w.out.insert(w.out.end(), a.body.begin(), a.body.end());
    }

    w.varint(replay.files.size());
    for (const auto& [name, bytes] : replay.files) {
        w.text(name);
        w.varint(bytes.size());
        w.out.insert(w.out.end(), bytes.begin(), bytes.end());
    }

    // The worst case for the compressed size. compress2 takes packed as the room available and
    // sets it to the bytes used, and the resize afterwards cuts the rest off.
    uLongf packed = compressBound(static_cast<uLong>(w.out.size()));
    std::vector<std::uint8_t> file(kHeaderBytes + packed);
    std::memcpy(file.data(), kMagic, 8);
    putU32(file.data() + 8, kFormatVersion);
    // Both the size and the checksum describe the body before compression, so decode can compare
    // them only after inflating.
    putU32(file.data() + 12, static_cast<std::uint32_t>(w.out.size()));
    putU32(file.data() + 16,
           static_cast<std::uint32_t>(crc32(0, w.out.data(), static_cast<uInt>(w.out.size()))));
    compress2(file.data() + kHeaderBytes, &packed, w.out.data(), static_cast<uLong>(w.out.size()), 6);
    file.resize(kHeaderBytes + packed);
    return file;
}

// out is assigned only at the very end, so a failed decode leaves the caller's replay as it was;
// outError is written only on failure.
bool decode(std::span<const std::uint8_t> bytes, Replay& out, std::string& outError) {
    auto fail = [&](const std::string& why) {
        outError = why;
        return false;
    };
    // The mark is compared only when eight bytes are there, which tells a cut-off replay from some
    // other short file.
    if (bytes.size() < kHeaderBytes)
        return fail(bytes.size() >= 8 && std::memcmp(bytes.data(), kMagic, 8) == 0
                        ? "the replay is cut off in its header"
                        : "not a replay file (too short)");
    if (std::memcmp(bytes.data(), kMagic, 8) != 0) return fail("not a replay file (no QSREPLAY mark)");
    const std::uint32_t version = getU32(bytes.data() + 8);
    if (version < kOldestFormatVersion || version > kFormatVersion)
        return fail("replay format version " + std::to_string(version) +
                    " is not supported (this build reads " + std::to_string(kOldestFormatVersion) + " to " +
                    std::to_string(kFormatVersion) + ")");
    // Repeated here although readFile checks it too, because decode can be handed bytes directly.
    // It also keeps the length within zlib's uInt.
    if (bytes.size() > kMaxFileBytes) return fail("the replay is larger than 16 MiB");
    const std::uint32_t size = getU32(bytes.data() + 12);
    // The size is only the header's claim, so it is limited before memory is set aside for it.
    if (size > kMaxBodyBytes) return fail("the replay claims more than 64 MiB of content");
    std::vector<std::uint8_t> body(size);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return fail("cannot start reading the replay's compressed content");
    // The cast is for zlib's non-const pointer type; inflate does not write to its input.
    z.next_in = const_cast<Bytef*>(bytes.data() + kHeaderBytes);
    z.avail_in = static_cast<uInt>(bytes.size() - kHeaderBytes);
    z.next_out = body.data();
    z.avail_out = static_cast<uInt>(body.size());
    // One byte more room than the header gives would show content longer than it claims.
    std::uint8_t spare = 0;
    int zr = inflate(&z, Z_FINISH);
    // The buffer is full and input remains, but the stream has not ended. One more byte of room
    // shows whether content goes on; either result that would look like progress is turned into an
    // error.
    if (zr != Z_STREAM_END && zr != Z_DATA_ERROR && z.avail_out == 0 && z.avail_in > 0) {
        z.next_out = &spare;
        z.avail_out = 1;
        zr = inflate(&z, Z_FINISH);
        if (zr == Z_STREAM_END || z.avail_out == 0) zr = Z_MEM_ERROR; // more content than claimed
    }
    // zlib used up the input and still wanted more. A buffer error with input left over is not a
    // cut-off file and falls through to the next message.
    const bool cutOff = zr == Z_BUF_ERROR && z.avail_in == 0;
    const std::size_t got = z.total_out;
    const std::size_t trailing = z.avail_in;
    // Runs before the checks below return, so the inflater is released on each of those paths.
    inflateEnd(&z);
    if (cutOff) return fail("the replay is cut off or damaged (its content ends early)");
    if (zr != Z_STREAM_END) return fail("the replay is damaged (its compressed content does not read)");
    if (got != size) return fail("the replay is damaged (its content is not the size its header gives)");
    if (trailing != 0) return fail("the replay is damaged (bytes after its content)");
    if (crc32(0, body.data(), static_cast<uInt>(body.size())) != getU32(bytes.data() + 16))
        return fail("the replay is damaged (its checksum does not match)");

    Replay r;
    // Borrows body, which must stay unchanged until parsing is done.
    Reader in{body, 0, {}};
    std::uint8_t hour = 0, minute = 0;
    std::vector<std::string> names;
    std::size_t n = 0;
    // The chain stops at the first failure, and from here on ok guards each read, so in.error
    // names the field that failed first.
    bool ok = in.values(r.start, "the start values") && in.values(r.outcome, "the outcome") &&
              in.raw(r.seed, "the seed") && in.raw(r.wallClock, "the wall clock") &&
              in.u8(hour, "the clock") && in.u8(minute, "the clock") &&
              in.raw(r.gameTime, "the start time") && in.raw(r.engineTime, "the start time") &&
              in.raw(r.frameCount, "the start time") && in.raw(r.timeScale, "the start time") &&
              in.count(n, "the action names");
    if (ok && (hour > 23 || minute > 59)) ok = in.fail("a clock outside 00:00 to 23:59");
    // Infinities and NaN are tested on their own, as a NaN is not less than 0 and would pass the
    // sign checks.
    if (ok && (!std::isfinite(r.gameTime) || !std::isfinite(r.engineTime) || !std::isfinite(r.timeScale) ||
               r.gameTime < 0 || r.engineTime < 0 || r.timeScale < 0))
        ok = in.fail("a start time that is not a time");
    r.hour = hour, r.minute = minute;
    // Stays empty after a failure, since n may then hold no valid count.
    names.resize(ok ? n : 0);
    for (std::string& name : names)
        ok = ok && in.text(name, "the action names");
    // A frame takes at least seven bytes (four of length, then reachability, action count and
    // mask), so a minimum of 6 never refuses a true count.
    ok = ok && in.count(n, "the frames", 6);
    if (ok) r.frames.resize(n);
    for (Frame& f : r.frames)
        if (!(ok = ok && readFrame(in, f, names))) break;
    ok = ok && in.count(n, "the clicks", 2);
    if (ok) r.clicks.resize(n);
    for (Click& c : r.clicks) {
        std::uint64_t frame = 0;
        ok = ok && in.varint(frame, "a click") && in.text(c.path, "a click");
        // Also makes the narrowing below lossless, as the number of frames is bounded by the body
        // size.
        if (ok && frame >= r.frames.size()) ok = in.fail("a click after the last frame");
        c.frame = static_cast<std::uint32_t>(frame);
    }
    // One byte of frame index, eight of hash and one of object count make 10. An object's 9 are
    // one byte of name length and eight of hash.
    ok = ok && in.count(n, "the checkpoints", 10);
    if (ok) r.checkpoints.resize(n);
    for (Checkpoint& c : r.checkpoints) {
        std::uint64_t frame = 0;
        std::size_t objects = 0;
        ok = ok && in.varint(frame, "a checkpoint") && in.raw(c.hash, "a checkpoint") &&
             in.count(objects, "a checkpoint", 9);
        if (ok && frame >= r.frames.size()) ok = in.fail("a checkpoint after the last frame");
        c.frame = static_cast<std::uint32_t>(frame);
        if (ok) c.objects.resize(objects);
        for (ObjectHash& o : c.objects)
            ok = ok && in.text(o.name, "a checkpoint's object") && in.raw(o.hash, "a checkpoint's object");
    }
    // A version 1 body ends after the checkpoints, so answers and files stay empty for it.
    if (version >= 2) {
        // Seven fields of at least one byte each: request, frame, flags, status and the lengths of
        // address, error and body.
        ok = ok && in.count(n, "the HTTP answers", 7);
        if (ok) r.answers.resize(n);
        for (Answer& a : r.answers) {
            std::uint64_t request = 0, frame = 0, status = 0;
            std::uint8_t flags = 0;
            std::size_t body = 0;
            ok = ok && in.varint(request, "an HTTP answer") && in.varint(frame, "an HTTP answer") &&
                 in.u8(flags, "an HTTP answer") && in.varint(status, "an HTTP answer") &&
                 in.text(a.url, "an HTTP answer") && in.text(a.error, "an HTTP answer") &&
                 in.count(body, "an HTTP answer's body");
            if (ok && (flags & ~0x0f)) ok = in.fail("an unknown HTTP answer flag");
            if (ok && (request > 0xffffffffu || status > 999)) ok = in.fail("an HTTP answer out of range");
            // Equal to the frame count is allowed here, unlike for clicks: with 100 frames, 100
            // means the answer came after the last one, and 101 is refused.
            if (ok && frame > r.frames.size()) ok = in.fail("an HTTP answer after the last frame");
            if (!ok) break;
            a.request = static_cast<std::uint32_t>(request);
            a.frame = static_cast<std::uint32_t>(frame);
            a.networkError = flags & 1, a.httpError = flags & 2, a.atOnce = flags & 4, a.post = flags & 8;
            a.status = static_cast<long>(status);
            // The local body is a length; the bytes come from in.in. count has checked that they
            // are there, and the cursor has to be moved by hand.
            a.body.assign(reinterpret_cast<const char*>(in.in.data() + in.at), body);
            in.at += body;
        }
    }
    if (version >= 2) {
        ok = ok && in.count(n, "the files", 2);
        if (ok) r.files.resize(n);
        for (auto& [name, bytes] : r.files) {
            std::size_t size = 0;
            ok = ok && in.text(name, "a file") && in.count(size, "a file's bytes");
            if (!ok) break;
            bytes.assign(reinterpret_cast<const char*>(in.in.data() + in.at), size);
            in.at += size;
        }
    }
    // Each byte must be accounted for; leftovers mean the content does not match the layout of its
    // version.
    if (ok && in.left() != 0)
        ok = in.fail(version >= 2 ? "unknown bytes after the files" : "unknown bytes after the checkpoints");
    if (!ok) return fail("the replay is damaged: " + in.error);
    out = std::move(r);
    return true;
}

bool writeFile(const std::string& path, const Replay& replay, std::string& outError) {
    const std::vector<std::uint8_t> bytes = encode(replay);
    // Written beside the file and renamed over it, so that a reader never sees half a replay.
    const std::string part = path + ".part";
    {
        // The enclosing block closes the stream before the rename.
        std::ofstream f(part, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // The stream keeps earlier failures, so this one test also catches a failed open or write.
        if (!f.flush()) {
            outError = "cannot write " + part;
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(part, path, ec);
    if (ec) {
        outError = "cannot replace " + path + ": " + ec.message();
        // Reuses ec, so the message has to be built first or the reason for the failed rename
        // would be lost.
        std::filesystem::remove(part, ec);
        return false;
    }
    return true;
}

bool readFile(const std::string& path, Replay& out, std::string& outError) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        outError = path + ": cannot be read (" + ec.message() + ")";
        return false;
    }
    // Checked before reading, so an oversized file is refused without being loaded.
    if (size > kMaxFileBytes) {
        outError = path + ": the replay is larger than 16 MiB";
        return false;
    }
    std::ifstream f(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (!decode(bytes, out, outError)) {
        outError = path + ": " + outError;
        return false;
    }
    return true;
}

} // namespace qs::replay
