// The starting record files of the resource pack read exactly as the game
// writes them: decoding a shipped record and encoding it again gives the same text.
#include <gtest/gtest.h>

#include <string>

#include "data/RecordCodec.h"
#include "resources/Plist.h"

#ifdef MARBLEGLEN_RESOURCE_DIR
namespace {

// Compares text and not only values, so member order, spacing and the final newline count too.
// Each record is decoded into a new object, so nothing carries over from the one before.
TEST(ShippedRecords, PetAndItemRecordsComeBackByteForByte) {
    const std::string dir = MARBLEGLEN_RESOURCE_DIR;
    int checked = 0;
    for (const char* file : {"petdata.xml", "petdataOriginal.xml"}) {
        // A file that cannot be read gives an empty result, which stops the test here instead of
        // passing as a file without records.
        auto dict = glen::Plist::tryReadFile(dir + "/" + file);
        ASSERT_TRUE(dict) << file;
        for (const auto& [key, value] : *dict) {
            PetRecord pet;
            ASSERT_TRUE(RecordCodec::decode(value.asString(), pet)) << key;
            EXPECT_EQ(RecordCodec::encode(pet), value.asString()) << file << " " << key;
            ++checked;
        }
    }
    for (const char* file : {"itemdata.xml", "itemdataOriginal.xml"}) {
        auto dict = glen::Plist::tryReadFile(dir + "/" + file);
        ASSERT_TRUE(dict) << file;
        for (const auto& [key, value] : *dict) {
            ItemRecord item;
            ASSERT_TRUE(RecordCodec::decode(value.asString(), item)) << key;
            EXPECT_EQ(RecordCodec::encode(item), value.asString()) << file << " " << key;
            ++checked;
        }
    }
    // The loops would pass without checking anything if the files held no records; this makes sure
    // that a real number of them was compared.
    EXPECT_GT(checked, 30);
}

TEST(ShippedRecords, EnemyRecordsDecodeWithTheirSpeed) {
    auto dict = glen::Plist::tryReadFile(std::string(MARBLEGLEN_RESOURCE_DIR) + "/enemydata.xml");
    ASSERT_TRUE(dict);
    // A sample spread over the numbering, not every enemy.
    for (int i : {0, 34, 36, 70, 72, 106}) {
        EnemyRecord e;
        ASSERT_TRUE(RecordCodec::decode((*dict)["pet" + std::to_string(i)].asString(), e)) << i;
        EXPECT_GT(e.hp, 0) << i;
        EXPECT_GT(e.speed, 0.0f) << i;
    }
}

} // namespace
#endif
