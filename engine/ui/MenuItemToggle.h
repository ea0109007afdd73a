// A button that cycles through sub-items (each a menu item, e.g. "music on"
// and "music off" pictures): only the chosen sub-item shows, and pressing
// and lifting moves on to the next one before the callback runs, so the
// callback sees the new index. Presses are passed to the shown sub-item, so
// its own pressed look plays. The sub-items' own callbacks are not used.
#pragma once

#include <initializer_list>
#include <vector>

#include "ui/MenuItem.h"

namespace glen {

class MenuItemToggle : public MenuItem {
public:
    static Ptr<MenuItemToggle> create(Callback callback, std::initializer_list<MenuItem*> items);
    static Ptr<MenuItemToggle> create(Callback callback, const std::vector<Ptr<MenuItem>>& items);
    bool init(Callback callback, const std::vector<Ptr<MenuItem>>& items);

    void addSubItem(MenuItem* item);
    const std::vector<Ptr<MenuItem>>& getSubItems() const { return items_; }
    // Shows sub-item `index` (ignored when out of range); the callback does not run.
    void setSelectedIndex(size_t index);
    size_t getSelectedIndex() const { return index_; }
    MenuItem* selectedItem() const { return index_ < items_.size() ? items_[index_].get() : nullptr; }

    void selected() override;
    void unselected() override;
    void activate() override;
    void setEnabled(bool enabled) override;

private:
    std::vector<Ptr<MenuItem>> items_;
    size_t index_ = 0;
    MenuItem* shown_ = nullptr;
};

} // namespace glen
