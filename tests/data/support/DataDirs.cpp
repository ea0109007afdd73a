/*
 * Gives each test its own folder tree and points the engine's file lookup at it, then takes both
 * away again. The static helpers write and read the small record files that the tests start from.
 */
#include "DataDirs.h"

#include "resources/FileUtils.h"
#include "resources/Plist.h"

#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

void DataDirs::SetUp() {
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test's name keep test programs running at the same time out of each
    // other's folders.
    root = fs::temp_directory_path() /
           ("marbleglen_data_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
    fs::remove_all(root);
    resources = root / "res";
    writable = root / "writable";
    fs::create_directories(resources);
    glen::FileUtils::instance().setSearchPaths({resources.string()});
    glen::FileUtils::instance().setWritablePath(writable.string());
}

void DataDirs::TearDown() {
    // Drops the search path before the folder it names is deleted.
    glen::FileUtils::instance().setSearchPaths({});
    fs::remove_all(root);
}

void DataDirs::writeRecords(const fs::path& file, const std::string& prefix, const std::vector<std::string>& values) {
    glen::PlistValue::Dictionary dict;
    for (size_t i = 0; i < values.size(); ++i) dict[prefix + std::to_string(i)] = values[i];
    ASSERT_TRUE(glen::Plist::writeFile(dict, file.string()));
}

std::string DataDirs::slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string DataDirs::petJson(int n) {
    // The numbers follow from n, so a record shows which pet it is: n = 11 gives ap 21, exp 1, hp
    // 311 and mp 31. The remainder keeps exp a single digit.
    return "[{\"ap\":" + std::to_string(10 + n) + ",\"exp\":" + std::to_string(n % 10) +
           ",\"hp\":" + std::to_string(300 + n) + ",\"level\":1,\"mp\":" + std::to_string(20 + n) + ",\"name\":\"pet " +
           std::to_string(n) + "\",\"picture\":" + std::to_string(n) +
           ",\"skills1\":1,\"skills2\":2,\"skills3\":0,\"type\":2}]\n";
}
