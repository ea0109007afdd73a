/*
 * Keeps a folder of Emscripten's in-memory file system in step with IndexedDB through asynchronous
 * syncs, whose JavaScript callbacks report back through the two exported functions. Flags shared
 * by both sides allow one write-back at a time and remember a failure for the next try.
 */
#include "WebStorage.h"

#include <emscripten/emscripten.h>

#include "core/DurableWrites.h"
#include "core/Log.h"

namespace web {
namespace {
bool loaded = false;
bool writing = false;
bool failed = false;
uint64_t persistedCount = 0;
uint64_t writesSaved = 0;
} // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE void marbleglen_storage_loaded(int error) {
    if (error) glen::log("saved data could not be read from the browser's storage; starting without it");
    // Set on an error too; otherwise ready() would stay false and whoever waits for it would never
    // go on.
    loaded = true;
}

EMSCRIPTEN_KEEPALIVE void marbleglen_storage_written(int error) {
    writing = false;
    failed = error != 0;
    if (failed)
        glen::log("the browser's storage refused the player's data; it is kept and written again");
    else
        ++persistedCount;
}
}

void WebStorage::load() {
    EM_ASM(
        {
            const folder = UTF8ToString($0);
            FS.mkdir(folder);
            FS.mount(IDBFS, {}, folder);
            FS.syncfs(
                true, function(err) {
                    if (err) console.error('marbleglen: reading saved data failed', err);
                    Module._marbleglen_storage_loaded(err ? 1 : 0);
                });
        },
        kFolder);
}

bool WebStorage::ready() { return loaded; }

void WebStorage::persistIfWritten() {
    const uint64_t writes = glen::durable::count();
    if (writing || (writes == writesSaved && !failed)) return;
    writing = true;
    // The count is taken before the sync starts: if it saves at 5 and the count reaches 7
    // meanwhile, the next call after completion sees 7 against 5 and writes again.
    writesSaved = writes;
    EM_ASM({
        FS.syncfs(
            false, function(err) {
                if (err) console.error('marbleglen: saving data failed', err);
                Module._marbleglen_storage_written(err ? 1 : 0);
            });
    });
}

uint64_t WebStorage::persisted() { return persistedCount; }
bool WebStorage::lastFailed() { return failed; }

} // namespace web
