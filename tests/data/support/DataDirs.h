// A fresh resource folder and writable folder for each test, with small
// record files, and the engine's file utilities and profile pointed at them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class DataDirs : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a record file of "<prefix><n>" -> json values.
    static void writeRecords(const std::filesystem::path& file, const std::string& prefix,
                             const std::vector<std::string>& values);
    static std::string slurp(const std::filesystem::path& file);
    static std::string petJson(int n);

    std::filesystem::path root, resources, writable;
};
