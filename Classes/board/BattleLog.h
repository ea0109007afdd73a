// The battle's record of what happened: clears, attacks, hit points,
// knock-outs, captures, screens, each with the frame it happened on. The
// frame comes from whoever runs the battle (the battle layer passes the
// director's frame count); a test passes a counter of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class BattleLog {
public:
    // The log keeps the latest kLimit entries, so an endless run does not
    // grow it without end; the listener hears every entry.
    static constexpr size_t kLimit = 20000;
    struct Entry {
        uint64_t frame;
        std::string text;
    };

    explicit BattleLog(std::function<uint64_t()> frameNow);

    void add(std::string text);
    const std::vector<Entry>& entries() const { return entries_; }
    void setListener(std::function<void(const Entry&)> fn) { listener_ = std::move(fn); }

    // 64-bit FNV-1a of the kept entries, each as "<frame> <text>\n": a value
    // a test can hold fixed.
    uint64_t hash() const;

private:
    std::function<uint64_t()> frameNow_;
    std::vector<Entry> entries_;
    std::function<void(const Entry&)> listener_;
};
