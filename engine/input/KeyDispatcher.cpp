#include "input/KeyDispatcher.h"

#include <algorithm>

#include "core/Ref.h"

namespace glen {

void KeyDispatcher::addBackListener(Ref* owner, bool (*running)(const Ref*), DrawRank (*rank)(const Ref*),
                                    std::function<void()> onBack) {
    removeBackListener(owner);
    back_.push_back({owner, running, rank, std::move(onBack)});
}

void KeyDispatcher::removeBackListener(const Ref* owner) {
    back_.erase(std::remove_if(back_.begin(), back_.end(), [&](const Listener& l) { return l.owner == owner; }),
                back_.end());
}

bool KeyDispatcher::hasBackListener(const Ref* owner) const {
    return std::any_of(back_.begin(), back_.end(), [&](const Listener& l) { return l.owner == owner; });
}

void KeyDispatcher::backPressed() {
    if (held_) {
        auto fn = onBackWhileHeld_; // the handler may replace or release the hold
        if (fn) fn();
        return;
    }
    // The top-most running listener; among equal ranks (nodes off any tree
    // compare as roots) the one registered last.
    const Listener* top = nullptr;
    DrawRank topRank;
    for (const Listener& l : back_) {
        if (!l.running(l.owner)) continue;
        DrawRank rank = l.rank(l.owner);
        if (top && rank < topRank) continue;
        top = &l;
        topRank = std::move(rank);
    }
    if (!top) return;
    // The handler switches listeners on and off: hold what it needs first.
    Ptr<Ref> keep(top->owner);
    auto fn = top->onBack;
    fn();
}

void KeyDispatcher::holdBack(std::function<void()> onBackWhileHeld) {
    held_ = true;
    onBackWhileHeld_ = std::move(onBackWhileHeld);
}

void KeyDispatcher::releaseBack() {
    held_ = false;
    onBackWhileHeld_ = nullptr;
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
