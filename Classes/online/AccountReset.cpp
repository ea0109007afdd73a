/*
 * Writes a fresh account's values into the key-value store and puts the in-memory GameData hub
 * back to match. stageAccountValues() wraps stageProfileValues() and the record files in one
 * transaction, while resetHub() touches memory alone and is called apart from them.
 */
#include "online/AccountReset.h"

#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "data/RecordFiles.h"

#include "storage/KeyValueStore.h"

bool AccountReset::stageProfileValues() {
    auto& store = glen::KeyValueStore::shared();
    auto reset = store.transaction();
    store.setInt(profile::SKILL1, 6);
    store.setInt(profile::SKILL2, 5);
    store.setInt(profile::SKILL3, 4);
    for (const char* key :
         {profile::MYDIAMOND, profile::MYZOBEAN, profile::PETNUM, profile::MYEXP, profile::HEROLV, profile::MYSCORE,
          profile::MYKILL, profile::DOUBLECOIN, profile::DOUBLEEXP, profile::LOTTERYNUM})
        store.setInt(key, 0);
    store.setInt(profile::PETTYPE, 0);
    return reset.commit();
}

bool AccountReset::stageAccountValues() {
    auto reset = glen::KeyValueStore::shared().transaction();
    // The record files are restored only once the profile values are staged; if either step fails,
    // the rollback drops both.
    if (!stageProfileValues() || !RecordFiles::restoreOriginals()) {
        reset.rollback();
        return false;
    }
    return reset.commit();
}

void AccountReset::resetHub() {
    GameData* data = GameData::shareGameData();
    data->g_meiriLibao = data->g_jieriLibao = data->g_huodongLibao = false;
    data->g_petType = 0;
    data->readPetJson(0);

    data->startAtFirstEnemy();
}
