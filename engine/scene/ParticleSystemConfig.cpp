/*
 * Turns a parsed property-list dictionary into a ParticleSystemConfig, starting from the defaults
 * and overwriting one field for each key it knows. A table ties key names to member pointers, and
 * the type of the member pointer picks the Reader overload that checks and stores the value.
 * Unknown keys and values of the wrong type are logged and passed over, so one bad entry does not
 * cost the rest of the description.
 */
#include "scene/ParticleSystemConfig.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <variant>

#include "core/Log.h"

namespace glen {

namespace {

using C = ParticleSystemConfig;
using Field = std::variant<float C::*, int C::*, bool C::*, std::string C::*, Vec2 C::*, Color4F C::*>;

struct Key {
    const char* name;
    Field field;
};

// A new setting needs a row here to be readable from a file; without one its key is reported as
// unknown. Names are matched exactly, including case.
const Key kKeys[] = {
    {"texture", &C::texture},
    {"capacity", &C::capacity},
    {"emitDuration", &C::emitDuration},
    {"rate", &C::rate},
    {"life", &C::life},
    {"lifeVar", &C::lifeVar},
    {"direction", &C::direction},
    {"directionVar", &C::directionVar},
    {"speed", &C::speed},
    {"speedVar", &C::speedVar},
    {"gravity", &C::gravity},
    {"radialAccel", &C::radialAccel},
    {"radialAccelVar", &C::radialAccelVar},
    {"tangentialAccel", &C::tangentialAccel},
    {"tangentialAccelVar", &C::tangentialAccelVar},
    {"spread", &C::spread},
    {"sizeStart", &C::sizeStart},
    {"sizeStartVar", &C::sizeStartVar},
    {"sizeEnd", &C::sizeEnd},
    {"sizeEndVar", &C::sizeEndVar},
    {"spinStart", &C::spinStart},
    {"spinStartVar", &C::spinStartVar},
    {"spinEnd", &C::spinEnd},
    {"spinEndVar", &C::spinEndVar},
    {"colorStart", &C::colorStart},
    {"colorStartVar", &C::colorStartVar},
    {"colorEnd", &C::colorEnd},
    {"colorEndVar", &C::colorEndVar},
    {"additive", &C::additive},
};

// A number an emitter can use: infinities, NaN and reals beyond a float's
// range (which become infinite when narrowed) read as the wrong type.
bool isNumber(const PlistValue& v) {
    if (v.type() == PlistValue::Type::Integer) return true;
    if (v.type() != PlistValue::Type::Real) return false;
    const double d = v.asReal();
    // The range is tested while the value is still a double: 1e39 is finite here but too large for
    // a float, so it is refused.
    return std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max();
}

// Reads `n` numbers from an array value; false when it is not such an array.
bool readNumbers(const PlistValue& v, float* out, size_t n) {
    const auto& a = v.asArray();
    if (v.type() != PlistValue::Type::Array || a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        // A bad element can leave out partly filled, so callers read into a local array and touch
        // the config only on success.
        if (!isNumber(a[i])) return false;
        out[i] = float(a[i].asReal());
    }
    return true;
}

// Has one overload for each alternative of Field, and std::visit does not compile if one is
// missing. Each returns false without changing the config when the value has the wrong type.
struct Reader {
    C& config;
    const PlistValue& value;

    bool operator()(float C::*f) const {
        if (!isNumber(value)) return false;
        config.*f = float(value.asReal());
        return true;
    }
    bool operator()(int C::*f) const {
        if (!isNumber(value)) return false;
        // Clamped before the cast, because converting a double outside int's range is undefined. A
        // real loses its fraction: 12.7 gives 12, and 3e10 gives INT_MAX.
        config.*f = int(std::clamp<double>(value.asReal(), INT_MIN, INT_MAX));
        return true;
    }
    bool operator()(bool C::*f) const {
        // Numbers do not stand in for booleans: an integer 1 is refused.
        if (value.type() != PlistValue::Type::Boolean) return false;
        config.*f = value.asBool();
        return true;
    }
    bool operator()(std::string C::*f) const {
        if (value.type() != PlistValue::Type::String) return false;
        config.*f = value.asString();
        return true;
    }
    bool operator()(Vec2 C::*f) const {
        float v[2];
        if (!readNumbers(value, v, 2)) return false;
        config.*f = {v[0], v[1]};
        return true;
    }
    bool operator()(Color4F C::*f) const {
        float v[4];
        if (!readNumbers(value, v, 4)) return false;
        config.*f = {v[0], v[1], v[2], v[3]};
        return true;
    }
};

const char* expectedType(const Field& f) {
    // The cases follow the order of the alternatives in Field, so a change there has to be
    // repeated here. The default covers Color4F.
    switch (f.index()) {
    case 0: return "a real";
    case 1: return "an integer";
    case 2: return "true or false";
    case 3: return "a string";
    case 4: return "an array of two reals";
    default: return "an array of four reals";
    }
}

} // namespace

float ParticleSystemConfig::emissionRate() const {
    // A negative rate asks for one that keeps the system about full: a capacity of 100 and a life
    // of 2 give 50 per second. With a life of 0 the result is 0, which avoids the division.
    if (rate >= 0) return rate;
    return life > 0 ? float(capacity) / life : 0;
}

ParticleSystemConfig ParticleSystemConfig::fromDictionary(const PlistValue::Dictionary& description,
                                                          std::string_view origin) {
    C config;
    for (const auto& [name, value] : description) {
        auto key =
            std::find_if(std::begin(kKeys), std::end(kKeys), [&name = name](const Key& k) { return name == k.name; });
        if (key == std::end(kKeys)) {
            // The origin is a string_view and need not end in a zero byte, so its length is passed
            // as the precision.
            log("particle description %.*s: unknown key \"%s\" ignored", int(origin.size()), origin.data(),
                name.c_str());
            continue;
        }
        if (!std::visit(Reader{config, value}, key->field))
            log("particle description %.*s: \"%s\" should be %s; using the default", int(origin.size()), origin.data(),
                name.c_str(), expectedType(key->field));
    }
    // Checked after the loop, once any capacity key has been read. The value is logged before it
    // is clamped, so the message shows what the file asked for.
    if (config.capacity < 0 || config.capacity > kMaxCapacity) {
        log("particle description %.*s: capacity %d out of 0..%d", int(origin.size()), origin.data(), config.capacity,
            kMaxCapacity);
        config.capacity = std::clamp(config.capacity, 0, kMaxCapacity);
    }
    // A negative life becomes 0 without a message; lifeVar can still give particles a life above
    // 0.
    config.life = std::max(0.f, config.life);
    return config;
}

} // namespace glen
