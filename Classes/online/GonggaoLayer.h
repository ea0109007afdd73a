// The bulletin board: the service's bulletin entries in a scrolling list that
// builds only the cells in view. Opened from the world map's button, and
// once per launch when the bulletin arrives while the hub's g_showBulletin is
// set. A text that is not XML gives an empty list; a huge one is cut to what a
// player can read (see kMaxEntries and kMaxEntryCharacters), with a log line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "scene/Sprite.h"
#include "ui/TableView.h"
#include "widgets/PopupLayer.h"

class GonggaoLayer : public PopupLayer, public glen::TableViewDataSource, public glen::TableViewDelegate {
public:
    static constexpr float kCellWidth = 545, kCellHeight = 100;
    static constexpr float kTextWidth = 525, kFontSize = 25;
    static constexpr int kLabelTag = 123;
    // The gift panel that follows the launch-time board, over the board's parent.
    static constexpr int kGiftPanelZ = 9999;
    static constexpr size_t kMaxEntries = 1000;
    // Code points of one entry; a cell shows about four lines of 21.
    static constexpr size_t kMaxEntryCharacters = 400;

    static glen::Ptr<GonggaoLayer> create() { return glen::makeRef<GonggaoLayer>(); }
    // The board the map opens once per launch over `over`: none while a
    // launch-time board is up there, or when the bulletin has no entry.
    static glen::Ptr<GonggaoLayer> launchBoard(const glen::Node* over);
    bool init() override;
    ~GonggaoLayer() override;

    void parseXML(const std::string& text);
    // The entries of a bulletin text, capped as shown (kMaxEntries, kMaxEntryCharacters); none when it is not XML.
    static std::vector<std::string> readEntries(const std::string& text);
    void resumeCallback() { closePopup(); }

    const std::vector<std::string>& entries() const { return entries_; }
    // What the cell of entry `idx` shows: the entry, or as much of it as fits
    // its box, ending on "…".
    const std::string& shownText(size_t idx);
    int cellsBuilt() const { return cellsBuilt_; }
    // This board is the launch-time showing (opened while g_showBulletin was set).
    bool isLaunchShowing() const { return launchShowing_; }

    glen::Size tableCellSizeForIndex(glen::TableView* table, size_t idx) override;
    glen::Ptr<glen::TableViewCell> tableCellAtIndex(glen::TableView* table, size_t idx) override;
    size_t numberOfCellsInTableView(glen::TableView* table) override;
    void tableCellTouched(glen::TableView* table, glen::TableViewCell* cell) override;
    void tableCellHighlight(glen::TableView* table, glen::TableViewCell* cell) override;
    void tableCellUnhighlight(glen::TableView* table, glen::TableViewCell* cell) override;

protected:
    void popupDidClose() override;

private:
    std::vector<std::string> entries_;
    std::vector<std::optional<std::string>> shown_; // fitted once, when first shown
    glen::Ptr<glen::Sprite> panelSprite_;
    glen::Ptr<glen::TableView> table_;
    int cellsBuilt_ = 0;
    bool launchShowing_ = false;
};
