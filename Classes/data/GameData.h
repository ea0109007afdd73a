// The process-wide hub through which scenes hand values to each other: the
// loaded pet, enemy and item records, battle and map state, the online offers
// and a few interface flags. It keeps nothing across restarts itself; the
// record operations below read and write the record files.
#pragma once

#include "data/Records.h"

#include <array>
#include <climits>
#include <string>

class GameData {
public:
    static GameData* shareGameData();

    // Record files. n is a record number.
    void readPetJson(int n);              // writable petdata.xml "pet<n>" -> petdata
    void readEnemyJson();                 // resource enemydata.xml "pet<g_enemyId>" -> enemydata
    void readWplJson(int n);              // writable itemdata.xml "item<n>" -> itemdata
    bool resetPetJson(int n);             // petdata -> pet n
    bool saveDefault(int n);              // enemydata (without speed) -> pet n; false when not written
    bool resetItemJson(int n, int delta); // itemdata with amount + delta -> item n
    // The write operations return false when nothing was written; inside a
    // profile transaction that also makes the transaction fail.
    bool revisePetdataINT(int n, Pet_Data which, int value);
    bool revisePetdata(int n, Pet_Data which, std::string text);
    void clearPetJson(int n); // removes pet n's record
    // Removes pet k, moves the pets above it down one number and lowers the
    // profile's "PETNUM". The caller's own mirror (g_petNum) is the caller's
    // to lower. The last remaining pet is never removed. False, with nothing
    // changed, when the pet file could not be written.
    bool removePet(int k);
    // An evolution: pet `target` becomes `grown` and pet `devoured` is
    // removed as removePet does, in the same rewrite of the pet file; the
    // deployed "PETTYPE" becomes `deployedAfter` (numbered after the removal).
    bool evolvePet(int target, const PetRecord& grown, int devoured, int deployedAfter);

    // Strengthens the enemy just loaded with readEnemyJson.
    void randEnemyData();
    // The next battle is area 1's first enemy, from a score of 0, in normal
    // mode, with the full capture rate (a new player's start, a reset account).
    void startAtFirstEnemy();
    int enemyk1();
    int enemyk2();

    // Deployed pet, current enemy, last item read.
    PetRecord petdata;
    EnemyRecord enemydata;
    ItemRecord itemdata;

    // Battle and map state.
    int g_petType = 0;
    int g_enemyId = 0;
    int g_petNum = 0;
    int g_skill1 = 0, g_skill2 = 0, g_skill3 = 0;
    int g_area = 0;
    int g_configTab = 0;
    bool g_nextPlay = false;
    bool g_wjms = false;
    int g_score = 0;
    int g_killCount = 0;
    int g_myScore = 0;
    int g_catchRate = 0;
    int g_catchRoll = 0;
    bool g_enemyDefense = false, g_petDefense = false;
    int g_fontTime = 3; // tenths of a second

    // Online offers and interface flags.
    std::string bulletinStr;
    bool g_meiriLibao = false, g_jieriLibao = false, g_huodongLibao = false;
    std::string pid_meiri, pid_jieri, pid_huodong;
    std::array<int, 6> g_meiriItem{}, g_jieriItem{}, g_huodongItem{};
    std::array<int, 6> g_meiriNum{}, g_jieriNum{}, g_huodongNum{};
    std::array<int, 8> g_drawOdds{};
    // The largest weight a wheel cell counts with: eight add up within an int.
    static constexpr int kMaxDrawWeight = INT_MAX / 8;
    bool g_showBulletin = false;
    bool g_noPopup = false;

private:
    GameData() = default;
    bool writePet(int n, const PetRecord& pet);
    bool removeAndRevise(int k, int revisedPet, const PetRecord* revised, int deployedAfter);
};
