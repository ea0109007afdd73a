// A node that holds menu items and answers touches for them through one
// targeted touch handler at its own priority (default -128, served before
// ordinary layers), which swallows the touches it claims. A touch claimed by
// a menu starts on an enabled, visible item: that item is selected; moving
// off unselects it (and selects whichever item the finger is over), moving
// back selects it again; lifting inside activates it. Touches that start
// outside every item pass on to other handlers. A disabled or hidden menu
// claims nothing.
//
// The menu covers the window and sits at (0, 0) with anchor (0, 0), so item
// positions are window positions unless the menu is moved.
#pragma once

#include <initializer_list>
#include <vector>

#include "input/Touch.h"
#include "input/TouchDispatcher.h"
#include "scene/Node.h"
#include "ui/MenuItem.h"

namespace glen {

class Menu : public Node {
public:
    static Ptr<Menu> create();
    static Ptr<Menu> create(std::initializer_list<MenuItem*> items);
    static Ptr<Menu> createWithItems(const std::vector<Ptr<MenuItem>>& items);
    bool init() override;
    ~Menu() override;

    void addItem(MenuItem* item) { addChild(item); }

    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    void setHandlerPriority(int priority);
    int getHandlerPriority() const { return priority_; }

    // Lays the items out in a column (top to bottom) or a row (left to right),
    // centred on the menu's origin, `padding` apart.
    void alignItemsVertically(float padding = 5);
    void alignItemsHorizontally(float padding = 5);

    // The item under the finger of the touch in progress, if any.
    MenuItem* selectedItem() const { return selected_.get(); }
    // The topmost enabled, visible item at a world point.
    MenuItem* itemAt(Vec2 world);

    void onEnter() override;
    void onExit() override;

private:
    bool touchBegan(const Touch& touch);
    void touchMoved(const Touch& touch);
    void touchEnded(const Touch& touch);
    void touchCancelled(const Touch& touch);
    bool shownInTree() const;
    std::vector<MenuItem*> items();

    int priority_ = TouchDispatcher::kMenuPriority;
    int handler_ = 0;
    bool enabled_ = true;
    bool tracking_ = false;
    Ptr<MenuItem> selected_;
};

} // namespace glen
