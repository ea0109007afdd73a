/*
 * Builds the world a battle test runs in and drives the battle through a headless host. SetUp
 * writes records, and pictures if needed, into a fresh temporary folder, points the file lookup
 * there, then puts the stored profile and the shared game data into a known state. startBattle
 * must come next, because it sets the battle_ pointer that the tap and pattern helpers use. Tests
 * change the shared values freely, since SetUp writes them again for the next one.
 */
#include "support/BattleFixture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <random>

#include "core/Clock.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "director/Director.h"
#include "director/Engine.h"
#include "render/SpriteFrameCache.h"
#include "resources/FileUtils.h"
#include "resources/Plist.h"
#include "scene/Scene.h"
#include "storage/KeyValueStore.h"

namespace fs = std::filesystem;

namespace {

void writePicture(const fs::path& file, int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 120, 40, 255));
    fs::create_directories(file.parent_path());
    IMG_SavePNG(s, file.string().c_str());
    SDL_FreeSurface(s);
}

// Every key gets the same JSON text: prefix pet with count 110 fills pet0 to pet109, so an enemy
// id in that range finds the same record.
void writeRecords(const fs::path& file, const std::string& prefix, int count, const std::string& json) {
    glen::PlistValue::Dictionary dict;
    for (int i = 0; i < count; ++i) dict[prefix + std::to_string(i)] = json;
    glen::Plist::writeFile(dict, file.string());
}

} // namespace

void BattleFixture::SetUp() {
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("marbleglen-battle-" + std::to_string(rd()));
    fs::create_directories(dir_);
    std::vector<std::string> search{dir_.string()};
#ifdef MARBLEGLEN_RESOURCE_DIR
    if (fs::is_directory(MARBLEGLEN_RESOURCE_DIR)) search.push_back(MARBLEGLEN_RESOURCE_DIR);
#endif
    glen::FileUtils::instance().setSearchPaths(search);
    glen::FileUtils::instance().setWritablePath(dir_.string());
    // A single entry means no resource directory was found, and only then are plain pictures
    // drawn; the records below are written either way.
    if (search.size() == 1) {
        writePicture(dir_ / "StarsAtlas.png", 206, 276);
        for (const char* icon : {"pets1.png", "pets2.png", "pets3.png", "pets4.png", "pets5.png", "pets6.png", "s4.png",
                                 "s5.png", "s6.png", "catch_s_1.png", "catch_s_100.png", "smask.png", "sdone.png"})
            writePicture(dir_ / icon, 80, 80);
        writePicture(dir_ / "pugong.png", 640, 20);
        writePicture(dir_ / "xuetiao2.png", 100, 10);
    }
    // The deployed pet: ap 100, mp 60, skills 1, 2 and 3; the enemy attacks every 3 s.
    writeRecords(dir_ / "petdata.xml", "pet", 1,
                 "[{\"ap\":100,\"exp\":0,\"hp\":1000,\"level\":1,\"mp\":60,\"name\":\"p\",\"picture\":0,"
                 "\"skills1\":1,\"skills2\":2,\"skills3\":3,\"type\":2}]");
    writeRecords(dir_ / "enemydata.xml", "pet", 110,
                 "[{\"ap\":40,\"exp\":5,\"hp\":900,\"level\":2,\"mp\":30,\"name\":\"e\",\"picture\":3,"
                 "\"skills1\":1,\"skills2\":2,\"skills3\":5,\"speed\":3.0,\"type\":1}]");
    auto& store = glen::KeyValueStore::shared();
    store.setInt(profile::STARTNUM, 1);
    store.setInt(profile::PETTYPE, 0);
    store.setInt(profile::MYDIAMOND, 5000);
    store.setInt(profile::SKILL1, 6);
    store.setInt(profile::SKILL2, 5);
    store.setInt(profile::SKILL3, 4);
    // Starts at 1 because entry 0 is left to startBattle, which sets it from its argument.
    for (int i = 1; i < 7; ++i) store.setBool(profile::Newbie_guide[i], true);
    glen::Engine::current().setClock(std::make_unique<glen::PinnedClock>(1700000000));
    host_ = std::make_unique<glen::HeadlessHost>(false);
    auto* data = GameData::shareGameData();
    data->g_area = 1;
    data->g_wjms = false;
    data->g_enemyId = 3;
    data->g_catchRate = 1;
    data->g_score = 0;
    ko1 = 0;
}

void BattleFixture::TearDown() {
    // A plain pointer that does not own the layer, so it is cleared before the host goes.
    battle_ = nullptr;
    host_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

void BattleFixture::startBattle(bool tutorialSeen) {
    glen::KeyValueStore::shared().setBool(profile::Newbie_guide[0], tutorialSeen);
    auto scene = GameMain::scene();
    auto* main = dynamic_cast<GameMain*>(scene->getChildren().front().get());
    battle_ = main->battleLayer();
    glen::Director::getInstance()->runWithScene(scene.get());
    host_->stepFrames(2);
    // The board is laid out on the first frames; from here on the first
    // tutorial page counts as seen, so that it does not hold the game up when
    // play starts (the tutorial's own tests show it).
    glen::KeyValueStore::shared().setBool(profile::Newbie_guide[0], true);
    // Two frames at 60 per second have already run, about 0.033 s, so this advances about 2.567 s
    // and brings the total to 2.6 s.
    host_->advance(2.6 - 2.0 / 60);
}

void BattleFixture::tapCell(int column, int row) { host_->tap(battle_->cellCentre(column, row)); }

// Strings run from the top while board rows count from the bottom: with six strings, the first
// sets row 5 and the last row 0. A digit is its type, so '3' gives 3; cells without a stone are
// skipped, and only starType is written here.
void BattleFixture::setTypes(const std::vector<std::string>& rowsFromTop) {
    const int rows = int(rowsFromTop.size());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < int(rowsFromTop[size_t(r)].size()); ++c)
            if (Star* s = battle_->getStarInArray(c, rows - 1 - r))
                s->starType = rowsFromTop[size_t(r)][size_t(c)] - '0';
}
