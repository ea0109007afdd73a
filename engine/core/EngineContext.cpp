/*
 * Keeps the one current context and owns its services through type-erased records, each with an
 * object, its slot and the functions to delete and clear them. Records stay in order of first
 * installation, and teardown walks them backwards, so a service can rely on those installed before
 * it.
 */
#include "core/EngineContext.h"

#include <cassert>
#include <cstdlib>
#include <utility>

#include "core/Log.h"

namespace glen {
namespace {
EngineContext* currentContext = nullptr;
} // namespace

EngineContext& EngineContext::current() {
    if (!currentContext) {
        log("engine: no engine context (the host creates a glen::Engine before it uses the engine)");
        std::abort();
    }
    return *currentContext;
}

EngineContext* EngineContext::peek() { return currentContext; }

EngineContext::EngineContext(std::unique_ptr<WallClock> clock) : clock_(std::move(clock)) {
    if (currentContext) {
        log("engine: a second engine context while one exists");
        assert(!"a second engine context while one exists");
    }
    // Together with setClock() ignoring null, this keeps clock_ filled, so clock() can dereference
    // it.
    if (!clock_) clock_ = std::make_unique<SystemClock>();
    currentContext = this;
}

EngineContext::~EngineContext() {
    // Services go while this context is still current, so their destructors can call current().
    destroyAll();
    if (currentContext == this) currentContext = nullptr;
}

void EngineContext::setClock(std::unique_ptr<WallClock> clock) {
    if (clock) clock_ = std::move(clock);
}

// Reusing the record keeps a reinstalled service's place in the teardown order; an unknown slot
// gets a new record at the end.
EngineContext::Owned& EngineContext::place(void* slot) {
    for (auto& o : owned_)
        if (o.slot == slot) return o;
    return owned_.emplace_back();
}

void EngineContext::destroy(void* slot) {
    for (auto& o : owned_) {
        if (o.slot != slot || !o.object) continue;
        // The slot stays filled while the service's destructor runs: what it
        // tears down may still reach it.
        o.destroy(std::exchange(o.object, nullptr));
        o.clear(o.slot);
        return;
    }
}

void EngineContext::destroyAll() {
    for (auto it = owned_.rbegin(); it != owned_.rend(); ++it) {
        if (!it->object) continue;
        // The record's object is emptied before the delete, so a nested destroy() of the same slot
        // does not delete it twice.
        it->destroy(std::exchange(it->object, nullptr));
        it->clear(it->slot);
    }
    owned_.clear();
}

} // namespace glen
