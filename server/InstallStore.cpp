/*
 * Picks the install store's back end by the location's prefix, refusing an empty location before
 * either is tried.
 */
#include "InstallStore.h"

namespace liveops {

bool isPostgresLocation(const std::string& location) {
    // Searching back from position 0 can match a prefix only, and the match is case-sensitive.
    return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
}

std::unique_ptr<InstallStore> openInstallStore(const std::string& location, std::string& outError) {
    if (location.empty()) {
        outError = "no install database given";
        return nullptr;
    }
    return isPostgresLocation(location) ? openPostgresInstallStore(location, outError)
                                        : openSqliteInstallStore(location, outError);
}

} // namespace liveops
