/*
 * Runs every manifest entry through the parser for its kind and throws the decoded result away,
 * keeping only the error text. Entries are taken in manifest order, and the first failure ends the
 * check.
 */
#include "assets/BundleCheck.h"

#include "audio/AudioClip.h"
#include "data/SceneDef.h"
#include "mesh/MeshData.h"
#include "nav/NavMeshFile.h"

#include <cstdint>
#include <span>
#include <vector>

namespace qs::assets {

std::string checkBundleFiles(const BundleData& data) {
    for (const BundleEntry& e : data.manifest.entries) {
        auto file = data.files.find(e.path);
        if (file == data.files.end()) return e.path + ": listed but missing";
        const std::string& bytes = file->second;
        std::string why;
        switch (e.kind) {
        case BundleEntryKind::Prefab:
        case BundleEntryKind::Scene: {
            data::FileDef def;
            data::DataError err;
            // The flag tells the parser which of the two shapes to expect, so prefabs and scenes
            // can share this case.
            if (!data::parseFile(bytes, e.path, e.kind == BundleEntryKind::Prefab, def, err))
                why = err.message();
            break;
        }
        case BundleEntryKind::Mesh: {
            MeshData mesh;
            // The return value is not used: a reason left in `why` is what fails the entry.
            loadGltfMeshFromMemory(bytes, e.path, mesh, why);
            break;
        }
        case BundleEntryKind::Sound: {
            AudioClip clip;
            // The path is put in front here so that the message names the entry.
            if (!parseWav(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), clip, why))
                why = e.path + ": " + why;
            break;
        }
        case BundleEntryKind::NavMesh: {
            NavMeshData mesh;
            const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
            if (!decodeNavMesh(std::span<const unsigned char>(p, bytes.size()), mesh, why))
                why = e.path + ": " + why;
            break;
        }
        case BundleEntryKind::Texture:
            // Pictures are decoded when they are drawn; a bad one shows as plain white, logged.
            break;
        }
        // Shared exit for all kinds; an empty `why` means the entry passed.
        if (!why.empty()) return why;
    }
    return {};
}

} // namespace qs::assets
