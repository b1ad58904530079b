/*
 * Reads and writes content bundles: zip archives whose manifest.json lists the path, size and
 * SHA-256 of the other files. readBundle walks the zip entries first, testing what the headers
 * declare against the limits before it inflates anything, and then holds the manifest against the
 * collected files in both directions. The first failure ends the read with one error line and no
 * data. writeBundle works the other way round, deriving the entry list from the files it is given
 * before zipping them. Both sides use validEntryPath and entryKind, so paths are judged by the
 * same rules.
 */
#include "assets/BundleFile.h"

#include "assets/Sha256.h"

#include <nlohmann/json.hpp>
#include <zip.h>

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <set>

namespace qs::assets {

namespace {

using Json = nlohmann::json;

constexpr std::string_view kManifest = "manifest.json";
constexpr std::size_t kRatioFloor = 64u << 10; // small entries may compress well without being a bomb

struct ZipCloser {
    // Closes the archive without writing anything, and frees the source that it took over when it
    // was opened.
    void operator()(zip_t* za) const { zip_discard(za); }
};

// Makes text from an archive fit for a single error line: control characters become '?', and a
// name of 130 bytes shows its first 120 followed by "...". The loop uses unsigned char because
// bytes above 0x7f could otherwise be negative and be taken for control characters.
std::string shown(std::string_view text) {
    std::string out = "'";
    for (unsigned char c : text.substr(0, 120))
        out += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
    if (text.size() > 120) out += "...";
    return out + "'";
}

// Upper-case digits are refused because the digest is later compared as plain text.
bool isHex64(const std::string& text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

/// Reads the manifest's JSON into `out`; an error line or empty.
std::string parseManifest(const std::string& text, BundleManifest& out) {
    // With exceptions switched off, broken JSON comes back as a discarded value, which the next
    // line turns into an error.
    Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return "manifest.json: not a JSON object";
    // An unknown key at the top level is an error, so a misspelt "scene" is reported instead of
    // being read as a bundle without scenes.
    static const std::set<std::string> kKeys = {"format", "name", "assets", "scenes", "entries"};
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (!kKeys.count(it.key())) return "manifest.json: unknown key " + shown(it.key());
    // contains() comes before the look-up because operator[] on a non-const object would add the
    // missing key.
    const Json* format = doc.contains("format") ? &doc["format"] : nullptr;
    if (!format || !format->is_number_integer()) return "manifest.json at /format: expected a whole number";
    if (format->get<long long>() != kBundleFormat)
        return "manifest.json at /format: expected " + std::to_string(kBundleFormat) + ", found " +
               format->dump();
    out.format = kBundleFormat;
    if (!doc.contains("name") || !doc["name"].is_string() || doc["name"].get<std::string>().empty())
        return "manifest.json at /name: expected the bundle's name";
    out.name = doc["name"].get<std::string>();
    if (out.name.size() > 128) return "manifest.json at /name: longer than 128 characters";
    for (const char* key : {"assets", "scenes"}) {
        std::vector<std::string>& list = std::string(key) == "assets" ? out.assets : out.scenes;
        // Both lists may be left out and then stay empty. Whether their paths name real entries of
        // the right kind is checked later, in readBundle.
        if (!doc.contains(key)) continue;
        if (!doc[key].is_array())
            return std::string("manifest.json at /") + key + ": expected an array of paths";
        for (std::size_t i = 0; i < doc[key].size(); ++i) {
            if (!doc[key][i].is_string())
                return std::string("manifest.json at /") + key + "/" + std::to_string(i) +
                       ": expected a path";
            list.push_back(doc[key][i].get<std::string>());
        }
    }
    if (!doc.contains("entries") || !doc["entries"].is_array())
        return "manifest.json at /entries: expected an array";
    for (std::size_t i = 0; i < doc["entries"].size(); ++i) {
        const Json& e = doc["entries"][i];
        const std::string at = "manifest.json at /entries/" + std::to_string(i);
        // Here `e` is const, and operator[] on a const object must not be given a missing key, so
        // each contains() has to stand before its look-up. A size of -1 or 1.5 fails
        // is_number_unsigned.
        if (!e.is_object() || !e.contains("path") || !e["path"].is_string() || !e.contains("size") ||
            !e["size"].is_number_unsigned() || !e.contains("sha256") || !e["sha256"].is_string())
            return at + ": expected {\"path\", \"size\", \"sha256\"}";
        BundleEntry entry;
        entry.path = e["path"].get<std::string>();
        entry.size = e["size"].get<std::uint64_t>();
        entry.sha256 = e["sha256"].get<std::string>();
        if (!isHex64(entry.sha256)) return at + "/sha256: expected 64 lower-case hex digits";
        std::string why;
        if (!validEntryPath(entry.path, why)) return at + "/path: " + shown(entry.path) + " " + why;
        if (!entryKind(entry.path, entry.kind))
            return at + "/path: " + shown(entry.path) + " is of no known kind";
        // An error in a later entry leaves the earlier ones in `out`; readBundle then clears them
        // through fail().
        out.entries.push_back(std::move(entry));
    }
    return {};
}

} // namespace

const char* toString(BundleEntryKind kind) {
    switch (kind) {
    case BundleEntryKind::Prefab:
        return "prefab";
    case BundleEntryKind::Scene:
        return "scene";
    case BundleEntryKind::Mesh:
        return "mesh";
    case BundleEntryKind::Texture:
        return "texture";
    case BundleEntryKind::Sound:
        return "sound";
    case BundleEntryKind::NavMesh:
        return "navmesh";
    }
    return "?";
}

// The reason is worded to follow the path, as in "'/a' is an absolute path". Each failing return
// uses the comma operator to set outWhy and yield false; on success outWhy is left as it was.
bool validEntryPath(std::string_view path, std::string& outWhy) {
    if (path.empty() || path.size() > 255) return outWhy = "is empty or longer than 255 characters", false;
    if (path.front() == '/') return outWhy = "is an absolute path", false;
    // The first character does not matter: a colon in second place is enough to refuse the path.
    if (path.size() >= 2 && path[1] == ':') return outWhy = "starts with a drive letter", false;
    for (unsigned char c : path) {
        if (c < 0x20 || c == 0x7f) return outWhy = "holds a control character", false;
        if (c == '\\') return outWhy = "holds a backslash", false;
    }
    std::size_t start = 0;
    // The `<=` is needed to see an empty last segment: for "a/" start becomes 2, equal to the
    // size, and the empty rest is refused. In "a/../b" the second segment is caught, while a name
    // such as "a..b" passes, since whole segments are compared.
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::string_view part =
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part == "..") return outWhy = "is a path that leaves the bundle", false;
        if (part.empty() || part == ".") return outWhy = "has an empty or '.' segment", false;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

// Accepts exactly one folder and one file name, so "prefabs/a/b.json" has no kind. On false,
// outKind is left untouched and must not be read.
bool entryKind(std::string_view path, BundleEntryKind& outKind) {
    std::size_t slash = path.find('/');
    if (slash == std::string_view::npos || path.find('/', slash + 1) != std::string_view::npos) return false;
    std::string_view folder = path.substr(0, slash), file = path.substr(slash + 1);
    std::size_t dot = file.rfind('.');
    // A dot in first place means a name that is all extension, such as "meshes/.glb".
    if (dot == std::string_view::npos || dot == 0) return false;
    // The extension runs from the last dot and includes it: "scenes/a.b.json" gives ".json".
    std::string_view ext = file.substr(dot);
    struct Kind {
        std::string_view folder;
        std::string_view ext;
        BundleEntryKind kind;
    };
    static constexpr Kind kKinds[] = {
        {"prefabs", ".json", BundleEntryKind::Prefab},  {"scenes", ".json", BundleEntryKind::Scene},
        {"meshes", ".gltf", BundleEntryKind::Mesh},     {"meshes", ".glb", BundleEntryKind::Mesh},
        {"textures", ".png", BundleEntryKind::Texture}, {"sounds", ".wav", BundleEntryKind::Sound},
        {"nav", ".navmesh", BundleEntryKind::NavMesh}};
    // Folder and extension must both match, with case counting: "sounds/x.png" and
    // "textures/x.PNG" have no kind.
    for (const Kind& k : kKinds)
        if (k.folder == folder && k.ext == ext) return outKind = k.kind, true;
    return false;
}

BundleReadResult readBundle(std::string_view bytes, const BundleLimits& limits) {
    return readBundle(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), limits);
}

BundleReadResult readBundle(std::span<const unsigned char> bytes, const BundleLimits& limits) {
    BundleReadResult r;
    // Clears whatever was collected, so a refused bundle hands out no files. `r` belongs to the
    // enclosing function, so without std::move the lambda would return a copy.
    auto fail = [&r](std::string why) {
        r.data = {};
        r.error = std::move(why);
        return std::move(r);
    };
    if (bytes.size() > limits.maxArchiveBytes)
        return fail("larger than " + std::to_string(limits.maxArchiveBytes) + " bytes");
    if (bytes.empty()) return fail("empty, not a zip archive");

    zip_error_t zerr;
    zip_error_init(&zerr);
    // The 0 tells libzip not to free the buffer. It reads straight from the caller's bytes, which
    // must stay in place until `za` is closed.
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &zerr);
    if (!src) {
        zip_error_fini(&zerr);
        return fail("cannot be read");
    }
    std::unique_ptr<zip_t, ZipCloser> za(zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &zerr));
    if (!za) {
        // A failed open leaves the source with the caller; after a successful one the archive owns
        // it and ZipCloser is enough.
        zip_source_free(src);
        // Copied before zip_error_fini, which may free the message.
        std::string why = zip_error_strerror(&zerr);
        zip_error_fini(&zerr);
        return fail("not a zip archive (" + why + ")");
    }
    zip_error_fini(&zerr);

    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    // The limit counts all entries of the archive, folders and the manifest included.
    if (count < 0 || static_cast<std::uint64_t>(count) > limits.maxEntries)
        return fail("more than " + std::to_string(limits.maxEntries) + " entries");

    std::size_t total = 0;
    std::string manifestText;
    bool haveManifest = false;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        // Raw names come without character set conversion, so the path checks see the bytes as
        // stored.
        const char* raw = zip_get_name(za.get(), i, ZIP_FL_ENC_RAW);
        if (!raw) return fail("entry " + std::to_string(i) + " has no name");
        const std::string name = raw;
        const std::string label = "entry " + shown(name);
        zip_stat_t st;
        zip_stat_init(&st);
        // A field of zip_stat_t means something only if its bit is set in `valid`, hence the tests
        // before the sizes are used.
        if (zip_stat_index(za.get(), i, ZIP_FL_ENC_RAW, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
            !(st.valid & ZIP_STAT_COMP_SIZE))
            return fail(label + ": no size");
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        // Archives made on Unix keep the file mode in the upper 16 bits of the attributes. The
        // type bits of a symbolic link are 0120000, those of a plain file 0100000.
        if (zip_file_get_external_attributes(za.get(), i, 0, &opsys, &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK)
            return fail(label + ": a link");
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            return fail(label + ": encrypted");
        const bool folder = !name.empty() && name.back() == '/';
        std::string why;
        // The closing slash of a folder is cut off first, because validEntryPath would refuse the
        // empty segment after it.
        if (!validEntryPath(
                folder ? std::string_view(name).substr(0, name.size() - 1) : std::string_view(name), why))
            return fail(label + ": " + why);
        if (folder) {
            if (st.size != 0) return fail(label + ": a folder with content");
            // Folders are checked but not collected, so the manifest need not list them.
            continue;
        }
        if (st.size > limits.maxEntryBytes)
            return fail(label + ": " + std::to_string(st.size) + " bytes, more than " +
                        std::to_string(limits.maxEntryBytes));
        // Entries up to 65536 bytes skip this test. Above that, 1000000 bytes packed into 1000
        // give a ratio of 1000; the division rounds down, and max() keeps a packed size of 0 from
        // dividing by zero.
        if (st.size > kRatioFloor && st.size / std::max<zip_uint64_t>(st.comp_size, 1) > limits.maxRatio)
            return fail(label + ": inflates " +
                        std::to_string(st.size / std::max<zip_uint64_t>(st.comp_size, 1)) +
                        " times, more than " + std::to_string(limits.maxRatio));
        // Adding up declared sizes is enough, since an entry whose real size differs is refused
        // below. Testing before the read keeps the content held in memory within the limit.
        total += st.size;
        if (total > limits.maxTotalBytes)
            return fail("more than " + std::to_string(limits.maxTotalBytes) + " bytes in all");
        BundleEntryKind kind;
        // The manifest lies outside the known folders, so it has to be let through by name.
        if (name != kManifest && !entryKind(name, kind)) return fail(label + ": of no known kind");
        // The manifest is not stored in `files`, so a second one is recognised by the flag.
        if (r.data.files.count(name) || (name == kManifest && haveManifest))
            return fail(label + ": listed twice");

        // Read at most one byte more than declared: a header that lies about the size is caught here.
        zip_file_t* file = zip_fopen_index(za.get(), i, 0);
        if (!file) return fail(label + ": cannot be opened (" + std::string(zip_strerror(za.get())) + ")");
        std::string content(static_cast<std::size_t>(st.size) + 1, '\0');
        std::size_t got = 0;
        bool readFailed = false;
        // zip_fread may return fewer bytes than asked for, so it is called until the buffer is
        // full or it reports the end with 0. With a declared size of 10 the buffer holds 11: a
        // longer entry gives 11, a shorter one less than 10, and both differ from st.size.
        while (got < content.size()) {
            zip_int64_t n = zip_fread(file, content.data() + got, content.size() - got);
            if (n < 0) {
                readFailed = true;
                break;
            }
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        // The text belongs to `file` and has to be copied before zip_fclose.
        std::string fileError = readFailed ? zip_file_strerror(file) : "";
        zip_fclose(file);
        if (readFailed) return fail(label + ": damaged (" + fileError + ")");
        if (got != st.size) return fail(label + ": holds a different size than its header says");
        content.resize(got);
        if (name == kManifest) {
            manifestText = std::move(content);
            haveManifest = true;
        } else {
            r.data.files.emplace(name, std::move(content));
        }
    }
    // Checked after the loop because the manifest may stand anywhere in the archive.
    if (!haveManifest) return fail("no manifest.json");
    if (std::string why = parseManifest(manifestText, r.data.manifest); !why.empty()) return fail(why);

    const BundleManifest& m = r.data.manifest;
    std::set<std::string, std::less<>> listed;
    for (const BundleEntry& e : m.entries) {
        if (!listed.insert(e.path).second) return fail("manifest.json lists " + shown(e.path) + " twice");
        auto it = r.data.files.find(e.path);
        if (it == r.data.files.end())
            return fail("manifest.json lists " + shown(e.path) + ", which is missing");
        // Comparing sizes first gives a clearer message and spares hashing a file that cannot
        // match.
        if (it->second.size() != e.size)
            return fail("entry " + shown(e.path) + ": " + std::to_string(it->second.size()) +
                        " bytes, the manifest says " + std::to_string(e.size));
        if (sha256Hex(it->second) != e.sha256)
            return fail("entry " + shown(e.path) + ": its SHA-256 does not match the manifest");
    }
    // The opposite direction: a file that the manifest does not list is refused too. manifest.json
    // is not among these files and so does not have to list itself.
    for (const auto& [path, content] : r.data.files)
        if (!listed.count(path)) return fail("entry " + shown(path) + " is not in the manifest");
    // Returns an error line, or an empty string if the list holds up. entryKind sets `k` only on
    // success, so the comparison must come last. A "scenes/Plaza.json" among the assets is refused
    // here, as it is no prefab entry.
    auto checkList = [&](const std::vector<std::string>& list, BundleEntryKind kind, const char* what) {
        for (const std::string& p : list) {
            BundleEntryKind k;
            if (!listed.count(p) || !entryKind(p, k) || k != kind)
                return std::string("manifest.json names ") + what + " " + shown(p) + ", which is not a " +
                       toString(kind) + " entry";
        }
        return std::string();
    };
    if (std::string why = checkList(m.assets, BundleEntryKind::Prefab, "the asset"); !why.empty())
        return fail(why);
    if (std::string why = checkList(m.scenes, BundleEntryKind::Scene, "the scene"); !why.empty())
        return fail(why);
    return r;
}

// Object keys come out sorted, so equal manifests give equal text; the entries keep the order of
// the vector. The strings must be valid UTF-8, or dump() throws.
std::string manifestJson(const BundleManifest& manifest) {
    Json doc = Json::object();
    doc["format"] = manifest.format;
    doc["name"] = manifest.name;
    doc["assets"] = manifest.assets;
    doc["scenes"] = manifest.scenes;
    Json entries = Json::array();
    for (const BundleEntry& e : manifest.entries)
        entries.push_back({{"path", e.path}, {"size", e.size}, {"sha256", e.sha256}});
    doc["entries"] = std::move(entries);
    return doc.dump(2) + "\n";
}

bool writeBundle(BundleManifest manifest, const std::map<std::string, std::string, std::less<>>& files,
                 std::string& outBytes, std::string& outError) {
    // Entries passed in by the caller are dropped and rebuilt from `files`, in the sorted order of
    // the map, so sizes and digests match the content.
    manifest.entries.clear();
    for (const auto& [path, content] : files) {
        BundleEntry e;
        std::string why;
        if (!validEntryPath(path, why)) return outError = shown(path) + " " + why, false;
        if (!entryKind(path, e.kind)) return outError = shown(path) + " is of no known kind", false;
        e.path = path;
        e.size = content.size();
        e.sha256 = sha256Hex(content);
        manifest.entries.push_back(std::move(e));
    }
    const std::string manifestText = manifestJson(manifest);

    zip_error_t zerr;
    zip_error_init(&zerr);
    // A null buffer of length 0 gives an empty in-memory source that libzip can write the archive
    // into.
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &zerr);
    zip_t* za = out ? zip_open_from_source(out, ZIP_TRUNCATE, &zerr) : nullptr;
    if (!za) {
        if (out) zip_source_free(out);
        outError = std::string("cannot make a zip archive: ") + zip_error_strerror(&zerr);
        zip_error_fini(&zerr);
        return false;
    }
    zip_error_fini(&zerr);
    // Takes a second reference to the buffer. zip_close gives up the archive's own, and without
    // this one the finished bytes would be freed before they are read back.
    zip_source_keep(out);
    // A fixed time (2024-01-01 00:00) and mode, so that the same files always make the same bytes.
    constexpr zip_uint16_t kDosDate = ((2024 - 1980) << 9) | (1 << 5) | 1;
    // libzip does not copy the content and reads it during zip_close, so manifestText and `files`
    // must live until then. zip_file_add takes over the source on success; after a failure it is
    // still ours to free.
    auto add = [&](const std::string& path, const std::string& content) {
        zip_source_t* s = zip_source_buffer(za, content.data(), content.size(), 0);
        zip_int64_t index = s ? zip_file_add(za, path.c_str(), s, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (s) zip_source_free(s);
            return false;
        }
        const auto i = static_cast<zip_uint64_t>(index);
        return zip_file_set_dostime(za, i, 0, kDosDate, 0) == 0 &&
               zip_set_file_compression(za, i, ZIP_CM_DEFLATE, 9) == 0 &&
               zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_UNIX, 0100644u << 16) == 0;
    };
    bool ok = add(std::string(kManifest), manifestText);
    // Once one add fails, `ok &&` skips the remaining files.
    for (const auto& [path, content] : files)
        ok = ok && add(path, content);
    // The archive is written in zip_close. If that fails `za` stays open, so its message can still
    // be read before it is discarded, and our own reference to the buffer is freed separately.
    if (!ok || zip_close(za) != 0) {
        outError = std::string("cannot write the zip archive: ") + zip_strerror(za);
        zip_discard(za);
        zip_source_free(out);
        return false;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    bool read = zip_source_stat(out, &st) == 0 && zip_source_open(out) == 0;
    if (read) {
        outBytes.assign(static_cast<std::size_t>(st.size), '\0');
        // A short read or an error (-1) differs from st.size and counts as a failure.
        read = zip_source_read(out, outBytes.data(), st.size) == static_cast<zip_int64_t>(st.size);
        zip_source_close(out);
    }
    // Drops the reference taken by zip_source_keep, whether or not the read worked.
    zip_source_free(out);
    if (!read) return outError = "cannot read back the zip archive", false;
    return true;
}

} // namespace qs::assets
