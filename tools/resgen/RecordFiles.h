#pragma once
// The initial record files: pets, items and the enemy catalogue, each a plist
// dictionary of one-object JSON arrays, written from the tables in tools/data.
#include <string>

#include <resources/PlistValue.h>

namespace resgen {

struct RecordSet {
    glen::PlistValue::Dictionary pets, items, enemies;
};

bool buildRecords(const std::string& dataDir, RecordSet& out, std::string& error);

} // namespace resgen
