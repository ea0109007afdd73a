/*
 * Typed access to one value held in a variant. The const readers test which alternative is held
 * and, on a mismatch, hand back the caller's fallback or a shared empty constant. The two mutable
 * accessors replace the content instead, so a tree can be built through them.
 */
#include "resources/PlistValue.h"

namespace glen {
namespace {
const PlistValue::Array emptyArray;
const PlistValue::Dictionary emptyDictionary;
const PlistValue noneValue;
} // namespace

std::string PlistValue::asString(std::string_view fallback) const {
    if (auto* s = std::get_if<std::string>(&value_)) return *s;
    return std::string(fallback);
}

int64_t PlistValue::asInt(int64_t fallback) const {
    if (auto* i = std::get_if<int64_t>(&value_)) return *i;
    // NaN fails both comparisons and so gives the fallback; -2.7 becomes -2.
    if (auto* r = std::get_if<double>(&value_)) {
        // Out-of-range reals would be undefined to convert.
        if (*r >= -9.2e18 && *r <= 9.2e18) return static_cast<int64_t>(*r);
    }
    return fallback;
}

double PlistValue::asReal(double fallback) const {
    if (auto* r = std::get_if<double>(&value_)) return *r;
    if (auto* i = std::get_if<int64_t>(&value_)) return static_cast<double>(*i);
    return fallback;
}

bool PlistValue::asBool(bool fallback) const {
    if (auto* b = std::get_if<bool>(&value_)) return *b;
    return fallback;
}

const PlistValue::Array& PlistValue::asArray() const {
    if (auto* a = std::get_if<Array>(&value_)) return *a;
    return emptyArray;
}

const PlistValue::Dictionary& PlistValue::asDictionary() const {
    if (auto* d = std::get_if<Dictionary>(&value_)) return *d;
    return emptyDictionary;
}

// Whatever was held before is lost when the type changes.
PlistValue::Array& PlistValue::array() {
    if (!std::holds_alternative<Array>(value_)) value_ = Array{};
    return std::get<Array>(value_);
}

PlistValue::Dictionary& PlistValue::dictionary() {
    if (!std::holds_alternative<Dictionary>(value_)) value_ = Dictionary{};
    return std::get<Dictionary>(value_);
}

// A missing key and a value that is no dictionary both end at noneValue, so chained lookups such
// as v["a"]["b"] need no checks between steps.
const PlistValue& PlistValue::operator[](std::string_view key) const {
    const auto& d = asDictionary();
    auto it = d.find(key);
    return it == d.end() ? noneValue : it->second;
}

} // namespace glen
