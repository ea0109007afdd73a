#include "data/GameData.h"

#include "data/ProfileKeys.h"
#include "data/RecordCodec.h"
#include "data/RecordFiles.h"

#include "core/Log.h"
#include "storage/KeyValueStore.h"

#include <climits>
#include <cstdlib>
#include <optional>
#include <utility>

namespace {

// R(n): a fresh draw of the process-wide 48-bit generator, modulo n.
int draw(int n) { return static_cast<int>(lrand48() % n); }

struct Strength {
    int hp, attack;
};
// Bonus ranges by area (rows) and star grade (columns).
constexpr Strength kStrength[3][4] = {
    {{300, 15}, {360, 18}, {430, 21}, {510, 25}},
    {{610, 32}, {730, 37}, {880, 45}, {1060, 55}},
    {{1260, 65}, {1530, 78}, {1830, 93}, {2190, 112}},
};

std::string petFile() { return RecordFiles::writablePath(RecordFiles::kPetFile); }
std::string itemFile() { return RecordFiles::writablePath(RecordFiles::kItemFile); }

// Decimal value of a text, as the naming dialog and the screens give it:
// leading digits after an optional sign, 0 when there are none.
int decimalValue(const std::string& text) {
    long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

} // namespace

GameData* GameData::shareGameData() {
    static GameData* instance = new GameData(); // alive until the process ends
    return instance;
}

void GameData::readPetJson(int n) {
    RecordCodec::decode(RecordFiles::readValue(petFile(), RecordFiles::petKey(n)), petdata);
}

void GameData::readEnemyJson() {
    RecordCodec::decode(RecordFiles::readValue(RecordFiles::kEnemyFile, RecordFiles::petKey(g_enemyId)), enemydata);
}

void GameData::readWplJson(int n) {
    RecordCodec::decode(RecordFiles::readValue(itemFile(), RecordFiles::itemKey(n)), itemdata);
}

bool GameData::writePet(int n, const PetRecord& pet) {
    return RecordFiles::writeValue(petFile(), RecordFiles::petKey(n), RecordCodec::encode(pet));
}

bool GameData::resetPetJson(int n) { return writePet(n, petdata); }

bool GameData::saveDefault(int n) { return writePet(n, enemydata); }

bool GameData::resetItemJson(int n, int delta) {
    ItemRecord item = itemdata;
    long long amount = static_cast<long long>(item.amount) + delta;
    item.amount = static_cast<int>(amount > INT_MAX ? INT_MAX : amount < INT_MIN ? INT_MIN : amount);
    return RecordFiles::writeValue(itemFile(), RecordFiles::itemKey(n), RecordCodec::encode(item));
}

bool GameData::revisePetdata(int n, Pet_Data which, std::string text) {
    // petdata ends up holding pet n as it was before the change; callers that
    // show the new value read the pet again.
    PetRecord pet;
    if (!RecordCodec::decode(RecordFiles::readValue(petFile(), RecordFiles::petKey(n)), pet)) {
        // Without a record for n there is nothing to revise; building one from
        // whatever pet was loaded before would invent a pet.
        glen::log("GameData: pet %d has no record; not revised", n);
        glen::KeyValueStore::shared().transaction().rollback();
        return false;
    }
    petdata = pet;
    int value = which == PET_NAME ? 0 : decimalValue(text);
    switch (which) {
    case PET_NAME: pet.name = std::move(text); break;
    case PET_PICTURE: pet.picture = value; break;
    case PET_TYPE: pet.type = value; break;
    case PET_LEVEL: pet.level = value; break;
    case PET_HP: pet.hp = value; break;
    case PET_AP: pet.ap = value; break;
    case PET_MP: pet.mp = value; break;
    case PET_EXP: pet.exp = value; break;
    case PET_SKILLS1: pet.skills1 = value; break;
    case PET_SKILLS2: pet.skills2 = value; break;
    case PET_SKILLS3: pet.skills3 = value; break;
    default: return false;
    }
    return writePet(n, pet);
}

bool GameData::revisePetdataINT(int n, Pet_Data which, int value) {
    return revisePetdata(n, which, std::to_string(value));
}

void GameData::clearPetJson(int n) { RecordFiles::removeValue(petFile(), RecordFiles::petKey(n)); }

bool GameData::removePet(int k) { return removeAndRevise(k, -1, nullptr, -1); }

bool GameData::evolvePet(int target, const PetRecord& grown, int devoured, int deployedAfter) {
    return removeAndRevise(devoured, target, &grown, deployedAfter);
}

bool GameData::removeAndRevise(int k, int revisedPet, const PetRecord* revised, int deployedAfter) {
    auto& store = glen::KeyValueStore::shared();
    const int last = store.getInt(profile::PETNUM, 0);
    if (last < 1 || k < 0 || k > last) return false;
    // One commit: the removed pet moves to the end of the file (with the
    // revised pet in the same rewrite) and leaves it, and the deployed number
    // and the count follow, so the pets stay numbered 0 .. PETNUM whatever
    // the moment of a crash. Inside a player action's transaction this is
    // part of the action's commit.
    auto removal = store.transaction();
    std::optional<std::pair<int, std::string>> revision;
    if (revised) revision.emplace(revisedPet, RecordCodec::encode(*revised));
    if (!RecordFiles::movePetToEnd(petFile(), k, last, revision)) return false;
    if (deployedAfter >= 0 && deployedAfter != store.getInt(profile::PETTYPE, 0))
        store.setInt(profile::PETTYPE, deployedAfter);
    store.setInt(profile::PETNUM, last - 1);
    RecordFiles::removeValue(petFile(), RecordFiles::petKey(last));
    return removal.commit();
}

void GameData::startAtFirstEnemy() {
    g_score = 0;
    g_wjms = false;
    g_area = 1;
    g_enemyId = 0;
    readEnemyJson();
    randEnemyData();
    g_catchRate = 100;
}

void GameData::randEnemyData() {
    if (g_area < 1 || g_area > 3 || enemydata.type < 1 || enemydata.type > 4) return;
    const Strength& s = kStrength[g_area - 1][enemydata.type - 1];
    enemydata.hp += draw(s.hp);
    enemydata.ap += draw(s.attack);
    enemydata.mp += draw(s.attack);
    // The first skill is always one that hurts (near hit, far hit or one of
    // the two magics): a level-1 enemy uses nothing else, and one whose only
    // skill healed or guarded could never hurt the pet.
    enemydata.skills1 = draw(4) + 1;
    switch (enemydata.type) {
    case 1:
        enemydata.skills2 = 0;
        enemydata.skills3 = 0;
        break;
    case 2:
        enemydata.skills2 = enemyk1();
        enemydata.skills3 = 0;
        break;
    default:
        enemydata.skills2 = enemyk1();
        enemydata.skills3 = enemyk2();
        break;
    }
}

int GameData::enemyk1() {
    int skill;
    do {
        skill = draw(6) + 1;
    } while (skill == enemydata.skills1);
    return skill;
}

int GameData::enemyk2() {
    int skill;
    do {
        skill = draw(6) + 1;
    } while (skill == enemydata.skills1 || skill == enemydata.skills2);
    return skill;
}
