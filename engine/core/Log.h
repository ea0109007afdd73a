// One line per event, printf-style. Tests can capture the lines with a sink.
#pragma once

#include <functional>
#include <string>

namespace glen {

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Replaces where log lines go (stderr by default); an empty function restores stderr.
void setLogSink(std::function<void(const std::string&)> sink);

} // namespace glen
