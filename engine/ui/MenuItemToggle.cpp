/*
 * Cycles through sub-items with only the shown one in the node tree. items_ holds a reference to
 * each, so the plain pointer shown_ stays valid. setSelectedIndex swaps the child and carries a
 * press in progress over to the new one; activate calls it before the base version runs the
 * callback.
 */
#include "ui/MenuItemToggle.h"

namespace glen {

Ptr<MenuItemToggle> MenuItemToggle::create(Callback callback, std::initializer_list<MenuItem*> items) {
    std::vector<Ptr<MenuItem>> list(items.begin(), items.end());
    return create(std::move(callback), list);
}

Ptr<MenuItemToggle> MenuItemToggle::create(Callback callback, const std::vector<Ptr<MenuItem>>& items) {
    return makeRef<MenuItemToggle>(std::move(callback), items);
}

bool MenuItemToggle::init(Callback callback, const std::vector<Ptr<MenuItem>>& items) {
    if (!MenuItem::init(std::move(callback))) return false;
    for (auto& item : items) addSubItem(item.get());
    return true;
}

void MenuItemToggle::addSubItem(MenuItem* item) {
    if (!item) return;
    items_.emplace_back(item);
    item->setEnabled(enabled_);
    if (items_.size() == 1) setSelectedIndex(0);
}

void MenuItemToggle::setSelectedIndex(size_t index) {
    if (index >= items_.size()) return;
    index_ = index;
    MenuItem* next = items_[index].get();
    // The same item may be listed twice in a row: index_ moves on, but there is no child to swap.
    if (next == shown_) return;
    if (shown_) {
        if (shown_->isSelected()) shown_->unselected();
        removeChild(shown_, false);
    }
    shown_ = next;
    setContentSize(next->getContentSize());
    next->setPosition(contentSize_.width / 2, contentSize_.height / 2);
    addChild(next);
    if (selected_) next->selected();
}

void MenuItemToggle::selected() {
    MenuItem::selected();
    if (shown_) shown_->selected();
}

void MenuItemToggle::unselected() {
    if (shown_ && shown_->isSelected()) shown_->unselected();
    MenuItem::unselected();
}

void MenuItemToggle::activate() {
    if (!enabled_ || items_.empty()) return;
    Ptr<MenuItemToggle> keep(this);
    // The index wraps: with three sub-items, 2 goes to (2 + 1) % 3 = 0.
    setSelectedIndex((index_ + 1) % items_.size());
    MenuItem::activate();
}

void MenuItemToggle::setEnabled(bool enabled) {
    MenuItem::setEnabled(enabled);
    for (auto& item : items_) item->setEnabled(enabled);
}

} // namespace glen
