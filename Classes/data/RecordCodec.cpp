#include "data/RecordCodec.h"

#include "data/JsonText.h"

#include <json/json.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <memory>
#include <optional>

#include "core/Log.h"

namespace {

bool parseArray(std::string_view text, Json::Value& root) {
    if (text.empty()) return false;
    // A downloaded record file may hold anything.
    if (!JsonText::parse(text, root, true)) return false;
    // The files hold a one-object array; a bare object is taken as that one element.
    if (root.isObject()) {
        Json::Value wrapped(Json::arrayValue);
        wrapped.append(root);
        root = wrapped;
    }
    return root.isArray();
}

// jsoncpp's as*() would throw on a wrong kind or an out-of-range number.
int intMember(const Json::Value& obj, const char* key) {
    const Json::Value& v = obj[key];
    if (v.isInt()) return v.asInt();
    if (v.isNumeric()) {
        double d = v.asDouble();
        if (std::isnan(d)) return 0;
        if (d >= INT_MAX) return INT_MAX;
        if (d <= INT_MIN) return INT_MIN;
        return static_cast<int>(d);
    }
    return 0;
}

float floatMember(const Json::Value& obj, const char* key) {
    const Json::Value& v = obj[key];
    if (!v.isNumeric()) return 0.0f;
    // A number beyond a float (or not finite) reads as missing.
    const double d = v.asDouble();
    return std::isfinite(d) && std::fabs(d) <= FLT_MAX ? static_cast<float>(d) : 0.0f;
}

std::string stringMember(const Json::Value& obj, const char* key) {
    const Json::Value& v = obj[key];
    return v.isString() ? v.asString() : std::string();
}

// A member brought into [min, max]: the files come from downloads and the
// disk, and the rules and the battle compute with these numbers (an attack
// tripled, a level times a grade), which must not overflow. `refused`, when
// set, is what a number that names something (a skill) becomes outside its
// range; other numbers are clamped to the nearer end.
int boundedMember(const Json::Value& obj, const char* key, int min, int max, std::optional<int> refused = {}) {
    const int value = intMember(obj, key);
    if (value >= min && value <= max) return value;
    const int wanted = refused ? *refused : value < min ? min : max;
    glen::log("record: %s %d is outside %d..%d; %d is used", key, value, min, max, wanted);
    return wanted;
}

void readPet(const Json::Value& o, PetRecord& pet) {
    constexpr int kMax = RecordCodec::kValueMax;
    pet.name = stringMember(o, "name");
    pet.picture = boundedMember(o, "picture", 0, kMax);
    pet.type = boundedMember(o, "type", 0, 4);
    pet.level = boundedMember(o, "level", 0, 3);
    pet.hp = boundedMember(o, "hp", 0, kMax);
    pet.ap = boundedMember(o, "ap", 0, kMax);
    pet.mp = boundedMember(o, "mp", 0, kMax);
    pet.exp = boundedMember(o, "exp", 0, 9);
    pet.skills1 = boundedMember(o, "skills1", 0, 6, 0);
    pet.skills2 = boundedMember(o, "skills2", 0, 6, 0);
    pet.skills3 = boundedMember(o, "skills3", 0, 6, 0);
}

template <typename Record, typename Fill>
bool decodeInto(std::string_view json, Record& record, Fill fill) {
    Json::Value root;
    if (!parseArray(json, root)) return false;
    Record result = record;
    bool any = false;
    for (const auto& element : root) {
        if (!element.isObject()) continue;
        result = Record{};
        fill(element, result);
        any = true;
    }
    if (any) record = std::move(result);
    return any;
}

std::string compact(const Json::Value& object) {
    Json::Value array(Json::arrayValue);
    array.append(object);
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    // Names stay readable UTF-8 rather than \u escapes, and reals keep six
    // significant digits (a speed of 3.2 is written 3.2): the resource pack's
    // starting records are written with the same settings, so a record the game
    // rewrites comes out byte for byte as shipped.
    builder["emitUTF8"] = true;
    builder["precision"] = 6;
    builder["precisionType"] = "significant";
    // jsoncpp keeps object members in a std::map, so they come out in byte order.
    return Json::writeString(builder, array) + "\n";
}

} // namespace

bool RecordCodec::decode(std::string_view json, PetRecord& pet) { return decodeInto(json, pet, readPet); }

bool RecordCodec::decode(std::string_view json, EnemyRecord& enemy) {
    return decodeInto(json, enemy, [](const Json::Value& o, EnemyRecord& e) {
        readPet(o, e);
        e.speed = floatMember(o, "speed");
    });
}

bool RecordCodec::decode(std::string_view json, ItemRecord& item) {
    return decodeInto(json, item, [](const Json::Value& o, ItemRecord& i) {
        i.type = intMember(o, "type");
        // Amounts below 0 hide an item; either way they stay far from the
        // int limits, so that adding a prize or a gift cannot overflow.
        i.amount = boundedMember(o, "amount", -RecordCodec::kAmountMax, RecordCodec::kAmountMax);
        i.name = stringMember(o, "name");
        i.info = stringMember(o, "info");
    });
}

std::string RecordCodec::encode(const PetRecord& pet) {
    Json::Value o(Json::objectValue);
    o["name"] = pet.name;
    o["picture"] = pet.picture;
    o["type"] = pet.type;
    o["level"] = pet.level;
    o["hp"] = pet.hp;
    o["ap"] = pet.ap;
    o["mp"] = pet.mp;
    o["exp"] = pet.exp;
    o["skills1"] = pet.skills1;
    o["skills2"] = pet.skills2;
    o["skills3"] = pet.skills3;
    return compact(o);
}

std::string RecordCodec::encode(const ItemRecord& item) {
    Json::Value o(Json::objectValue);
    o["type"] = item.type;
    o["amount"] = item.amount;
    o["name"] = item.name;
    o["info"] = item.info;
    return compact(o);
}
