// The common base of the squad panels (and of the gift-card list): a layer
// that tracks where the last touch went down, is the delegate of its scroll
// views and builds the pet cards of the pet lists.
//
// A pet list holds one card a pet, the newest on top, but only the cards in
// view and a margin of a few cards either side exist as nodes: they are built
// as the list scrolls and dropped once far out of view, so a list of a
// thousand pets opens as fast as one of ten. Cards read their pets through the
// record files' parsed copy, never by parsing the file again.
#pragma once

#include <map>

#include "data/Records.h"
#include "input/Touch.h"
#include "scene/Layer.h"
#include "ui/ScrollView.h"
#include "ui/ScrollViewDelegate.h"

class ConfigBasic : public glen::Layer, public glen::ScrollViewDelegate {
public:
    static constexpr float kCardHeight = 160;
    static constexpr float kListWidth = 165;
    static constexpr float kScrollBarWidth = 20;
    // Cards kept beyond each end of the view.
    static constexpr int kCardMargin = 2;

    bool init() override;
    virtual void initUI() = 0;

    void scrollViewDidScroll(glen::ScrollView* view) override;
    void scrollViewDidZoom(glen::ScrollView* view) override {}
    void scrollViewDidClick(glen::ScrollView* view, glen::Node* child) override {}

    // Fills `card` (a row of `size`) with pet n: background, frame, picture,
    // deployed badge (tag n + 99), name, level, attributes, skill icons.
    void setPetList(glen::Size size, glen::Node* card, int n);
    // The squad lists' repair of the record files when the first-run copy has
    // not happened yet.
    static bool setFirstJson();

    // Pet n as stored; a number without a valid record gives the pet loaded
    // last (the hub's petdata), as every pet screen shows it.
    static PetRecord petAt(int n);
    static ItemRecord itemAt(int n);

    // Touch tracking: the last touch-down point in scene coordinates.
    bool touchBegan(const glen::Touch& touch) override;
    glen::Vec2 lastTouch() const { return touchPoint_; }
    void onEnter() override;
    void onExit() override;

    // --- Pet list ----------------------------------------------------------
    glen::ScrollView* getPetList() const { return petList_.get(); }
    // The card of pet n while it is built, or none.
    glen::Node* petCard(int n) const;
    int builtCardCount() const { return static_cast<int>(cards_.size()); }
    int petCount() const { return petCount_; }
    // The top-left corner of pet n's card in the list's container.
    static glen::Vec2 cardTopLeft(int n) { return {0, 180 + kCardHeight * n}; }

    // A vertical list with the squad's scroll bar, this panel as delegate,
    // opened at its top.
    glen::Ptr<glen::ScrollView> makeList(glen::Size viewSize, glen::Size containerSize);
    // Gives a list row of `size` (anchored at its top-left) its card: the
    // bar the row is built on and, under it, the backing that spans the row,
    // so the picture, texts and icons sit on one card and nothing drawn
    // behind the list shows through them.
    static void addRowCard(glen::Node* row, glen::Size size);

protected:
    // Builds the pet list (one card per pet 0 .. "PETNUM") at `position`.
    glen::ScrollView* buildPetList(glen::Size viewSize, glen::Vec2 position, int tag);
    // Drops every card and builds the list again for the pets now stored,
    // keeping the scroll position where it can.
    void rebuildPetList();
    // Builds the cards in view and drops those far out of it.
    void refreshPetCards();
    // A card was just built (panels show their markers on it).
    virtual void petCardBuilt(int n, glen::Node* card) {}
    // The short message over the panel (a toast).
    void showTip(const std::string& text);

private:
    glen::Vec2 touchPoint_;
    glen::Ptr<glen::ScrollView> petList_;
    std::map<int, glen::Ptr<glen::Node>> cards_;
    int petCount_ = 0;
    glen::Size rowSize_;
};
