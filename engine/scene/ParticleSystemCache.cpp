/*
 * Looks a description up by name and parses its file on the first request, keeping failures as
 * well as successes; changed search paths empty the map before the lookup.
 */
#include "scene/ParticleSystemCache.h"

#include "core/EngineContext.h"
#include "core/Log.h"
#include "resources/FileUtils.h"
#include "resources/Plist.h"

namespace glen {

ParticleSystemCache& ParticleSystemCache::instance() { return *EngineContext::current().particles; }

const std::optional<ParticleSystemConfig>& ParticleSystemCache::description(const std::string& file) {
    // The same name may mean another file once the search paths change.
    const auto& paths = FileUtils::instance().searchPaths();
    if (paths != searchPaths_) {
        descriptions_.clear();
        searchPaths_ = paths;
    }
    if (auto it = descriptions_.find(file); it != descriptions_.end()) return it->second;

    ++parses_;
    std::optional<ParticleSystemConfig> parsed;
    if (auto dictionary = Plist::tryReadFile(file))
        parsed = ParticleSystemConfig::fromDictionary(*dictionary, file);
    else
        log("particle system \"%s\": no usable description; it stays empty", file.c_str());
    // A failure is stored as an empty optional, so asking again is a hit. Map nodes do not move,
    // so the returned reference survives later insertions, but not a clear.
    return descriptions_.emplace(file, std::move(parsed)).first->second;
}

void ParticleSystemCache::clear() {
    descriptions_.clear();
    searchPaths_.clear();
}

} // namespace glen
