#pragma once
// A loaded content bundle: its asset names and scene paths, and its assets as templates to copy.

#include <string>
#include <string_view>
#include <vector>

namespace qs {

class GameObject;

class AssetBundle {
public:
    virtual ~AssetBundle() = default;
    virtual const std::string& name() const = 0;
    virtual std::vector<std::string> assetNames() const = 0;
    virtual std::vector<std::string> scenePaths() const = 0;
    /// A template object for the asset of that name (its file name without folder or extension also matches),
    /// or nullptr (logged) if the bundle has none. The template stays owned by the bundle.
    virtual GameObject* loadAsset(std::string_view name) = 0;
    /// Releases the bundle's templates.
    virtual void unload() = 0;
};

} // namespace qs
