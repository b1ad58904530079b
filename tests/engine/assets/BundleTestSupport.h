#pragma once
// Small bundles for tests: a valid one made with the bundle writer, and raw zip archives made with libzip
// directly, for entries that the writer would never make.

#include "assets/BundleFile.h"

#include <zip.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qs::test {

using Files = std::map<std::string, std::string, std::less<>>;

/// A mono 16-bit PCM WAV file of `samples` silent samples at 8 kHz.
inline std::string wav(std::uint32_t samples) {
    auto u32 = [](std::uint32_t v) {
        return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    };
    auto u16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    const std::uint32_t data = samples * 2;
    return "RIFF" + u32(36 + data) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(8000) + u32(16000) +
           u16(2) + u16(16) + "data" + u32(data) + std::string(data, '\0');
}

/// A prefab with one mesh, a scene that uses it, a glTF mesh of one triangle and a sound.
inline Files sampleFiles() {
    const std::string triangle =
        R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
        R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],)"
        R"("buffers":[{"byteLength":44,"uri":"data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAAAAABAAIAAAA="}],)"
        R"("bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":6}],)"
        R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},)"
        R"({"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"}]})";
    return {
        {"prefabs/Yard.json",
         R"({"object": {"name": "Yard", "children": [
              {"name": "Shed", "components": [{"type": "MeshRenderer", "fields": {"mesh": "test-roof"}}]},
              {"name": "Post", "prefab": "Post", "transform": {"position": [3, 0, 0]}}]}})"},
        {"prefabs/Post.json", R"({"object": {"name": "Post", "components": [{"type": "MeshRenderer"}]}})"},
        {"scenes/Plaza.json", R"({"objects": [{"name": "Fountain", "prefab": "Post"}, {"name": "Bench"}]})"},
        {"meshes/test-roof.gltf", triangle},
        {"sounds/test-gulls.wav", wav(8000)},
    };
}

/// Bundle bytes of `files` with `assets` (default: the sample's one asset) and every scene.
inline std::string makeBundle(const Files& files, std::vector<std::string> assets = {"prefabs/Yard.json"},
                              std::string name = "yard") {
    assets::BundleManifest manifest;
    manifest.name = std::move(name);
    manifest.assets = std::move(assets);
    for (const auto& [path, content] : files)
        if (path.starts_with("scenes/")) manifest.scenes.push_back(path);
    std::string bytes, error;
    assets::writeBundle(manifest, files, bytes, error);
    return bytes;
}

struct RawEntry {
    std::string name;
    std::string content;
    bool link = false;
};

/// A zip archive of exactly these entries, in this order.
inline std::string rawZip(const std::vector<RawEntry>& entries) {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &err);
    zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE, &err);
    zip_source_keep(out);
    for (const RawEntry& e : entries) {
        zip_source_t* s = zip_source_buffer(za, e.content.data(), e.content.size(), 0);
        zip_int64_t i = zip_file_add(za, e.name.c_str(), s, ZIP_FL_ENC_RAW);
        if (e.link && i >= 0)
            zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX,
                                             0120777u << 16);
    }
    zip_close(za);
    zip_stat_t st;
    zip_stat_init(&st);
    zip_source_stat(out, &st);
    std::string bytes(static_cast<std::size_t>(st.size), '\0');
    zip_source_open(out);
    zip_source_read(out, bytes.data(), st.size);
    zip_source_close(out);
    zip_source_free(out);
    zip_error_fini(&err);
    return bytes;
}

/// The manifest text that lists `files` truthfully (a raw archive's manifest).
inline std::string manifestFor(const Files& files, const std::vector<std::string>& assets = {}) {
    assets::BundleManifest m;
    m.name = "raw";
    m.assets = assets;
    std::string bytes, error;
    assets::writeBundle(m, files, bytes, error);
    return assets::manifestJson(assets::readBundle(bytes).data.manifest);
}

} // namespace qs::test
