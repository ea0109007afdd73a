#pragma once
// Particle descriptions from tools/data/particles.txt (keys: docs/formats.md).
#include <string>
#include <utility>
#include <vector>

#include <resources/PlistValue.h>

namespace resgen {

using ParticleFile = std::pair<std::string, glen::PlistValue::Dictionary>;
bool loadParticles(const std::string& path, std::vector<ParticleFile>& out, std::string& error);

} // namespace resgen
