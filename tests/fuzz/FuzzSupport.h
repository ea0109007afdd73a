// Shared by the libFuzzer harnesses: the input as text, and a log sink that
// drops the lines the parsers write about bad input (printing them would make
// the log, not the parser, the cost of every execution).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Log.h"
#include "director/Engine.h"

namespace fuzz {

inline std::string text(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Also makes the engine the readers may reach (files, caches), once per process.
inline void quietLog() {
    static const bool once = [] {
        glen::setLogSink([](const std::string&) {});
        static glen::Engine engine(std::make_unique<glen::PinnedClock>(1700000000));
        return true;
    }();
    (void)once;
}

} // namespace fuzz
