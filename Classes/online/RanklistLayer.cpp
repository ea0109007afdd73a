/*
 * Turns a leaderboard answer into rows and serves them to a table view. parseXML replaces the rows
 * and the player's own figures, then reloads the table, which asks back through the data source
 * methods for the count and the cells. tableCellAtIndex reuses a cell where it can, builds one
 * otherwise, and has fillCell write the row into it. A message label stands in when there are no
 * rows, either because the board is empty or because the fetch failed.
 */
#include "online/RanklistLayer.h"

#include <tinyxml2.h>

#include "core/Log.h"
#include "director/Director.h"
#include "online/HttpUtils.h"
#include "scene/LabelTTF.h"
#include "scene/Sprite.h"

using namespace glen;

namespace {

const Color3B kTextColour{107, 66, 14};

// A row's number or value; one beyond 32 bits is held to them.
int integerText(const tinyxml2::XMLElement* e) { return HttpUtils::decimalText(e ? e->GetText() : nullptr); }

} // namespace

bool RanklistLayer::init() {
    if (!Layer::init()) return false;
    const Size win = Director::getInstance()->getWinSize();
    table_ = TableView::create(this, {545, 408});
    if (!table_) return false;
    table_->setName("tableView");
    table_->setDirection(ScrollView::Direction::Vertical);
    table_->setVerticalFillOrder(TableView::FillOrder::TopDown);
    table_->setPosition(28, win.height / 2 - 530);
    table_->setDelegate(this);
    table_->setTouchPriority(-1281);
    addChild(table_.get());
    table_->reloadData();
    // Centred on the table's area, hidden until there is something to say.
    message_ = LabelTTF::create("", "bb1519.ttf", 28, {460, 0}, TextAlignment::Center);
    if (message_) {
        message_->setColor(kTextColour);
        // The middle of the table: x = 28 + 272.5 = 300.5, and y is 204 above the table's bottom
        // edge. Moving or resizing the table means changing these numbers too.
        message_->setPosition(28 + 545 / 2.0f, win.height / 2 - 530 + 408 / 2.0f);
        message_->setVisible(false);
        addChild(message_.get(), 1);
    }
    return true;
}

void RanklistLayer::showUnavailable() {
    if (!rows_.empty() || !message_) return; // rows already shown stay
    message_->setString(kMsgUnavailable);
    message_->setVisible(true);
}

std::string RanklistLayer::message() const {
    // The label's visibility decides, because parseXML sets the no-rows text even when it hides
    // the label.
    return message_ && message_->isVisible() ? message_->getString() : std::string();
}

void RanklistLayer::renameOwnRow(const std::string& name) {
    char* end = nullptr;
    const long rank = std::strtol(ownRank_.c_str(), &end, 10);
    // The rank counts from 1, so "3" renames rows_[2]. Text that does not start with a number, a
    // rank below 1 and a rank past the last row all change nothing.
    if (end == ownRank_.c_str() || rank < 1 || size_t(rank) > rows_.size()) return; // not on the board
    rows_[size_t(rank) - 1]->setName(name);
    if (table_) table_->reloadData();
}

RanklistLayer::~RanklistLayer() {
    if (table_) {
        // The table holds pointers back to this list, so they are cleared in case something else
        // keeps the table longer.
        table_->setDataSource(nullptr);
        table_->setDelegate(nullptr);
    }
}

RanklistLayer::TopList RanklistLayer::readTopList(const std::string& text) {
    TopList list;
    glen::log("%s", HttpUtils::excerpt(text).c_str());
    tinyxml2::XMLDocument doc;
    // Text that does not parse, an empty string included, is logged and leaves the list empty.
    if (doc.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
        glen::log("leaderboard: the answer is not XML (%s)", doc.ErrorStr());
    } else if (const tinyxml2::XMLElement* root = doc.FirstChildElement()) {
        // The own rank is whatever attribute comes first, under any name, so the order of
        // attributes matters. The best is looked up by name, and that name is the same for the
        // kill board.
        if (const tinyxml2::XMLAttribute* first = root->FirstAttribute()) list.ownRank = first->Value();
        if (const char* best = root->Attribute("myscore")) list.ownBest = best;
        size_t dropped = 0;
        for (const tinyxml2::XMLElement* row = root->FirstChildElement(); row; row = row->NextSiblingElement()) {
            // The loop runs on past the limit only to count: 1200 rows give 1000 shown and 200
            // dropped.
            if (list.rows.size() >= kMaxRows) {
                ++dropped;
                continue;
            }
            // The fields are taken by position, not by element name: children holding 7, Tom and
            // 90 give number 7, name Tom and value 90. A row lacking its name is still added, with
            // an empty one, so later rows keep their positions.
            const tinyxml2::XMLElement* number = row->FirstChildElement();
            const tinyxml2::XMLElement* name = number ? number->NextSiblingElement() : nullptr;
            const tinyxml2::XMLElement* value = name ? name->NextSiblingElement() : nullptr;
            const char* nameText = name ? name->GetText() : nullptr;
            list.rows.push_back(RankBean::create(integerText(number), nameText ? nameText : "", integerText(value)));
        }
        if (dropped) glen::log("leaderboard: showing %zu rows, %zu more dropped", list.rows.size(), dropped);
    }
    return list;
}

void RanklistLayer::parseXML(const std::string& text) {
    TopList list = readTopList(text);
    // The old rows go even if the new text held none. This must precede reloadData, since the
    // table reads rows_ through the data source methods.
    rows_ = std::move(list.rows);
    ownRank_ = std::move(list.ownRank);
    ownBest_ = std::move(list.ownBest);
    if (table_) table_->reloadData();
    if (message_) {
        message_->setString(kMsgNoRows);
        message_->setVisible(rows_.empty());
    }
}

Size RanklistLayer::tableCellSizeForIndex(TableView*, size_t) { return {kCellWidth, kCellHeight}; }

size_t RanklistLayer::numberOfCellsInTableView(TableView*) { return rows_.size(); }

// Makes only the tagged pieces with empty texts; fillCell finds them again by tag.
Ptr<TableViewCell> RanklistLayer::buildCell() {
    auto cell = TableViewCell::create();
    ++cellsBuilt_;
    auto bg = Sprite::create("jieshu/rank_one.png");
    if (!bg) bg = Sprite::create();
    bg->setAnchorPoint({0, 0});
    bg->setPosition(0, 0);
    cell->addChild(bg.get(), 0, kBackgroundTag);
    const float midY = bg->getContentSize().height / 2;

    auto rank = LabelTTF::create("", "Arial", 50);
    rank->setColor(kTextColour);
    rank->setAnchorPoint({0, 0.5f});
    rank->setPosition(18, midY);
    cell->addChild(rank.get(), 1, kRankTag);

    auto medal = Sprite::create("jieshu/rank_medal_1.png");
    // An empty sprite takes the place of a missing picture, so the cell still gets its medal
    // child.
    if (!medal) medal = Sprite::create();
    medal->setAnchorPoint({0, 0.5f});
    medal->setPosition(0, midY);
    cell->addChild(medal.get(), 2, kMedalTag);

    auto name = LabelTTF::create("", "Arial", 26);
    name->setColor(kTextColour);
    name->setAnchorPoint({0, 0.5f});
    name->setPosition(120, midY);
    cell->addChild(name.get(), 1, kNameTag);

    auto value = LabelTTF::create("", "Arial", 26);
    value->setColor(kTextColour);
    value->setAnchorPoint({1, 0.5f});
    value->setPosition(bg->getContentSize().width - 30, midY);
    cell->addChild(value.get(), 1, kValueTag);
    return cell;
}

// A reused cell still carries its former row, so each piece is written again. The caller must have
// checked idx against rows_.
void RanklistLayer::fillCell(TableViewCell* cell, size_t idx) {
    const RankBean& row = *rows_[idx];
    // Resets the picture that a highlight may have left on a reused cell.
    if (auto* bg = dynamic_cast<Sprite*>(cell->getChildByTag(kBackgroundTag))) bg->setTexture("jieshu/rank_one.png");
    if (auto* rank = dynamic_cast<LabelTTF*>(cell->getChildByTag(kRankTag))) rank->setString(std::to_string(idx + 1));
    if (auto* medal = dynamic_cast<Sprite*>(cell->getChildByTag(kMedalTag))) {
        // Set both ways, or a cell reused from the top three would keep its medal. Index 0 takes
        // rank_medal_1.png, and index 3 shows none.
        medal->setVisible(idx < 3);
        if (idx < 3) medal->setTexture("jieshu/rank_medal_" + std::to_string(idx + 1) + ".png");
    }
    if (auto* name = dynamic_cast<LabelTTF*>(cell->getChildByTag(kNameTag))) name->setString(row.getName());
    if (auto* value = dynamic_cast<LabelTTF*>(cell->getChildByTag(kValueTag)))
        value->setString(std::to_string(row.getValue()));
}

Ptr<TableViewCell> RanklistLayer::tableCellAtIndex(TableView* table, size_t idx) {
    // An index past the rows gets a blank cell, before the log line and fillCell read rows_.
    if (idx >= rows_.size()) return TableViewCell::create();
    glen::log("idx:%d === name:%s === score:%d", static_cast<int>(idx), rows_[idx]->getName().c_str(),
              rows_[idx]->getValue());
    // No cell to reuse comes back as null, and only then is a new one built and counted.
    Ptr<TableViewCell> cell = table->dequeueCell();
    if (!cell) cell = buildCell();
    fillCell(cell.get(), idx);
    return cell;
}

void RanklistLayer::tableCellTouched(TableView*, TableViewCell* cell) {
    glen::log("cell touched at index: %i", static_cast<int>(cell->getIdx()));
}

void RanklistLayer::tableCellHighlight(TableView*, TableViewCell* cell) {
    // Only the background changes; the cast gives null for a cell without that sprite, and nothing
    // happens.
    if (auto* bg = dynamic_cast<Sprite*>(cell->getChildByTag(kBackgroundTag))) bg->setTexture("jieshu/rank_two.png");
}

void RanklistLayer::tableCellUnhighlight(TableView*, TableViewCell* cell) {
    if (auto* bg = dynamic_cast<Sprite*>(cell->getChildByTag(kBackgroundTag))) bg->setTexture("jieshu/rank_one.png");
}
