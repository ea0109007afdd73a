/*
 * Routes one touch at a time to the menu's items. The handler added in onEnter and removed in
 * onExit calls the four touch methods. touchBegan claims a touch by setting tracking_, and the
 * other three do nothing unless it is set. They share selected_, a counted reference to the item
 * under the finger, which is empty while a tracked finger is off the items. Touch lookup and both
 * layouts work from items(), the children in drawing order.
 */
#include "ui/Menu.h"

#include <algorithm>

#include "director/Director.h"

namespace glen {

Ptr<Menu> Menu::create() { return makeRef<Menu>(); }

Ptr<Menu> Menu::create(std::initializer_list<MenuItem*> items) {
    auto menu = create();
    for (MenuItem* item : items) menu->addItem(item);
    return menu;
}

Ptr<Menu> Menu::createWithItems(const std::vector<Ptr<MenuItem>>& items) {
    auto menu = create();
    for (auto& item : items) menu->addItem(item.get());
    return menu;
}

bool Menu::init() {
    anchor_ = {0, 0};
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

Menu::~Menu() {
    if (handler_) Director::getInstance()->getTouchDispatcher().removeHandler(handler_);
}

void Menu::onEnter() {
    Node::onEnter();
    // A handler id of 0 means none is registered, so a second entry does not add another.
    if (handler_) return;
    TouchHandler h;
    h.began = [this](const Touch& t) { return touchBegan(t); };
    h.moved = [this](const Touch& t) { touchMoved(t); };
    h.ended = [this](const Touch& t) { touchEnded(t); };
    h.cancelled = [this](const Touch& t) { touchCancelled(t); };
    // The lambdas hold a plain this, so the handler must go before the menu does: onExit removes
    // it, and the destructor does if it is still there.
    handler_ = Director::getInstance()->getTouchDispatcher().addHandler(this, priority_, true, std::move(h));
}

void Menu::onExit() {
    // A touch in progress ends without activating anything.
    if (selected_) selected_->unselected();
    selected_.reset();
    tracking_ = false;
    if (handler_) Director::getInstance()->getTouchDispatcher().removeHandler(handler_);
    handler_ = 0;
    Node::onExit();
}

void Menu::setEnabled(bool enabled) { enabled_ = enabled; }

void Menu::setHandlerPriority(int priority) {
    priority_ = priority;
    if (handler_) Director::getInstance()->getTouchDispatcher().setPriority(handler_, priority);
}

std::vector<MenuItem*> Menu::items() {
    // Sorting first puts children_ in drawing order. itemAt needs that to find the topmost item,
    // and the layouts place items in the same order.
    sortChildrenIfNeeded();
    std::vector<MenuItem*> out;
    for (auto& c : children_)
        if (auto* item = dynamic_cast<MenuItem*>(c.get())) out.push_back(item);
    return out;
}

bool Menu::shownInTree() const {
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

MenuItem* Menu::itemAt(Vec2 world) {
    auto list = items();
    // Drawn last is on top: it gets the touch.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        MenuItem* item = *it;
        if (item->isVisible() && item->isEnabled() && item->containsWorldPoint(world)) return item;
    }
    return nullptr;
}

bool Menu::touchBegan(const Touch& touch) {
    if (tracking_ || !enabled_ || !shownInTree()) return false;
    MenuItem* item = itemAt(touch.location);
    if (!item) return false;
    tracking_ = true;
    selected_ = Ptr<MenuItem>(item);
    // selected() is virtual and may run code that drops the last outside reference to the menu, so
    // one is held until the method returns.
    Ptr<Menu> keep(this);
    item->selected();
    return true;
}

void Menu::touchMoved(const Touch& touch) {
    if (!tracking_) return;
    Ptr<Menu> keep(this);
    // A menu disabled during a touch finds no item: the current one is unselected, but the touch
    // stays tracked until it ends.
    MenuItem* now = enabled_ ? itemAt(touch.location) : nullptr;
    if (now == selected_.get()) return;
    if (selected_) selected_->unselected();
    selected_ = Ptr<MenuItem>(now);
    if (now) now->selected();
}

void Menu::touchEnded(const Touch& touch) {
    if (!tracking_) return;
    tracking_ = false;
    Ptr<Menu> keep(this);
    Ptr<MenuItem> item = std::move(selected_);
    if (!item) return;
    item->unselected();
    // The item must still be ours, enabled and under the finger when it lifts.
    if (enabled_ && item->getParent() == this && item->isEnabled() && item->containsWorldPoint(touch.location))
        item->activate();
}

void Menu::touchCancelled(const Touch& touch) {
    if (!tracking_) return;
    tracking_ = false;
    Ptr<Menu> keep(this);
    Ptr<MenuItem> item = std::move(selected_);
    if (item) item->unselected();
}

void Menu::alignItemsVertically(float padding) {
    auto list = items();
    float total = 0;
    for (auto* item : list) total += item->getContentSize().height * item->getScaleY() + padding;
    // The loop counts one padding too many. Items 40 and 60 high with padding 5 give 110 - 5 =
    // 105, so y starts at 52.5 and the centres land at 32.5 and -22.5.
    total -= list.empty() ? 0 : padding;
    float y = total / 2;
    for (auto* item : list) {
        const float h = item->getContentSize().height * item->getScaleY();
        item->setPosition(0, y - h / 2);
        y -= h + padding;
    }
}

void Menu::alignItemsHorizontally(float padding) {
    auto list = items();
    float total = 0;
    for (auto* item : list) total += item->getContentSize().width * item->getScaleX() + padding;
    total -= list.empty() ? 0 : padding;
    float x = -total / 2;
    for (auto* item : list) {
        const float w = item->getContentSize().width * item->getScaleX();
        item->setPosition(x + w / 2, 0);
        x += w + padding;
    }
}

} // namespace glen
