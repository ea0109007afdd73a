// The initial record files: property lists whose strings are one-object JSON
// arrays with the members the game reads, written compactly with sorted members.
#include <gtest/gtest.h>
#include <json/json.h>

#include "ResourceDir.h"
#include "resources/Plist.h"

using namespace restest;

namespace {
const std::vector<std::string> kPetMembers{"ap",      "exp",     "hp",      "level",   "mp",  "name",
                                           "picture", "skills1", "skills2", "skills3", "type"};
const std::vector<std::string> kEnemyMembers{"ap",      "exp",     "hp",      "level",   "mp",    "name",
                                             "picture", "skills1", "skills2", "skills3", "speed", "type"};
const std::vector<std::string> kItemMembers{"amount", "info", "name", "type"};

Json::Value record(const glen::PlistValue::Dictionary& file, const std::string& key,
                   const std::vector<std::string>& members) {
    std::string text = file.count(key) ? file.at(key).asString() : "";
    EXPECT_FALSE(text.empty()) << key << " missing";
    Json::Value root;
    Json::CharReaderBuilder rb;
    std::string errs;
    std::istringstream in(text);
    EXPECT_TRUE(Json::parseFromStream(rb, in, &root, &errs)) << key << ": " << errs;
    EXPECT_TRUE(root.isArray() && root.size() == 1) << key << " is not a one-object array";
    Json::Value obj = root.isArray() && root.size() == 1 ? root[0] : Json::Value();
    EXPECT_EQ(obj.getMemberNames(), members) << key;
    // Compact, members in byte order, one newline: exactly how the game writes a record.
    Json::StreamWriterBuilder wb;
    wb["indentation"] = "";
    wb["emitUTF8"] = true;
    wb["precision"] = 6;
    wb["precisionType"] = "significant";
    EXPECT_EQ(text, Json::writeString(wb, root) + "\n") << key;
    EXPECT_EQ(text.find(' '), obj.isMember("name") && obj["name"].asString().find(' ') != std::string::npos
                                  ? text.find(' ')
                                  : std::string::npos);
    return obj;
}

glen::PlistValue::Dictionary file(const std::string& name) { return glen::Plist::readFile(resourcePath(name)); }
} // namespace

TEST(Records, PetFilesHoldTheStartingPetAndAgree) {
    auto pets = file("petdata.xml");
    ASSERT_FALSE(pets.empty());
    EXPECT_EQ(pets, file("petdataOriginal.xml"));
    Json::Value p = record(pets, "pet0", kPetMembers);
    EXPECT_EQ(p["level"].asInt(), 1);
    EXPECT_GE(p["type"].asInt(), 1);
    EXPECT_FALSE(p["name"].asString().empty());
    // Its first skill is charged by some stone: skill ids 1..6.
    EXPECT_TRUE(p["skills1"].asInt() >= 1 && p["skills1"].asInt() <= 6);
}

TEST(Records, ItemsCarryTheTypesTheGameExpects) {
    auto items = file("itemdata.xml");
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items, file("itemdataOriginal.xml"));
    for (int n = 0; n <= 29; ++n) {
        Json::Value it = record(items, "item" + std::to_string(n), kItemMembers);
        if (n == 1) {
            EXPECT_EQ(it["type"].asInt(), 1);
        }
        if (n >= 2 && n <= 19) {
            EXPECT_EQ(it["type"].asInt(), n) << "item " << n;
        }
        if (n >= 1) {
            EXPECT_FALSE(it["name"].asString().empty()) << "item " << n;
            EXPECT_FALSE(it["info"].asString().empty()) << "item " << n;
        }
        EXPECT_GE(it["amount"].asInt(), 0);
    }
    EXPECT_GE(record(items, "item1", kItemMembers)["amount"].asInt(), 1) << "a new player can spin the wheel";
    EXPECT_GE(record(items, "item20", kItemMembers)["amount"].asInt(), 1) << "a new player can try a capture card";
}

TEST(Records, EnemiesCoverEveryPickAndGrowStrongerByArea) {
    auto enemies = file("enemydata.xml");
    std::vector<Json::Value> e;
    for (int n = 0; n <= 106; ++n) e.push_back(record(enemies, "pet" + std::to_string(n), kEnemyMembers));
    for (int n = 0; n <= 106; ++n) {
        int pic = e[n]["picture"].asInt(), type = e[n]["type"].asInt();
        EXPECT_TRUE(pic >= 0 && pic <= 26) << n;
        EXPECT_TRUE(type >= 1 && type <= 4) << n;
        EXPECT_GT(e[n]["speed"].asDouble(), 0.5) << n;
        EXPECT_GT(e[n]["hp"].asInt(), 0) << n;
        // Every enemy can hurt: a level-1 enemy attacks only with its first skill.
        EXPECT_GE(e[n]["skills1"].asInt(), 1) << n;
        EXPECT_LE(e[n]["skills1"].asInt(), 4) << n;
    }
    // The weakest enemy of each area is stronger than the strongest of the one before.
    auto areaRange = [&](int area, const char* member, bool wantMax) {
        int best = wantMax ? 0 : 1 << 30;
        for (int n = 36 * (area - 1); n < 36 * area - 1 && n <= 106; ++n)
            best = wantMax ? std::max(best, e[n][member].asInt()) : std::min(best, e[n][member].asInt());
        return best;
    };
    for (int area = 1; area < 3; ++area)
        for (const char* m : {"hp", "ap"})
            EXPECT_GT(areaRange(area + 1, m, false), areaRange(area, m, true)) << m << " area " << area;
    // Area 1 is winnable by the starting pet: it outlasts the strongest area-1 enemy's
    // hits for longer than the enemy lasts against the pet's normal attacks.
    Json::Value pet = record(file("petdata.xml"), "pet0", kPetMembers);
    EXPECT_GT(pet["hp"].asInt(), 10 * areaRange(1, "ap", true));
}
