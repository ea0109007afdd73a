// One line per event, printf-style. Tests can capture the lines with a sink.
#pragma once

#include <functional>
#include <string>

namespace glen {

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A call the engine refuses because the caller broke a rule of the API (adding
// a node that already has a parent, removing a node that is not a child...).
// The call does nothing; `name` is logged as "misuse: <name>: <detail>" the
// first time it happens in an engine's life, and debug builds stop at an
// assertion so the caller is found at once.
void misuse(const char* name, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Replaces where log lines go (stderr by default); an empty function restores stderr.
void setLogSink(std::function<void(const std::string&)> sink);

} // namespace glen
