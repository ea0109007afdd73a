/*
 * Builds item, pet and enemy records from four tab-separated tables and stores them as JSON
 * strings under numbered keys. buildRecords reads all the tables first, then converts rows through
 * toInt, toReal and compact. Items and pets map one row to one record, while the 108 enemies
 * combine creature rows with strength rows. Number errors gather in one flag tested at the end, so
 * on failure the output may already hold records.
 */
#include "RecordFiles.h"

#include <json/json.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "PictureTable.h"
#include "TableReader.h"

namespace resgen {

namespace {
// Wraps the object in a one-element array, giving text like [{"type":1}] and a newline. Six
// significant digits keep a speed of 1.1 from printing with a binary rounding tail.
std::string compact(const Json::Value& v) {
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    b["emitUTF8"] = true;
    b["precision"] = 6;
    b["precisionType"] = "significant";
    Json::Value arr(Json::arrayValue);
    arr.append(v);
    return Json::writeString(b, arr) + "\n";
}

// Only ever clears ok, so one flag can cover many calls. "12x" returns 12 but clears it, since
// stoi stops at the x.
int toInt(const std::string& s, bool& ok) {
    try {
        size_t used = 0;
        int v = std::stoi(s, &used);
        ok = ok && used == s.size();
        return v;
    } catch (...) {
        ok = false;
        return 0;
    }
}
double toReal(const std::string& s, bool& ok) {
    try {
        return std::stod(s);
    } catch (...) {
        ok = false;
        return 0;
    }
}
} // namespace

bool buildRecords(const std::string& dataDir, RecordSet& out, std::string& error) {
    std::vector<std::vector<std::string>> items, pets, creatures, strength;
    if (!readTabRows(dataDir + "/items.tsv", 5, items, error) || !readTabRows(dataDir + "/pets.tsv", 12, pets, error) ||
        !readTabRows(dataDir + "/creatures.tsv", 9, creatures, error) ||
        !readTabRows(dataDir + "/enemy_strength.tsv", 7, strength, error))
        return false;
    bool ok = true;
    for (auto& r : items) {
        Json::Value v;
        v["type"] = toInt(r[1], ok);
        v["amount"] = toInt(r[2], ok);
        v["name"] = r[3];
        v["info"] = r[4];
        out.items["item" + r[0]] = glen::PlistValue(compact(v));
    }
    for (auto& r : pets) {
        Json::Value v;
        v["name"] = r[1];
        const char* keys[] = {"picture", "type", "level", "hp", "ap", "mp", "exp", "skills1", "skills2", "skills3"};
        // Columns 2 to 11 must stay in the order of keys.
        for (int i = 0; i < 10; ++i) v[keys[i]] = toInt(r[2 + i], ok);
        out.pets["pet" + r[0]] = glen::PlistValue(compact(v));
    }
    // Guards the indexing below: 9 creatures, and 3 areas of 4 grades make 12 strength rows.
    if (creatures.size() != 9 || strength.size() != 12) {
        error = "the creature table needs 9 rows and the strength table 12";
        return false;
    }
    // Enemy n: area = n / 36 + 1, grade = (n % 36) / 9 + 1, creature = n % 9. The lucky
    // wheel relies on this layout (creature + 36 x (tier - 1) + 9 x grade).
    for (int n = 0; n < 108; ++n) {
        // For n = 50 this gives area 2, grade 2 and creature 5, hence strength row 5 and picture
        // 14.
        int area = n / 36 + 1, grade = (n % 36) / 9 + 1, creature = n % 9;
        const auto& c = creatures[creature];
        const auto& s = strength[(area - 1) * 4 + (grade - 1)];
        if (toInt(s[0], ok) != area || toInt(s[1], ok) != grade || toInt(c[0], ok) != creature) {
            error = "strength or creature table rows out of order";
            return false;
        }
        Json::Value v;
        v["name"] = c[area];
        v["picture"] = creature + 9 * (area - 1);
        v["type"] = grade;
        v["level"] = area;
        // The creature's column is a percentage: 45 with 110 gives 49.5, which lround takes to 50.
        v["hp"] = int(std::lround(toInt(s[2], ok) * toInt(c[4], ok) / 100.0));
        v["ap"] = int(std::lround(toInt(s[3], ok) * toInt(c[5], ok) / 100.0));
        v["mp"] = int(std::lround(toInt(s[4], ok) * toInt(c[6], ok) / 100.0));
        v["exp"] = toInt(s[6], ok);
        // Adds the two speeds and keeps one decimal: 1.2 + 0.34 becomes 1.5.
        v["speed"] = std::round((toReal(s[5], ok) + toReal(c[7], ok)) * 10) / 10;
        std::istringstream sk(c[8]);
        // Skills missing from the cell stay 0.
        int k[3] = {0, 0, 0};
        sk >> k[0] >> k[1] >> k[2];
        if (k[0] < 1 || k[0] > 4) {
            error = "creature " + c[0] +
                    ": the first skill must be a damaging one (1..4), it is the only one a level-1 enemy uses";
            return false;
        }
        // More skill slots with a higher grade, as the battle gives them.
        v["skills1"] = k[0];
        v["skills2"] = grade >= 2 ? k[1] : 0;
        v["skills3"] = grade >= 3 ? k[2] : 0;
        out.enemies["pet" + std::to_string(n)] = glen::PlistValue(compact(v));
    }
    if (!ok) {
        error = "a number in the record tables does not parse";
        return false;
    }
    return true;
}

} // namespace resgen
