// A short mono 16-bit PCM tone in a RIFF WAVE file, written by hand so that
// sound tests need no assets. Parent folders are created.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>

namespace testing_support {

inline void writeTestTone(const std::filesystem::path& path, float seconds) {
    const uint32_t rate = 22050, samples = static_cast<uint32_t>(rate * seconds);
    auto u32 = [](std::ofstream& o, uint32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](std::ofstream& o, uint16_t v) { o.write(reinterpret_cast<const char*>(&v), 2); };
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream o(path, std::ios::binary);
    o << "RIFF";
    u32(o, 36 + samples * 2);
    o << "WAVEfmt ";
    u32(o, 16);
    u16(o, 1); // PCM
    u16(o, 1); // mono
    u32(o, rate);
    u32(o, rate * 2);
    u16(o, 2);
    u16(o, 16);
    o << "data";
    u32(o, samples * 2);
    for (uint32_t i = 0; i < samples; ++i) u16(o, static_cast<uint16_t>(int16_t(2000 * std::sin(i * 0.07))));
}

} // namespace testing_support
