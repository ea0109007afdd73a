// One value of a property-list tree: string, integer, real, boolean, array or
// dictionary (or none, for a lookup that found nothing). Dictionaries keep their
// keys sorted by byte order, so writing a tree is deterministic.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace glen {

class PlistValue {
public:
    enum class Type { None, String, Integer, Real, Boolean, Array, Dictionary };
    using Array = std::vector<PlistValue>;
    using Dictionary = std::map<std::string, PlistValue, std::less<>>;

    PlistValue() = default;
    PlistValue(std::string s) : value_(std::move(s)) {}
    PlistValue(const char* s) : value_(std::string(s)) {}
    PlistValue(std::string_view s) : value_(std::string(s)) {}
    PlistValue(int v) : value_(static_cast<int64_t>(v)) {}
    PlistValue(int64_t v) : value_(v) {}
    PlistValue(double v) : value_(v) {}
    PlistValue(float v) : value_(static_cast<double>(v)) {}
    PlistValue(bool v) : value_(v) {}
    PlistValue(Array a) : value_(std::move(a)) {}
    PlistValue(Dictionary d) : value_(std::move(d)) {}

    Type type() const { return static_cast<Type>(value_.index()); }
    bool isNone() const { return type() == Type::None; }

    // Typed reads never fail: a value of another type gives the fallback.
    // Numbers convert between integer and real (a real is truncated).
    std::string asString(std::string_view fallback = {}) const;
    int64_t asInt(int64_t fallback = 0) const;
    double asReal(double fallback = 0) const;
    bool asBool(bool fallback = false) const;
    // An empty array or dictionary when the value is not one.
    const Array& asArray() const;
    const Dictionary& asDictionary() const;

    // Mutable access; turns the value into an empty array or dictionary first
    // when it is something else.
    Array& array();
    Dictionary& dictionary();

    // Dictionary member, or none.
    const PlistValue& operator[](std::string_view key) const;

    bool operator==(const PlistValue&) const = default;

private:
    std::variant<std::monostate, std::string, int64_t, double, bool, Array, Dictionary> value_;
};

} // namespace glen
