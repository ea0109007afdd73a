/*
 * Builds the leaderboard panel that RankingLayer and RanklevelLayer derive from, sends their list
 * requests and runs the rename box. A subclass calls initPanel first, then addList and requestTop;
 * its completion passes the response through topAnswer into a RanklistLayer and copies that list's
 * own rank and best to the player's row with showOwnRow. Renaming opens an overlay that takes
 * touches and the Back key from the panel. Confirming hides it and queues the write, and
 * onNicknameAnswer then updates the player's row and the lists in lists_.
 */
#include "online/RankPanel.h"

#include "actions/Actions.h"
#include "core/Log.h"
#include "data/ProfileKeys.h"
#include "director/Director.h"
#include "online/AccountWrites.h"
#include "online/HttpUtils.h"
#include "online/ServiceOperations.h"
#include "storage/KeyValueStore.h"
#include "widgets/DrawableName.h"
#include "widgets/MenuScaleItem.h"

using namespace glen;

namespace {

const Color3B kHeadColour{143, 67, 19};

KeyValueStore& store() { return KeyValueStore::shared(); }

Ptr<LabelTTF> rowText(const std::string& text, float size, Vec2 at) {
    auto label = LabelTTF::create(text, "bb1519.ttf", size);
    label->setColor(kHeadColour);
    // The anchor is the middle of the left edge, so a longer rank or name grows to the right and
    // its start stays in place.
    label->setAnchorPoint({0, 0.5f});
    label->setPosition(at);
    return label;
}

Ptr<MenuScaleItem> button(const char* picture, std::function<void()> onPress) {
    auto face = Sprite::create(picture);
    if (!face) {
        glen::log("button picture %s is missing", picture);
        return {};
    }
    return MenuScaleItem::create(
        face.get(), nullptr, [fn = std::move(onPress)](MenuItem*) { fn(); }, true);
}

// A menu on `parent` at the origin, served at `priority`.
Menu* menuOn(Node* parent, MenuItem* item, int priority, int z = 1) {
    auto menu = Menu::create();
    menu->setPosition(0, 0);
    menu->setHandlerPriority(priority);
    if (item) menu->addItem(item);
    parent->addChild(menu.get(), z);
    // The local Ptr ends here, so the raw pointer is good only as long as the parent keeps the
    // menu.
    return menu.get();
}

// The overlay: swallows every touch below the edit box and its buttons.
// The rename box: modal over the panel; the Back key cancels it as 取消 does.
class NameOverlay : public ColorLayer {
public:
    bool touchBegan(const Touch&) override { return true; }
    void keyBackClicked() override {
        if (onBack) onBack();
    }
    std::function<void()> onBack;
};

} // namespace

// False means the panel cannot be used: the popup, the panel picture or the own-row picture
// failed. A missing avatar, name background or button picture only leaves that piece out, so
// closeMenu_ and changeNameMenu_ may stay null.
bool RankPanel::initPanel(const Look& look) {
    if (!initPopup(look.popup)) return false;
    const Size win = Director::getInstance()->getWinSize();
    const float W = win.width, H = win.height;

    panelSprite_ = Sprite::create("jieshu/rank_di.png");
    if (!panelSprite_) return false;
    panelSprite_->setName("panelSprite");
    panelSprite_->setPosition(W / 2, H / 2);
    setPanel(panelSprite_.get());
    const Size panel = panelSprite_->getContentSize();

    title_ = Sprite::create(kNormalTitle);
    title_->setName("title");
    // The offsets come from the window size, but the title is a child of the panel sprite, so they
    // count in the panel's own space. The heads and the close button are placed the same way.
    title_->setPosition(W / 2, H / 2 + 120);
    panelSprite_->addChild(title_.get(), 2);

    auto head = [&](const char* text, float x) {
        auto label = LabelTTF::create(text, "bb1519.ttf", 30);
        label->setColor(kHeadColour);
        label->setPosition(x, H / 2 - 100);
        panelSprite_->addChild(label.get(), 2);
        return label;
    };
    head("排名", 62);
    head("昵称", 190);
    valueHead_ = head("分数：", panel.width - 100);
    valueHead_->setName("valueHead");

    // The player's own row.
    auto own = Sprite::create("jieshu/rank_three.png");
    if (!own) return false;
    const Size row = own->getContentSize();
    own->setPosition(panel.width / 2 - 4, panel.height - row.height - 45);
    panelSprite_->addChild(own.get(), 2);
    const bool male = store().getBool(profile::ISJUES, false);
    if (auto avatar = Sprite::create(male ? "jieshu/Avatar2.png" : "jieshu/Avatar1.png")) {
        const Size a = avatar->getContentSize();
        avatar->setPosition(a.width / 2 + 8, a.height / 2 + 9);
        own->addChild(avatar.get());
    }
    own->addChild(rowText("昵称: ", 24, {135, 80}).get());
    // Only the prefix for now; showOwnRow replaces the whole string once a list has been read.
    rankText_ = rowText(kRankPrefix, 24, {135, 30});
    rankText_->setName("rankText");
    own->addChild(rankText_.get());
    bestText_ = rowText("最高分数: ", 24, {300, 30});
    bestText_->setName("bestText");
    own->addChild(bestText_.get());
    if (auto nameBg = Sprite::create("jieshu/nameBG.png")) {
        nameBg->setAnchorPoint({0, 0.5f});
        nameBg->setPosition(200, 80);
        nameBg->setScaleX(1.1f);
        own->addChild(nameBg.get());
    }
    // The look's text lasts only when nobody is signed in; otherwise the stored nickname replaces
    // it at the end of this same call.
    nicknameText_ = rowText(look.nicknameBeforeAnswer, 22, {208, 80});
    nicknameText_->setName("nicknameText");
    own->addChild(nicknameText_.get(), 1);
    if (auto rename = button("jieshu/changeNameBtn.png", [this] { changeNameCallback(); })) {
        // Measured from the row's right end: a row 500 wide and a button 100 wide give x = 500 -
        // 50 - 20 = 430.
        rename->setPosition(row.width - rename->getContentSize().width / 2 - 20, 80);
        changeNameMenu_ = menuOn(own.get(), rename.get(), -1281, 2);
        changeNameMenu_->setName("changeNameMenu");
    }

    if (auto close = button("shop_button3.png", [this] { resumeCallback(); })) {
        close->setPosition(look.closeX, H / 2 + 120);
        closeMenu_ = menuOn(panelSprite_.get(), close.get(), look.closeMenuPriority, 3);
        closeMenu_->setName("closeMenu");
    }

    // Signed in: the nickname and the player's own place; signed out the
    // board is still shown, without them.
    if (ServiceOperations::signedIn()) {
        nicknameText_->setString(store().getString(profile::nickname, ""));
    } else {
        HttpUtils::logAndToast(kMsgNoUser);
    }
    return true;
}

RanklistLayer* RankPanel::addList() {
    auto list = RanklistLayer::create();
    if (!list) return nullptr;
    panelSprite_->addChild(list.get(), 1000);
    // onNicknameAnswer walks lists_, so a list added to the panel in another way would keep the
    // old name after a rename. The pointers are raw and rely on the panel sprite holding the
    // lists.
    lists_.push_back(list.get());
    return list.get();
}

void RankPanel::sendTop(const char* type, Ref* target, std::function<void(HttpClient*, HttpResponse*)> completion) {
    HttpUtils::getInstance()->sendHttpRequest(ServiceOperations::kGetTop, ServiceOperations::getTopBody(type), target,
                                              std::move(completion));
}

// Callers tell two cases apart: no value means the fetch failed and the list says it is
// unavailable, while an empty string goes on to parseXML, which finds no rows and shows the
// empty-board message.
std::optional<std::string> RankPanel::topAnswer(const char* handlerName, HttpResponse* response, bool toastOnFailure) {
    std::optional<std::string> text;
    if (HttpUtils::answerSucceeded(handlerName, response)) {
        text = ServiceOperations::topListText(HttpUtils::responseText(response));
        // An empty result is an empty board.
        if (!text) text = std::string();
    } else if (toastOnFailure) {
        HttpUtils::logAndToast(ServiceOperations::kMsgFetchFailed);
    }
    return text;
}

void RankPanel::showOwnRow(const RanklistLayer* list, const char* bestPrefix) {
    // Rank and best are shown as the text the answer carried. Before a list is read both are
    // empty, so only the prefixes appear; an own rank of "12" gives "排名: 12".
    rankText_->setString(kRankPrefix + list->ownRank());
    bestText_->setString(bestPrefix + list->ownBest());
}

void RankPanel::setMenusEnabled(bool enabled) {
    if (closeMenu_) closeMenu_->setEnabled(enabled);
    if (changeNameMenu_) changeNameMenu_->setEnabled(enabled);
    // A subclass's menus must come from otherMenus without nulls, since the pointers are used here
    // unchecked.
    for (Menu* m : otherMenus()) m->setEnabled(enabled);
}

void RankPanel::changeNameCallback() {
    if (isClosing()) return;
    removeOverlay(); // one left hidden by an earlier confirm
    setMenusEnabled(false);
    // The panel stops listening for the Back key before the overlay starts, so one press cancels
    // the rename and does not also reach the panel.
    setKeypadEnabled(false);
    const Size win = Director::getInstance()->getWinSize();

    overlay_ = makeRef<NameOverlay>();
    overlay_->setColor(Color3B::black());
    overlay_->setOpacity(225);
    overlay_->setContentSize(win);
    addChild(overlay_.get(), 1001);
    overlay_->setTouchEnabled(true, -1281, true);
    // The cast holds because overlay_ was made as a NameOverlay just above; the field has the base
    // type because that class is local to this source file.
    static_cast<NameOverlay*>(overlay_.get())->onBack = [this] { gaiming_cancelCallBack(); };
    overlay_->setKeypadEnabled(true);
    overlay_->runAction(FadeTo::create(0.5, 200));

    auto picture = Sprite::create("jieshu/gaimingLayer.png");
    if (!picture) picture = Sprite::create();
    picture->setPosition(win.width / 2, win.height / 2);
    overlay_->addChild(picture.get());
    // A short pop of 0.31 seconds in all: the box jumps to 0.9, grows through 1.0 to 1.05 and
    // settles at 1.0.
    picture->runAction(Sequence::create(ScaleTo::create(0.01, 0.9f), ScaleTo::create(0.1, 1.0f),
                                        ScaleTo::create(0.1, 1.05f), ScaleTo::create(0.1, 1.0f)));
    const Size p = picture->getContentSize();

    // Without an edit box the overlay still opens; confirming then reads an empty name and sends
    // nothing.
    nameBox_ = EditBox::create({320, 40}, "edit_bg.9.png");
    if (nameBox_) {
        nameBox_->setName("nameBox");
        nameBox_->setFont("Arial", 26);
        nameBox_->setFontColor({107, 66, 14});
        nameBox_->setPlaceHolder("输入用户名");
        nameBox_->setPlaceholderFontColor({143, 67, 19});
        nameBox_->setMaxLength(kNicknameMaxCharacters);
        nameBox_->setReturnType(EditBox::ReturnType::Done);
        nameBox_->setPosition(p.width / 2, 125);
        nameBox_->setTouchPriority(-1281);
        picture->addChild(nameBox_.get());
    }
    auto confirm = button("jieshu/shouc.png", [this] { gaiming_enterCallBack(); });
    auto cancel = button("jieshu/shouc_quxiao.png", [this] { gaiming_cancelCallBack(); });
    // The priority differs from the overlay's -1281 so that the buttons are served before the
    // overlay swallows the touch.
    overlayMenu_ = menuOn(picture.get(), nullptr, -2500);
    overlayMenu_->setName("overlayMenu");
    for (auto [item, x] : {std::pair{confirm.get(), 133.0f}, std::pair{cancel.get(), 266.0f}}) {
        if (!item) continue;
        item->setScale(0.5f);
        item->setPosition(x, 50);
        overlayMenu_->addItem(item);
    }
}

void RankPanel::removeOverlay() {
    if (!overlay_) return;
    // The local Ptr keeps the overlay alive through the teardown while the fields are already
    // cleared, so a nested call would return at the first check.
    Ptr<ColorLayer> gone = std::move(overlay_);
    overlay_ = nullptr;
    nameBox_ = nullptr;
    overlayMenu_ = nullptr;
    gone->setTouchEnabled(false);
    gone->setKeypadEnabled(false);
    gone->removeFromParent(true);
}

void RankPanel::gaiming_cancelCallBack() {
    setKeypadEnabled(true);
    removeOverlay();
    setMenusEnabled(true);
}

// Refusals come first and leave the box open. After that the overlay is only hidden and the panel
// works again at once, without waiting for the answer.
void RankPanel::gaiming_enterCallBack() {
    if (!overlay_) return;
    const std::string typed = nameBox_ ? nameBox_->getText() : std::string();
    // A name the fonts cannot draw is refused where it is typed; the box stays open.
    if (!typed.empty() && !DrawableName::checkTyped(typed)) return;
    overlay_->setVisible(false);
    overlay_->setTouchEnabled(false);
    overlay_->setKeypadEnabled(false);
    if (nameBox_) nameBox_->unfocus();
    setMenusEnabled(true);
    setKeypadEnabled(true);
    if (!ServiceOperations::signedIn()) {
        HttpUtils::logAndToast(kMsgNoUser);
        return;
    }
    // An empty or unchanged name needs no request. The hidden overlay then stays until
    // changeNameCallback next removes it.
    if (typed.empty() || typed == store().getString(profile::nickname, "")) return;
    // The answer handler receives only the delivery and the text, so the name that was asked for
    // is kept here for it.
    pendingName_ = typed;
    // The queued callback holds this Ptr, so the panel still exists when the answer comes, even if
    // the player has closed it by then.
    const Ptr<RankPanel> self(this);
    AccountWrites::shared().enqueue(
        ServiceOperations::kSetNickname, "onChangeNameCallback",
        [typed]() -> std::optional<std::string> { return ServiceOperations::setNicknameBody(typed); },
        [self](AccountWrites::Delivery delivery, const std::string& text) { self->onNicknameAnswer(delivery, text); });
}

void RankPanel::onNicknameAnswer(AccountWrites::Delivery delivery, const std::string& text) {
    if (delivery == AccountWrites::Delivery::Succeeded) {
        // A delivered answer can still be turned down by applySetNickname; the shown name then
        // stays as it was, with no toast from here.
        if (ServiceOperations::applySetNickname(text, pendingName_)) {
            nicknameText_->setString(pendingName_);
            for (RanklistLayer* list : lists_) list->renameOwnRow(pendingName_);
        }
    } else {
        HttpUtils::logAndToast(ServiceOperations::kMsgRenameFailed);
    }
    removeOverlay();
}
