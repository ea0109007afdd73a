// The player's data in a browser: the writable folder lives in IndexedDB
// (Emscripten's IDBFS). It is read back before the game starts, and after
// every frame in which a durable write happened (a store commit, a file put in
// place) the folder is written back to IndexedDB, so a reload or a closed tab
// keeps everything that was committed before its last frame.
#pragma once

#include <cstdint>

namespace web {

class WebStorage {
public:
    static constexpr const char* kFolder = "/data";

    // Mounts the folder and starts reading it back; ready() turns true once it is read.
    static void load();
    static bool ready();
    // Writes the folder back when durable writes happened since the last time
    // and no write-back is already under way (it then follows next frame).
    static void persistIfWritten();
    // Writes-back finished so far, and whether the last one failed.
    static uint64_t persisted();
    static bool lastFailed();
};

} // namespace web
