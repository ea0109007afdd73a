// The item bag: a grid of item numbers 1-28 with their amounts, the selected
// item's picture, name and description, and the use button.
#pragma once

#include "squad/ConfigBasic.h"

#include <array>

#include "scene/LabelAtlas.h"
#include "scene/LabelTTF.h"
#include "scene/Sprite.h"
#include "ui/MenuItem.h"

class WplLayer : public ConfigBasic {
public:
    static constexpr int kItems = 28;
    static constexpr int kColumns = 4;

    static glen::Ptr<WplLayer> create();
    void initUI() override;

    void scrollViewDidClick(glen::ScrollView* view, glen::Node* cell) override;
    void setBtnUse();
    // The use button: one use per rest, however fast it is tapped again.
    void useTapped(glen::MenuItem* sender);
    static constexpr float kUseRestSeconds = 0.6f;
    static constexpr float kScrollBarMargin = 24, kFrameInset = 30;
    void jinengshiyongClick(glen::MenuItem* sender);

    glen::Node* getCell(int item) const;

private:
    void showDetail(const ItemRecord& item);
    void showAmount(int n, int amount);
    void showMessage(const std::string& text);
    void capRefusal();
    bool useResting_ = false;

    int selected = 1;
    glen::Ptr<glen::Sprite> bigIcon;
    glen::Ptr<glen::LabelTTF> nameLabel, infoLabel, message;
    glen::Ptr<glen::MenuItem> useButton;
    // One place more than there are items, so that the item number is the index. showAmount checks
    // range and null before it writes.
    std::array<glen::Ptr<glen::LabelAtlas>, kItems + 1> amountLabels;
    glen::Ptr<glen::Sprite> selectionFrame;
    glen::Ptr<glen::ScrollView> grid;
    // The step from one cell to the next, gap included; initUI sets it before it sizes the grid
    // and places the cells.
    glen::Size cellSize;
};
