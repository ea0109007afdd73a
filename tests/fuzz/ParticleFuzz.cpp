// The particle description reader: a property list turned into an emitter's
// configuration. Whatever the values, the configuration's numbers must be ones
// the emitter can use.
#include "FuzzSupport.h"
#include "resources/Plist.h"
#include "scene/ParticleSystemConfig.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    const auto description = glen::Plist::tryParse(fuzz::text(data, size), "fuzz particles");
    if (!description) return 0;
    const auto config = glen::ParticleSystemConfig::fromDictionary(*description, "fuzz particles");
    const float rate = config.emissionRate();
    if (!std::isfinite(rate) || rate < 0) std::abort();
    if (config.capacity < 0 || config.capacity > glen::ParticleSystemConfig::kMaxCapacity) std::abort();
    return 0;
}
