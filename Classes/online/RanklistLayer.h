// One leaderboard list: the rows of a GetTop answer in a vertical table view
// that builds only the cells in view and reuses those that scroll out. The
// rank shown is the row's position (medals on the first three), not the
// number the answer carries.
#pragma once

#include <string>
#include <vector>

#include "online/RankBean.h"
#include "scene/LabelTTF.h"
#include "scene/Layer.h"
#include "ui/TableView.h"

class RanklistLayer : public glen::Layer, public glen::TableViewDataSource, public glen::TableViewDelegate {
public:
    static constexpr float kCellWidth = 545, kCellHeight = 101;
    static constexpr int kBackgroundTag = 119;
    static constexpr int kRankTag = 120, kMedalTag = 121, kNameTag = 122, kValueTag = 123;
    // More rows than any board holds are dropped (and logged) rather than shown.
    static constexpr size_t kMaxRows = 1000;

    static glen::Ptr<RanklistLayer> create() { return glen::makeRef<RanklistLayer>(); }
    bool init() override;
    ~RanklistLayer() override;

    // What a GetTop result text holds: the rows (at most kMaxRows) and the
    // player's own rank and best. Text that is not XML gives no rows.
    struct TopList {
        std::vector<glen::Ptr<RankBean>> rows;
        std::string ownRank, ownBest;
    };
    static TopList readTopList(const std::string& text);

    // Fills the rows and the player's own rank and best from a GetTop result
    // text, then reloads the table.
    void parseXML(const std::string& text);

    // The board could not be fetched: the list says so in place of rows.
    void showUnavailable();
    // The player's own row (the row at the own rank) shows `name`: a rename
    // shows at once, without waiting for the next fetch.
    void renameOwnRow(const std::string& name);
    // What the list says in place of rows: empty while it has rows or waits.
    std::string message() const;
    static constexpr const char* kMsgUnavailable = "暂时无法获取排行榜，请检查网络后重试";
    static constexpr const char* kMsgNoRows = "还没有玩家上榜，快去战斗吧！";

    const std::vector<glen::Ptr<RankBean>>& rows() const { return rows_; }
    const std::string& ownRank() const { return ownRank_; }
    const std::string& ownBest() const { return ownBest_; }
    // How many cells were ever built (reused cells are not counted again).
    int cellsBuilt() const { return cellsBuilt_; }

    // Data source and delegate.
    glen::Size tableCellSizeForIndex(glen::TableView* table, size_t idx) override;
    glen::Ptr<glen::TableViewCell> tableCellAtIndex(glen::TableView* table, size_t idx) override;
    size_t numberOfCellsInTableView(glen::TableView* table) override;
    void tableCellTouched(glen::TableView* table, glen::TableViewCell* cell) override;
    void tableCellHighlight(glen::TableView* table, glen::TableViewCell* cell) override;
    void tableCellUnhighlight(glen::TableView* table, glen::TableViewCell* cell) override;

private:
    glen::Ptr<glen::TableViewCell> buildCell();
    void fillCell(glen::TableViewCell* cell, size_t idx);

    std::vector<glen::Ptr<RankBean>> rows_;
    std::string ownRank_, ownBest_;
    glen::Ptr<glen::TableView> table_;
    glen::Ptr<glen::LabelTTF> message_;
    int cellsBuilt_ = 0;
};
