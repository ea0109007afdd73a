// Parsed particle description files, by name. Effects are made many times a
// second (every broken stone makes two), and reading and parsing their file
// each time was most of their cost, so each file is read once.
//
// A file is not read again when it changes on disk: the cache forgets what it
// holds only when the resource search paths change (another resource pack, a
// test's own folder) or when clear() is called. A missing or damaged file is
// remembered too, so it is logged once rather than on every creation.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "scene/ParticleSystemConfig.h"

namespace glen {

class ParticleSystemCache {
public:
    static ParticleSystemCache& instance();

    // The description in a file found through the search paths; none (logged
    // once) when it is missing or not a usable description.
    const std::optional<ParticleSystemConfig>& description(const std::string& file);

    void clear();
    // Files read and parsed so far (hits do not count).
    size_t parseCount() const { return parses_; }

private:
    friend class Engine;
    ParticleSystemCache() = default;

    std::map<std::string, std::optional<ParticleSystemConfig>, std::less<>> descriptions_;
    std::vector<std::string> searchPaths_; // the paths the entries were found through
    size_t parses_ = 0;
};

} // namespace glen
