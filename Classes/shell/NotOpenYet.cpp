/*
 * The screen name goes only to the log; the player sees the toast.
 */
#include "shell/NotOpenYet.h"

#include "core/Log.h"
#include "shell/HostBridge.h"

namespace notOpenYet {

void tell(const char* screen, const char* toast) {
    glen::log("%s is not open yet", screen);
    HostBridge::instance().makeTextFun(toast);
}

} // namespace notOpenYet
