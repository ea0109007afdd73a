/*
 * Shows the bulletin text held in GameData as a scrolling popup list. init builds the panel and
 * table, then passes the text to parseXML, which replaces entries_, forgets the fitted texts in
 * shown_ and reloads the table. The table calls back into this object for cells, and their text is
 * fitted lazily through shownText. GameData's g_showBulletin links the launch steps: init copies
 * it into launchShowing_, launchBoard uses that copy to avoid a second board, and popupDidClose
 * clears the flag and opens the gift panel.
 */
#include "online/GonggaoLayer.h"

#include <tinyxml2.h>

#include "core/Log.h"
#include "core/Utf8.h"
#include "data/GameData.h"
#include "director/Director.h"
#include "online/HttpUtils.h"
#include "scene/LabelTTF.h"
#include "widgets/MenuScaleItem.h"
#include "widgets/Navigation.h"

using namespace glen;

namespace {

const Color3B kTextColour{107, 66, 14};
const Color3B kPressedColour{232, 34, 34};
// The first `characters` code points of a UTF-8 text (never cuts one in two).
std::string firstCharacters(const std::string& text, size_t characters, bool& cut) {
    // Bytes of the form 10xxxxxx continue a character, so only lead bytes are counted. With a
    // limit of 2, "a…b" has lead bytes at 0, 1 and 4; the third one finds count at 2 and the text
    // is cut to its first 4 bytes. A text of exactly 2 characters reaches the end and is returned
    // whole.
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (count == characters) {
            cut = true;
            return text.substr(0, i);
        }
        ++count;
    }
    cut = false;
    return text;
}

// The longest head of `text` that, with an ellipsis, wraps at `width` into at
// most `maxHeight`: an entry longer than its box ends on "…" inside it rather
// than being cut through the middle of a line. The text itself when it fits.
std::string fitWithEllipsis(const std::string& text, float width, float maxHeight, float fontSize) {
    // Measures by laying out a real label of fixed width and free height. A label that can't be
    // created counts as height 0, and so as fitting.
    auto heightOf = [&](const std::string& t) {
        auto label = LabelTTF::create(t, "Arial", fontSize, {width, 0}, TextAlignment::Left);
        return label ? label->getContentSize().height : 0.0f;
    };
    if (heightOf(text) <= maxHeight) return text;
    // Binary search over code points: the whole text is known to be too tall, and `fits` moves up
    // only to lengths that were measured with the ellipsis. With 8 characters it tries 4; if that
    // fits, 6; if 6 is too tall, 5; and it stops once the two bounds are neighbours. Each step
    // lays out a label, which is why shownText keeps the result.
    size_t fits = 0, tooLong = glen::utf8::count(text); // code points
    while (tooLong - fits > 1) {
        const size_t mid = (fits + tooLong) / 2;
        if (heightOf(text.substr(0, glen::utf8::offsetOf(text, mid)) + "…") <= maxHeight)
            fits = mid;
        else
            tooLong = mid;
    }
    return text.substr(0, glen::utf8::offsetOf(text, fits)) + "…";
}

} // namespace

Ptr<GonggaoLayer> GonggaoLayer::launchBoard(const Node* over) {
    // Only direct children of `over` are searched, and a board opened outside the launch showing
    // does not count. With a null `over` the search is skipped. The new board is returned without
    // being added to `over`.
    if (over)
        for (const auto& child : over->getChildren())
            if (auto* board = dynamic_cast<GonggaoLayer*>(child.get()); board && board->isLaunchShowing()) return {};
    auto board = create();
    if (!board) return {};
    // A bulletin with no readable entry (not XML, or empty) would open an empty board.
    if (board->entries().empty()) {
        glen::log("bulletin: no entry to show at launch");
        return {};
    }
    return board;
}

bool GonggaoLayer::init() {
    Options options;
    options.touchPriority = -128;
    options.menuPriority = -165;
    options.clearsNoPopup = true;
    if (!initPopup(options)) return false;
    const Size win = Director::getInstance()->getWinSize();
    // Copied once, so the board still knows which kind it is after popupDidClose has cleared the
    // shared flag.
    launchShowing_ = GameData::shareGameData()->g_showBulletin;

    panelSprite_ = Sprite::create("gonggao.png");
    if (!panelSprite_) return false;
    panelSprite_->setName("panelSprite");
    panelSprite_->setPosition(win.width / 2, win.height / 2);
    setPanel(panelSprite_.get());

    if (auto face = Sprite::create("shop_button3.png")) {
        auto close = MenuScaleItem::create(
            face.get(), nullptr, [this](MenuItem*) { resumeCallback(); }, true);
        close->setPosition(535, 647);
        auto menu = Menu::create({close.get()});
        menu->setPosition(0, 0);
        menu->setHandlerPriority(-165);
        panelSprite_->addChild(menu.get(), 2);
    }

    // The table gets this object as its data source while entries_ is still empty; the reload at
    // the end of init brings in the real count.
    table_ = TableView::create(this, {598, 580});
    if (!table_) return false;
    table_->setName("tableView");
    table_->setDirection(ScrollView::Direction::Vertical);
    table_->setVerticalFillOrder(TableView::FillOrder::TopDown);
    table_->setPosition(28, 20);
    table_->setDelegate(this);
    table_->setTouchPriority(-1281);
    panelSprite_->addChild(table_.get(), 1);

    const std::string& text = GameData::shareGameData()->bulletinStr;
    // parseXML reloads the table itself, so only the empty text needs a reload here.
    if (!text.empty())
        parseXML(text);
    else
        table_->reloadData();
    return true;
}

GonggaoLayer::~GonggaoLayer() {
    // The table holds plain pointers to this object and the panel shares its ownership, so both
    // links are cut before the members go. table_ is null when init gave up early.
    if (table_) {
        table_->setDataSource(nullptr);
        table_->setDelegate(nullptr);
    }
}

std::vector<std::string> GonggaoLayer::readEntries(const std::string& text) {
    std::vector<std::string> entries;
    glen::log("%s", HttpUtils::excerpt(text).c_str());
    tinyxml2::XMLDocument doc;
    if (doc.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
        glen::log("bulletin: the text is not XML (%s); no entries", doc.ErrorStr());
    } else if (const tinyxml2::XMLElement* root = doc.FirstChildElement()) {
        size_t total = 0;
        // Each child of the root is one entry, and its text is that of the child's own first
        // element. A child without such an element or text still adds an empty entry, which keeps
        // the list in step with the document.
        for (const tinyxml2::XMLElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
            ++total;
            // Past the cap the loop only counts, so that the closing log line can give the full
            // total.
            if (entries.size() >= kMaxEntries) continue;
            const tinyxml2::XMLElement* first = e->FirstChildElement();
            const char* raw = first ? first->GetText() : nullptr;
            bool cut = false;
            std::string entry = firstCharacters(raw ? raw : "", kMaxEntryCharacters, cut);
            // A cut means the text had more than kMaxEntryCharacters characters, so `raw` is not
            // null here.
            if (cut) {
                glen::log("bulletin: entry %zu cut to %zu characters (%zu bytes received)", total - 1,
                          kMaxEntryCharacters, std::string(raw).size());
            }
            glen::log("%s = %s", first ? first->Name() : "", entry.c_str());
            entries.push_back(std::move(entry));
        }
        if (total > entries.size()) glen::log("bulletin: showing the first %zu of %zu entries", entries.size(), total);
    } else {
        glen::log("bulletin: the text has no root element; no entries");
    }
    return entries;
}

// Fits an entry on its first request and returns the kept result afterwards. An index past the end
// gives a shared empty text. The reference points into shown_, so parseXML ends its life.
const std::string& GonggaoLayer::shownText(size_t idx) {
    static const std::string none;
    if (idx >= entries_.size()) return none;
    if (shown_.size() != entries_.size()) shown_.assign(entries_.size(), std::nullopt);
    if (!shown_[idx]) shown_[idx] = fitWithEllipsis(entries_[idx], kTextWidth, kCellHeight, kFontSize);
    return *shown_[idx];
}

void GonggaoLayer::parseXML(const std::string& text) {
    entries_ = readEntries(text);
    // Needed even when the new list is as long as the old one: shownText compares only the sizes
    // and would go on returning the old texts.
    shown_.clear();
    if (table_) table_->reloadData();
}

Size GonggaoLayer::tableCellSizeForIndex(TableView*, size_t) { return {kCellWidth, kCellHeight}; }

size_t GonggaoLayer::numberOfCellsInTableView(TableView*) { return entries_.size(); }

Ptr<TableViewCell> GonggaoLayer::tableCellAtIndex(TableView* table, size_t idx) {
    const std::string& entry = idx < entries_.size() ? entries_[idx] : std::string();
    glen::log("idx:%d === info:%s", static_cast<int>(idx), entry.c_str());
    Ptr<TableViewCell> cell = table->dequeueCell();
    // A new cell is built only when the table has none to reuse; the label is tagged so that the
    // highlight methods can find it later.
    if (!cell) {
        cell = TableViewCell::create();
        ++cellsBuilt_;
        auto label = LabelTTF::create("", "Arial", kFontSize, {kTextWidth, kCellHeight}, TextAlignment::Left);
        label->setAnchorPoint({0, 0.5f});
        label->setPosition(15, 15);
        cell->addChild(label.get(), 0, kLabelTag);
    }
    if (auto* label = dynamic_cast<LabelTTF*>(cell->getChildByTag(kLabelTag))) {
        // A reused cell may still carry the pressed colour and another entry's text, so both are
        // set every time.
        label->setColor(kTextColour);
        label->setString(shownText(idx));
    }
    return cell;
}

void GonggaoLayer::tableCellTouched(TableView*, TableViewCell* cell) {
    glen::log("cell touched at index: %i", static_cast<int>(cell->getIdx()));
}

void GonggaoLayer::tableCellHighlight(TableView*, TableViewCell* cell) {
    if (auto* label = dynamic_cast<LabelTTF*>(cell->getChildByTag(kLabelTag))) label->setColor(kPressedColour);
}

void GonggaoLayer::tableCellUnhighlight(TableView*, TableViewCell* cell) {
    if (auto* label = dynamic_cast<LabelTTF*>(cell->getChildByTag(kLabelTag))) label->setColor(kTextColour);
}

void GonggaoLayer::popupDidClose() {
    GameData* data = GameData::shareGameData();
    // The shared flag is read, not launchShowing_; once it is clear, closing a board opens nothing
    // further.
    if (!data->g_showBulletin) return;
    // The launch-time showing ends here: later visits to the map in this
    // launch do not open the board again. The gift packs follow it.
    data->g_showBulletin = false;
    glen::log("bulletin: the launch-time showing is closed");
    Navigation::openPopup(Screen::GiftPanel, getParent(), kGiftPanelZ);
}
