/*
 * Keeps the bridge in a function-local static, built on first use; installing another destroys the
 * previous one, ending references from instance().
 */
#include "shell/HostBridge.h"

#include "shell/RecordingHostBridge.h"

namespace {
std::unique_ptr<HostBridge>& slot() {
    static std::unique_ptr<HostBridge> bridge;
    return bridge;
}
} // namespace

HostBridge& HostBridge::instance() {
    if (!slot()) slot() = std::make_unique<RecordingHostBridge>();
    return *slot();
}

void HostBridge::install(std::unique_ptr<HostBridge> bridge) { slot() = std::move(bridge); }
