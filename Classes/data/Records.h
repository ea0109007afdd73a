// The records that GameData holds, one loaded at a time from the record files,
// and the name of each pet member that a revise operation can change.
#pragma once

#include <string>

// Values are stored in the files and named by callers; the order is fixed.
enum Pet_Data {
    PET_NAME = 0,
    PET_PICTURE = 1,
    PET_TYPE = 2,
    PET_LEVEL = 3,
    PET_HP = 4,
    PET_AP = 5,
    PET_MP = 6,
    PET_EXP = 7,
    PET_SKILLS1 = 8,
    PET_SKILLS2 = 9,
    PET_SKILLS3 = 10,
};

struct PetRecord {
    int type = 0;
    int picture = 0;
    std::string name;
    int level = 0;
    int hp = 0;
    int ap = 0;
    int mp = 0;
    int exp = 0;
    int skills1 = 0;
    int skills2 = 0;
    int skills3 = 0;
    bool operator==(const PetRecord&) const = default;
};

struct EnemyRecord : PetRecord {
    float speed = 0.0f; // seconds between two enemy attacks
    bool operator==(const EnemyRecord&) const = default;
};

// The item numbers of the bag, 1 to this (item 0 is a gift pack's empty slot).
inline constexpr int kLastItemNumber = 28;

struct ItemRecord {
    int type = 0;
    int amount = 0;
    std::string name;
    std::string info;
    bool operator==(const ItemRecord&) const = default;
};
