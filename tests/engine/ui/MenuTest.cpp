/*
 * Sends touches to a menu and checks which item hooks and callbacks run, in what order, and which
 * touches get past the menu. Items, their callbacks and a rival touch handler write into one
 * shared log, so comparing the list shows both the sequence and who received the touch. A press
 * selects an item, moves can deselect it or select another, and a release on the selected item
 * deselects it before activating it. Picture items are checked by reading rendered pixels, and
 * toggles by the index their callback sees.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "director/Director.h"
#include "input/TouchDispatcher.h"
#include "scene/Sprite.h"
#include "support/EngineFixture.h"
#include "ui/Menu.h"
#include "ui/MenuItemImage.h"
#include "ui/MenuItemToggle.h"

namespace glen::test {
namespace {
using Log = std::vector<std::string>;

// An item that extends the hooks the way game buttons do, recording each call.
class RecordingItem : public MenuItemSprite {
public:
    // The size is set by hand because these items are made without pictures. The log must outlive
    // the item, which keeps a plain pointer to it.
    static Ptr<RecordingItem> make(Log* log, const std::string& name) {
        auto item = makeRef<RecordingItem>();
        item->log_ = log;
        item->name_ = name;
        item->setContentSize({100, 50});
        // The lambda holds its own copies of the pointer and the name, so it does not depend on
        // the item's members.
        item->setCallback([log, name](MenuItem*) { log->push_back(name + ":callback"); });
        return item;
    }
    bool init() override { return MenuItemSprite::init(nullptr, nullptr, nullptr, {}); }
    void selected() override {
        MenuItemSprite::selected();
        log_->push_back(name_ + ":select");
    }
    void unselected() override {
        MenuItemSprite::unselected();
        log_->push_back(name_ + ":unselect");
    }
    // Logs before calling the base, unlike the two hooks above, because the base call runs the
    // callback; logging afterwards would put ":callback" ahead of ":activate". It also means no
    // member is read after a callback that may have released the item.
    void activate() override {
        log_->push_back(name_ + ":activate");
        MenuItemSprite::activate();
    }

private:
    Log* log_ = nullptr;
    std::string name_;
};

class MenuTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        a_ = RecordingItem::make(&log_, "a");
        b_ = RecordingItem::make(&log_, "b");
        a_->setPosition(200, 300); // covers (150..250, 275..325)
        b_->setPosition(400, 300);
        menu_ = Menu::create({a_.get(), b_.get()});
        scene()->addChild(menu_.get());
    }
    // A plain handler beside the menu that records what reaches it.
    void addOtherHandler(int priority, bool claims) {
        // Lower priority numbers are served first. The claims flag is what the began hook returns,
        // that is, whether this handler takes the touch.
        TouchHandler h;
        h.began = [this, claims](const Touch&) {
            log_.push_back("other:began");
            return claims;
        };
        h.ended = [this](const Touch&) { log_.push_back("other:ended"); };
        Director::getInstance()->getTouchDispatcher().addHandler(scene(), priority, true, std::move(h));
    }
    // The first point is the press, the last is the release, and those between are moves. Two
    // points give a press and a release with no move. At least two are needed, since the iterator
    // is advanced past the first before the release point is read.
    void gesture(std::initializer_list<Vec2> points) {
        auto it = points.begin();
        host().touchDown(*it);
        for (++it; it + 1 < points.end(); ++it) host().touchMove(*it);
        host().touchUp(*it);
    }

    Log log_;
    Ptr<RecordingItem> a_, b_;
    Ptr<Menu> menu_;
};

// "Release at the edge" ends exactly on a's corner (250, 325), so the border counts as inside.
// "Down outside" logs nothing although it later moves over a: a touch has to start on an item for
// the menu to follow it.
TEST_F(MenuTest, PressMoveAndReleaseDriveTheHooks) {
    const Vec2 onA{200, 300}, offA{200, 400}, onB{400, 300};
    const struct {
        const char* name;
        std::vector<Vec2> points; // down, moves..., up
        Log expected;
    } cases[] = {
        {"tap", {onA, onA}, {"a:select", "a:unselect", "a:activate", "a:callback"}},
        {"slide off", {onA, offA, offA}, {"a:select", "a:unselect"}},
        {"slide off and back",
         {onA, offA, onA, onA},
         {"a:select", "a:unselect", "a:select", "a:unselect", "a:activate", "a:callback"}},
        {"slide onto another item",
         {onA, onB, onB},
         {"a:select", "a:unselect", "b:select", "b:unselect", "b:activate", "b:callback"}},
        {"release at the edge", {onA, {250, 325}}, {"a:select", "a:unselect", "a:activate", "a:callback"}},
        {"down outside", {offA, onA, onA}, {}},
    };
    for (auto& c : cases) {
        log_.clear();
        host().touchDown(c.points.front());
        for (size_t i = 1; i + 1 < c.points.size(); ++i) host().touchMove(c.points[i]);
        host().touchUp(c.points.back());
        EXPECT_EQ(log_, c.expected) << c.name;
        // Whatever the path of the touch, item a must not be left looking pressed for the next
        // row.
        EXPECT_FALSE(a_->isSelected());
    }
}

TEST_F(MenuTest, DisabledItemsAndMenusDoNothingAndLetTouchesThrough) {
    // Priority 0 is behind the menu, so this handler logs a touch just when the menu leaves it
    // unclaimed.
    addOtherHandler(0, true);
    a_->setEnabled(false);
    gesture({{200, 300}, {200, 300}});
    EXPECT_EQ(log_, (Log{"other:began", "other:ended"}));

    log_.clear();
    a_->setEnabled(true);
    menu_->setEnabled(false);
    gesture({{200, 300}, {200, 300}});
    EXPECT_EQ(log_, (Log{"other:began", "other:ended"}));

    log_.clear();
    menu_->setEnabled(true);
    menu_->setVisible(false);
    // Taps b, which was enabled throughout, so the hidden menu is the sole reason for the touch
    // passing through.
    gesture({{400, 300}, {400, 300}});
    EXPECT_EQ(log_, (Log{"other:began", "other:ended"}));
}

TEST_F(MenuTest, ServesByPriorityAndSwallowsWhatItClaims) {
    addOtherHandler(0, true); // behind the menu
    gesture({{200, 300}, {200, 300}});
    EXPECT_EQ(log_, (Log{"a:select", "a:unselect", "a:activate", "a:callback"})) << "swallowed by the menu";

    log_.clear();
    gesture({{300, 600}, {300, 600}});
    EXPECT_EQ(log_, (Log{"other:began", "other:ended"})) << "a touch on no item passes on";

    log_.clear();
    // The handler at 0 is still registered, yet one "other:began" is expected: the handler at -200
    // claims the touch before the menu or the one at 0 sees it.
    addOtherHandler(-200, true); // ahead of the default menu priority
    gesture({{200, 300}, {200, 300}});
    EXPECT_EQ(log_, (Log{"other:began", "other:ended"}));

    log_.clear();
    // The menu is already running when its priority changes, and the next touch must follow the
    // new order: -300 comes before -200.
    menu_->setHandlerPriority(-300);
    EXPECT_EQ(menu_->getHandlerPriority(), -300);
    gesture({{200, 300}, {200, 300}});
    EXPECT_EQ(log_, (Log{"a:select", "a:unselect", "a:activate", "a:callback"}));
}

TEST_F(MenuTest, ACallbackMayRemoveTheMenu) {
    Menu* menu = menu_.get();
    // Captures a plain pointer, because a counted one held by the item's callback would keep the
    // menu alive in a cycle.
    a_->setCallback([menu](MenuItem*) { menu->removeFromParent(); });
    menu_.reset(); // the scene holds the last reference
    // With this reference gone too, the item is kept alive through the menu, so the callback
    // removes both from the scene while their release touch is still being handled.
    a_.reset();
    gesture({{200, 300}, {200, 300}});
    EXPECT_EQ(scene()->getChildrenCount(), 0u);
    log_.clear();
    gesture({{200, 300}, {200, 300}});
    EXPECT_TRUE(log_.empty()) << "a removed menu hears no touches";
}

TEST_F(MenuTest, ImageItemShowsThePressedAndDisabledPictures) {
    writePicture("n.png", 40, 40, {255, 0, 0, 255});
    writePicture("s.png", 40, 40, {0, 255, 0, 255});
    writePicture("d.png", 40, 40, {0, 0, 255, 255});
    int calls = 0;
    auto item = MenuItemImage::create("n.png", "s.png", "d.png", [&](MenuItem*) { ++calls; });
    item->setPosition(320, 800);
    menu_->addItem(item.get());
    EXPECT_EQ(item->getContentSize(), Size(40, 40));
    // Renders before reading, since a change of state reaches the pixels with the next drawing.
    // Colours read as 0xRRGGBBAA.
    auto colour = [&] {
        host().renderNow();
        return host().pixelAt({320, 800});
    };
    EXPECT_EQ(colour(), 0xFF0000FFu);
    // Press and release are sent separately so that the pressed picture can be read in between.
    host().touchDown({320, 800});
    EXPECT_EQ(colour(), 0x00FF00FFu);
    host().touchUp({320, 800});
    EXPECT_EQ(colour(), 0xFF0000FFu);
    EXPECT_EQ(calls, 1);
    item->setEnabled(false);
    EXPECT_EQ(colour(), 0x0000FFFFu);
    gesture({{320, 800}, {320, 800}});
    EXPECT_EQ(calls, 1);
}

TEST_F(MenuTest, ToggleCyclesItsSubItemsBeforeItsCallback) {
    Log subLog;
    auto on = RecordingItem::make(&subLog, "on");
    auto off = RecordingItem::make(&subLog, "off");
    auto mid = RecordingItem::make(&subLog, "mid");
    std::vector<size_t> seen;
    // The callback receives the toggle itself and reads its index at that moment. A first value of
    // 1 proves that the index moved on before the call.
    auto toggle = MenuItemToggle::create(
        [&](MenuItem* item) { seen.push_back(static_cast<MenuItemToggle*>(item)->getSelectedIndex()); },
        {on.get(), mid.get(), off.get()});
    toggle->setPosition(320, 100);
    menu_->addItem(toggle.get());
    EXPECT_EQ(toggle->getContentSize(), Size(100, 50));
    // The toggle parents the sub-item it shows; the others stay without a parent until their turn.
    EXPECT_EQ(on->getParent(), toggle.get());
    EXPECT_EQ(mid->getParent(), nullptr);

    // The index goes 0, 1, 2, 0, 1, wrapping after the third sub-item.
    for (int i = 0; i < 4; ++i) gesture({{320, 100}, {320, 100}});
    EXPECT_EQ(seen, (std::vector<size_t>{1, 2, 0, 1}));
    EXPECT_EQ(toggle->selectedItem(), mid.get());
    EXPECT_EQ(mid->getParent(), toggle.get());
    EXPECT_EQ(on->getParent(), nullptr);
    // The shown sub-item got the press; sub-items' own callbacks never run.
    EXPECT_EQ(std::count(subLog.begin(), subLog.end(), "on:select"), 2);
    EXPECT_EQ(std::count_if(subLog.begin(), subLog.end(),
                            [](const std::string& s) { return s.find("callback") != std::string::npos; }),
              0);

    toggle->setSelectedIndex(7); // out of range: ignored
    EXPECT_EQ(toggle->getSelectedIndex(), 1u);
    toggle->setEnabled(false);
    // "off" is not the one showing, so this checks that disabling reaches hidden sub-items as
    // well.
    EXPECT_FALSE(off->isEnabled());
    gesture({{320, 100}, {320, 100}});
    EXPECT_EQ(seen.size(), 4u);
}

} // namespace
} // namespace glen::test
