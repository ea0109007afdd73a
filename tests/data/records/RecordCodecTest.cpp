/*
 * Holds fixed how JSON text becomes pet, enemy and item records and how records become text again.
 * The decoding cases start from a record that is already filled, which separates a refused text,
 * where the record stays, from an accepted one, where missing members turn to zero. The range
 * cases run one JSON text through both pets and enemies. The encoding tests compare exact text,
 * since the member order and the spacing are part of the stored form.
 */
#include "data/RecordCodec.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Stands for a record loaded earlier. None of its values is what an accepted case expects, so any
// member carried over from it is noticed.
PetRecord loaded() {
    PetRecord p;
    p.name = "before";
    p.hp = 999;
    p.type = 4;
    return p;
}

// `changes` is what decode must return; hp, type and petName are the record afterwards. `name`
// becomes part of the test's name, so it must be unique and made of letters and digits.
struct DecodeCase {
    const char* name;
    const char* json;
    bool changes;
    int hp, type;
    const char* petName;
};
// googletest finds this overload by the argument's type and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class PetDecoding : public ::testing::TestWithParam<DecodeCase> {};

// A record whose "a" member nests `depth` objects ({"a":{"a":...}}).
std::string nestedRecord(int depth) {
    // A depth of 2 gives [{"hp":6,"a":{"a":{"a":1}}}]: the braces opened in the first loop are
    // closed by the second, and the last "}]" closes the record and its array.
    std::string text = "[{\"hp\":6,\"a\":";
    for (int i = 0; i < depth; ++i) text += "{\"a\":";
    text += "1";
    for (int i = 0; i < depth; ++i) text += "}";
    return text + "}]";
}
// Defined before the cases below, which point into them.
const std::string kNestedTooDeep = nestedRecord(1001);
// The cases keep only the c_str() pointer, and the tests run long after the cases were listed, so
// the text has to live as long as the program. Ten levels in a member no record has are skipped,
// and hp 6 is still read.
const std::string kNestedWithinTheLimit = nestedRecord(10);

TEST_P(PetDecoding, FollowsTheReadRules) {
    const auto& c = GetParam();
    PetRecord pet = loaded();
    EXPECT_EQ(RecordCodec::decode(c.json, pet), c.changes);
    EXPECT_EQ(pet.hp, c.hp);
    EXPECT_EQ(pet.type, c.type);
    EXPECT_EQ(pet.name, c.petName);
}

// An accepted text replaces the whole record. In lastElementWins the second object gives hp 7, and
// the first one's type 1 and name "a" are not kept. Elements that are no objects do not count as
// the last one, so [{"hp":3},7,"x"] still yields hp 3. A member of the wrong kind reads as zero or
// empty, and a fraction is cut off: 2.9 becomes 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, PetDecoding,
    ::testing::Values(DecodeCase{"empty", "", false, 999, 4, "before"},
                      DecodeCase{"invalid", "[{\"hp\":1,", false, 999, 4, "before"},
                      DecodeCase{"notArrayOrObject", "42", false, 999, 4, "before"},
                      DecodeCase{"emptyArray", "[]", false, 999, 4, "before"},
                      DecodeCase{"missingMembersReadZero", "[{\"hp\":5}]", true, 5, 0, ""},
                      DecodeCase{"lastElementWins", "[{\"hp\":5,\"type\":1,\"name\":\"a\"},{\"hp\":7}]", true, 7, 0,
                                 ""},
                      DecodeCase{"anyOrderSpacesAndComments",
                                 "[ { \"type\" : 3 , // grade\n \"name\":\"火\", \"hp\": 12 } ]", true, 12, 3, "火"},
                      DecodeCase{"bareObject", "{\"hp\":8}", true, 8, 0, ""},
                      DecodeCase{"wrongKindsReadZero", "[{\"hp\":\"300\",\"type\":2.9,\"name\":5}]", true, 0, 2, ""},
                      DecodeCase{"hugeNumberClamps", "[{\"hp\":1e20}]", true, RecordCodec::kValueMax, 0, ""},
                      DecodeCase{
                          "nonObjectElementsSkipped",
                          "[{\"hp\":3},7,\"x\"]",
                          true,
                          3,
                          0,
                          "",
                      },
                      // A downloaded file may nest without end: that is no record, not a crash.
                      DecodeCase{"nestedTooDeep", kNestedTooDeep.c_str(), false, 999, 4, "before"},
                      DecodeCase{"nestedWithinTheLimit", kNestedWithinTheLimit.c_str(), true, 6, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordCodec, WritesCompactMembersInByteOrderWithANewline) {
    PetRecord pet;
    pet.name = "Ember";
    pet.picture = 3;
    pet.type = 1;
    pet.level = 2;
    pet.hp = 300;
    pet.ap = 15;
    pet.mp = 16;
    pet.exp = 4;
    pet.skills1 = 1;
    pet.skills2 = 5;
    pet.skills3 = 0;
    EXPECT_EQ(RecordCodec::encode(pet),
              "[{\"ap\":15,\"exp\":4,\"hp\":300,\"level\":2,\"mp\":16,\"name\":\"Ember\",\"picture\":3,"
              "\"skills1\":1,\"skills2\":5,\"skills3\":0,\"type\":1}]\n");

    // The quotes, the angle brackets and the non-ASCII name have to survive the way out and back.
    ItemRecord item{20, 3, "捕捉卡", "a \"quoted\" <info>"};
    std::string json = RecordCodec::encode(item);
    // rfind with position 0 can match only at the start, so this tests the beginning of the text.
    EXPECT_EQ(json.rfind("[{\"amount\":3,\"info\":", 0), 0u);
    EXPECT_LT(json.find("\"name\""), json.find("\"type\":20}]\n"));
    ItemRecord back;
    ASSERT_TRUE(RecordCodec::decode(json, back));
    EXPECT_EQ(back, item);
}

// A record from a download or an edited file may hold any number; what the
// rules and the battle compute with stays in range.
TEST(RecordCodec, NumbersOutsideTheirRangesAreBroughtIntoThem) {
    // Level, type, exp and the values go to the nearest end of their range: exp 12 becomes 9 and
    // level -4 becomes 0. A skill outside 0..6 becomes 0 instead, even when it is above the top.
    struct Case {
        const char* json;
        int PetRecord::*member;
        int expected;
    } cases[] = {
        {"{\"level\":2147483647}", &PetRecord::level, 3},
        {"{\"level\":-4}", &PetRecord::level, 0},
        {"{\"level\":2}", &PetRecord::level, 2},
        {"{\"type\":9}", &PetRecord::type, 4},
        {"{\"exp\":-2147483648}", &PetRecord::exp, 0},
        {"{\"exp\":12}", &PetRecord::exp, 9},
        {"{\"hp\":-1}", &PetRecord::hp, 0},
        {"{\"ap\":2147483647}", &PetRecord::ap, RecordCodec::kValueMax},
        {"{\"mp\":744}", &PetRecord::mp, 744},
        {"{\"picture\":-9}", &PetRecord::picture, 0},
        {"{\"skills1\":7}", &PetRecord::skills1, 0}, // no such skill: none
        {"{\"skills2\":-1}", &PetRecord::skills2, 0},
        {"{\"skills3\":6}", &PetRecord::skills3, 6},
    };
    for (const Case& c : cases) {
        PetRecord pet;
        ASSERT_TRUE(RecordCodec::decode(c.json, pet)) << c.json;
        EXPECT_EQ(pet.*(c.member), c.expected) << c.json;
        EnemyRecord enemy;
        ASSERT_TRUE(RecordCodec::decode(c.json, enemy)) << c.json;
        // A pointer to a PetRecord member can be applied to an enemy only because EnemyRecord
        // derives from PetRecord. The check makes sure that the enemy's own decoding keeps the
        // shared ranges as well.
        EXPECT_EQ(enemy.*(c.member), c.expected) << c.json;
    }

    const struct {
        const char* json;
        // Amounts keep their sign, so the range runs from -kAmountMax to kAmountMax, unlike hp,
        // where -1 becomes 0. 1e15 does not fit an int, so it must be limited before it is
        // converted.
        int amount;
    } items[] = {{"{\"amount\":1e15}", RecordCodec::kAmountMax},
                 {"{\"amount\":-2147483648}", -RecordCodec::kAmountMax},
                 {"{\"amount\":-1}", -1}}; // a hidden item stays hidden
    for (const auto& c : items) {
        ItemRecord item;
        ASSERT_TRUE(RecordCodec::decode(c.json, item)) << c.json;
        EXPECT_EQ(item.amount, c.amount) << c.json;
    }

    // A speed beyond a float is no speed.
    EnemyRecord enemy;
    // 1e300 is a valid double but far above the largest float, about 3.4e38. It is dropped to 0
    // and not cut to the largest speed.
    ASSERT_TRUE(RecordCodec::decode("{\"speed\":1e300}", enemy));
    EXPECT_EQ(enemy.speed, 0.0f);
}

TEST(RecordCodec, EnemySpeedIsReadButNotWrittenToPets) {
    EnemyRecord enemy;
    ASSERT_TRUE(RecordCodec::decode("[{\"hp\":100,\"speed\":2.5,\"name\":\"Bat\"}]", enemy));
    EXPECT_FLOAT_EQ(enemy.speed, 2.5f);
    // An enemy is written with the members of a pet, which have no speed; a caught enemy can
    // therefore be stored as a pet record.
    EXPECT_EQ(RecordCodec::encode(enemy).find("speed"), std::string::npos);
    // The same enemy still holds 2.5 here, so this also shows that a missing speed is set to 0 and
    // not left alone.
    ASSERT_TRUE(RecordCodec::decode("[{\"hp\":100}]", enemy));
    EXPECT_EQ(enemy.speed, 0.0f);
}

} // namespace
