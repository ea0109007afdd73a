// The data a battle benchmark needs, set up once: a data folder with one pet
// and the enemy table, a profile past the first battle and the tutorials, the
// generated resource pack when built, and log lines kept off the terminal.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/Log.h"
#include "data/ProfileKeys.h"
#include "resources/FileUtils.h"
#include "resources/Plist.h"
#include "storage/KeyValueStore.h"

namespace bench {

inline void writeRecords(const std::filesystem::path& file, const std::string& prefix, int count,
                         const std::string& json) {
    glen::PlistValue::Dictionary dict;
    for (int i = 0; i < count; ++i) dict[prefix + std::to_string(i)] = json;
    glen::Plist::writeFile(dict, file.string());
}

// Returns the data folder (removed first when left over from an earlier run).
// The hit points decide how long a battle lasts.
inline std::filesystem::path prepareBattleData(const std::string& name, int petHp = 1000, int enemyHp = 2500) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::vector<std::string> search{dir.string()};
#ifdef MARBLEGLEN_RESOURCE_DIR
    // The generated pack, when built: real pictures, sheets and particle files.
    if (fs::is_directory(MARBLEGLEN_RESOURCE_DIR)) search.push_back(MARBLEGLEN_RESOURCE_DIR);
#endif
    glen::FileUtils::instance().setSearchPaths(search);
    glen::FileUtils::instance().setWritablePath(dir.string());
    writeRecords(dir / "petdata.xml", "pet", 1,
                 "[{\"ap\":100,\"exp\":0,\"hp\":" + std::to_string(petHp) +
                     ",\"level\":1,\"mp\":60,\"name\":\"p\",\"picture\":0,"
                     "\"skills1\":1,\"skills2\":2,\"skills3\":3,\"type\":2}]");
    writeRecords(dir / "enemydata.xml", "pet", 110,
                 "[{\"ap\":40,\"exp\":5,\"hp\":" + std::to_string(enemyHp) +
                     ",\"level\":2,\"mp\":30,\"name\":\"e\",\"picture\":3,"
                     "\"skills1\":1,\"skills2\":2,\"skills3\":5,\"speed\":3.0,\"type\":1}]");
    auto& store = glen::KeyValueStore::shared();
    store.setInt(profile::STARTNUM, 1);
    for (int i = 0; i < 7; ++i) store.setBool(profile::Newbie_guide[i], true);
    // Log lines would go to the terminal; the battle, not the terminal, is measured.
    glen::setLogSink([](const std::string&) {});
    return dir;
}

} // namespace bench
