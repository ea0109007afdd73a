#include "board/BattleLog.h"

BattleLog::BattleLog(std::function<uint64_t()> frameNow) : frameNow_(std::move(frameNow)) {}

void BattleLog::add(std::string text) {
    entries_.push_back({frameNow_ ? frameNow_() : 0, std::move(text)});
    if (listener_) listener_(entries_.back());
    // Drops the oldest quarter once over the limit: each entry is moved a
    // bounded number of times, and the latest entries stay.
    if (entries_.size() > kLimit) entries_.erase(entries_.begin(), entries_.begin() + std::ptrdiff_t(kLimit / 4));
}

uint64_t BattleLog::hash() const {
    uint64_t h = 14695981039346656037ull;
    auto mix = [&h](const std::string& bytes) {
        for (unsigned char c : bytes) {
            h ^= c;
            h *= 1099511628211ull;
        }
    };
    for (const Entry& e : entries_) mix(std::to_string(e.frame) + " " + e.text + "\n");
    return h;
}
