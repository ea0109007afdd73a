/*
 * Forwards the Back key to a list of listeners, at most one per owner, and typed text to a single
 * focused sink. Listeners are called in the order they were added, and those whose owner is not
 * running are passed over. Text and editing keys are dropped while nothing has focus.
 */
#include "input/KeyDispatcher.h"

#include <algorithm>

#include "core/Ref.h"

namespace glen {

void KeyDispatcher::addBackListener(Ref* owner, bool (*running)(const Ref*), std::function<void()> onBack) {
    removeBackListener(owner);
    // The list keeps a plain pointer, so an owner must be removed before it is destroyed.
    back_.push_back({owner, running, std::move(onBack)});
}

void KeyDispatcher::removeBackListener(const Ref* owner) {
    back_.erase(std::remove_if(back_.begin(), back_.end(), [&](const Listener& l) { return l.owner == owner; }),
                back_.end());
}

bool KeyDispatcher::hasBackListener(const Ref* owner) const {
    return std::any_of(back_.begin(), back_.end(), [&](const Listener& l) { return l.owner == owner; });
}

void KeyDispatcher::backPressed() {
    // Listeners switch each other on and off while they run: deliver to those
    // registered when the key came, if they are still registered.
    std::vector<const Ref*> owners;
    for (auto& l : back_) owners.push_back(l.owner);
    for (const Ref* owner : owners) {
        auto it = std::find_if(back_.begin(), back_.end(), [&](const Listener& l) { return l.owner == owner; });
        if (it == back_.end() || !it->running(it->owner)) continue;
        Ptr<Ref> keep(it->owner);
        // A copy, because the callback may remove its own listener.
        auto fn = it->onBack;
        fn();
    }
}

void KeyDispatcher::setTextFocus(TextInputSink* sink) {
    if (sink == focus_) return;
    TextInputSink* old = focus_;
    // Set before focusLost(), so the old sink already sees the new focus if it asks.
    focus_ = sink;
    if (old) old->focusLost();
    if (focusObserver_) focusObserver_(focus_ != nullptr);
}

void KeyDispatcher::text(const std::string& utf8) {
    if (focus_) focus_->insertText(utf8);
}
void KeyDispatcher::backspace() {
    if (focus_) focus_->deleteBackward();
}
void KeyDispatcher::returnKey() {
    if (focus_) focus_->returnPressed();
}

} // namespace glen
