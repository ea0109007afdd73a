// The writes that reach the disk for good: a synced commit of the key/value
// store, a file's synced contents, the rename that puts a file in place.
//
// Every one of them is counted, so that a crash test can stop the process
// right after the n-th one and check what a player would find on the next
// start (the way SQLite's own crash tests stop at every I/O). The host arms
// the stop and the trace from its environment; nothing else in the engine
// reads them.
#pragma once

#include <cstdint>
#include <string_view>

namespace glen::durable {

// Called right after a write became durable. `what` says which kind ("commit",
// "file", "rename"), `target` which file.
void wrote(std::string_view what, std::string_view target);

// Durable writes since the process started.
uint64_t count();

// After the n-th durable write the process kills itself with SIGKILL, as a
// power cut or the system's task killer would stop it (0: never).
void stopAfter(uint64_t n);

// Logs every durable write as "durable write <n>: <what> <target>".
void setTrace(bool on);

} // namespace glen::durable
