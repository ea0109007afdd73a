/*
 * Shows the hero's level, experience and three skill slots, and lets the player buy levels and
 * refill slots. The profile store holds the lasting values; the fields hold what the display
 * needs, such as the slot awaiting a skill and the count shown so far. A purchase is stored at
 * once, then an animation leads to getshengjiCallFunc, which redraws from the store. A tap on a
 * slot empties and selects it, and the next tap on a list row fills it. setMaxEx must run after a
 * level change, before experience is drawn.
 */
#include "squad/JspzLayer.h"

#include <cstdio>

#include "actions/Actions.h"
#include "combat/ZsbzLayer.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "director/Director.h"
#include "shell/Audio.h"
#include "squad/SquadRules.h"
#include "storage/KeyValueStore.h"
#include "ui/Menu.h"
#include "widgets/CountUp.h"
#include "widgets/MenuScaleItem.h"
#include "widgets/ScreenHelpers.h"

using namespace glen;

namespace {
KeyValueStore& store() { return KeyValueStore::shared(); }
// Slots count from 1, and a number other than 1 or 2 lands on the third slot, here and in
// slotMember.
const char* slotKey(int slot) { return slot == 1 ? profile::SKILL1 : slot == 2 ? profile::SKILL2 : profile::SKILL3; }
int& slotMember(int slot) {
    GameData* d = GameData::shareGameData();
    return slot == 1 ? d->g_skill1 : slot == 2 ? d->g_skill2 : d->g_skill3;
}
std::string skillIcon(int id) { return "config/ji" + std::to_string(id) + ".png"; }
// The label's atlas starts at '-', and in ASCII '-', '.', '/' and the digits follow one another,
// so each character of this text has a glyph index from 0 up. With 250 of 500 the text is
// "-.250/500".
std::string expText(int shown, int max) {
    char text[48];
    std::snprintf(text, sizeof text, "-.%d/%d", shown, max);
    return text;
}
constexpr const char* kMaxLevelText = "(您当前已满级)";
} // namespace

Ptr<JspzLayer> JspzLayer::create() { return makeRef<JspzLayer>(); }

const char* JspzLayer::skillDescription(int id) {
    switch (id) {
    case 1: return "随机充满一个技能";
    case 2: return "指定消除一种魔法石并充能\n对应技能";
    case 3: return "猎物逃跑时间增加10秒";
    case 4: return "战斗区域魔法石重新排列";
    case 5: return "召唤恶魔给对方造成毁灭打\n击并吸取对方生命";
    case 6: return "充满全部技能";
    default: return "";
    }
}

void JspzLayer::setMaxEx() { maxExp = squadrules::heroMaxExp(store().getInt(profile::HEROLV, 0)); }

// Slot is 1 to 3, which puts the centres at -10, 110 and 230 from the middle of the screen.
Vec2 JspzLayer::slotPosition(int slot) const {
    const Size win = Director::getInstance()->getWinSize();
    return {win.width / 2 - 10 + 120.f * (slot - 1), win.height / 2 + 195};
}

void JspzLayer::initUI() {
    const Size win = Director::getInstance()->getWinSize();
    const float cx = win.width / 2, cy = win.height / 2;
    GameData* data = GameData::shareGameData();

    setMaxEx();
    selectedSlot = 0;
    data->g_skill1 = data->g_skill2 = data->g_skill3 = 0;
    ready = true;

    for (auto [file, x, y] :
         {std::tuple{"config/jspz_jnlb.png", cx, cy + 90}, std::tuple{"config/jspz_bg.png", cx, cy - 190},
          std::tuple{"config/jspz_jnbg.png", cx + 110, cy + 200},
          std::tuple{"config/jspz_jsbg.png", cx - 200, cy + 250}}) {
        if (auto s = Sprite::create(file)) {
            s->setPosition(x, y);
            addChild(s.get(), 0);
        }
    }
    showPortrait();
    if (auto icon = Sprite::create("config/dengjilv.png")) {
        icon->setPosition(cx - 250, cy + 345);
        addChild(icon.get(), 2);
    }
    const int heroLevel = store().getInt(profile::HEROLV, 0);
    // The stored level counts from 0 and the shown one from 1, here and in the portrait's file
    // name.
    levelLabel = LabelAtlas::create(std::to_string(heroLevel + 1), "config/fonts_LV.png", 19, 19, '0');
    levelLabel->setName("levelLabel");
    levelLabel->setAnchorPoint({0, 0.5f});
    levelLabel->setPosition(cx - 205, cy + 345);
    addChild(levelLabel.get(), 2);

    levelUpButton = screens::pressButton("config/jspz_shengji.png", [this](MenuItem* b) { shengjiCallBack(b); });
    levelUpButton->setName("levelUpButton");
    levelUpButton->setPosition(cx + 110, cy + 305);
    // Centred in the button's price pill (its right two thirds), small enough
    // that "(所需10000钻石)" stays inside the button.
    costLabel = LabelTTF::create("", "bb1519.ttf", 22, {196, 0}, TextAlignment::Center);
    costLabel->setName("costLabel");
    costLabel->setColor(Color3B::white());
    costLabel->setPosition(kCostLabelX, 30);
    levelUpButton->addChild(costLabel.get(), 5);

    using Handler = void (JspzLayer::*)(MenuItem*);
    const Handler handlers[] = {&JspzLayer::jinengCallBack1, &JspzLayer::jinengCallBack2, &JspzLayer::jinengCallBack3};
    for (int slot = 1; slot <= 3; ++slot) {
        // Copied into the lambda by value, so each button keeps its own member function after the
        // loop moves on.
        const Handler handler = handlers[slot - 1];
        auto button = screens::pressButton(skillIcon(store().getInt(slotKey(slot), 0)),
                                           [this, handler](MenuItem* b) { (this->*handler)(b); });
        button->setPosition(slotPosition(slot));
        button->setName("slotButton" + std::to_string(slot));
        slotButtons[slot - 1] = button;
    }
    auto menu = Menu::create({levelUpButton.get(), slotButtons[0].get(), slotButtons[1].get(), slotButtons[2].get()});
    addChild(menu.get(), 20);
    showCost();

    if (auto frame = Sprite::create("config/jspz_ex.png")) {
        frame->setPosition(cx + 110, cy + 355);
        addChild(frame.get(), 2);
    }
    expBar = ProgressTimer::create(Sprite::create("config/jspz_ex1.png").get());
    expBar->setType(ProgressTimerType::Bar);
    expBar->setMidpoint({0, 0.5f});
    expBar->setBarChangeRate({1, 0});
    expBar->setPosition(cx + 110, cy + 355);
    addChild(expBar.get(), 3);
    const int exp = store().getInt(profile::MYEXP, 0);
    // At the top level the bar is full for good: the experience is held at 0.
    if (heroLevel > 1 && exp != 0) store().setInt(profile::MYEXP, 0);
    // The cast makes the division a float one: 1 of 500 fills 0.2 percent and not 0.
    expBar->runAction(ProgressTo::create(0.3, static_cast<float>(exp) * 100 / maxExp));
    shownExp = 0;
    expLabel =
        LabelAtlas::create(expText(store().getInt(profile::MYEXP, 0), maxExp), "config/renwushuzi.png", 18, 25, '-');
    expLabel->setName("expLabel");
    expLabel->setPosition(cx + 15, cy + 342);
    addChild(expLabel.get(), 4);

    marker = Sprite::create("sdone.png");
    marker->setName("marker");
    marker->setVisible(false);
    marker->setScale(1.2f);
    // The spin has no tag, while each slide of the marker carries tag 1; stopping tag 1 therefore
    // ends a slide and leaves the spin running.
    marker->runAction(RepeatForever::create(RotateTo::create(1.3, 720)));
    addChild(marker.get(), 30);

    scheduleUpdate();
    moveEmpty();
    testBothDirectionScrollview();
}

void JspzLayer::showPortrait() {
    const Size win = Director::getInstance()->getWinSize();
    char file[48];
    std::snprintf(file, sizeof file,
                  store().getBool(profile::ISJUES, false) ? "config/juesnan_%d.png" : "config/jues_%d.png",
                  store().getInt(profile::HEROLV, 0) + 1);
    // The old picture goes first, since the pointer is about to be replaced. When no picture
    // exists for the level, the panel goes on without a portrait.
    if (portrait) portrait->removeFromParent();
    portrait = Sprite::create(file);
    if (!portrait) return;
    portrait->setPosition(win.width / 2 - 200, win.height / 2 + 240);
    portrait->setScale(0.9f);
    addChild(portrait.get(), 1);
}

void JspzLayer::showCost() {
    const int heroLevel = store().getInt(profile::HEROLV, 0);
    auto* face = screens::buttonFace(levelUpButton.get());
    // Exactly at the top level the label carries the top-level text and the button gets its other
    // face. A stored level above that leaves the label empty; both cases disable the button.
    if (heroLevel >= squadrules::kHeroMaxLevel) {
        costLabel->setString(heroLevel == squadrules::kHeroMaxLevel ? kMaxLevelText : "");
        levelUpButton->setEnabled(false);
        if (face && heroLevel == squadrules::kHeroMaxLevel) face->setTexture("config/jspz_shengji-1.png");
        return;
    }
    char text[64];
    std::snprintf(text, sizeof text, "(所需%d钻石)",
                  squadrules::heroLevelCost(heroLevel, store().getInt(profile::MYEXP, 0)));
    costLabel->setString(text);
    levelUpButton->setEnabled(true);
}

void JspzLayer::update(float) {
    const int exp = store().getInt(profile::MYEXP, 0);
    // With no stored experience the label is left alone, which keeps the zero text that
    // getshengjiCallFunc sets after a purchase.
    if (exp == 0 || !expLabel) return;
    const int before = shownExp;
    shownExp = countup::step(shownExp, exp);
    if (shownExp != before) expLabel->setString(expText(shownExp, maxExp));
}

void JspzLayer::shengjiCallBack(MenuItem*) {
    // False from a successful purchase until getshengjiCallFunc, so a second tap during the
    // animation buys nothing.
    if (!ready) return;
    const int heroLevel = store().getInt(profile::HEROLV, 0);
    if (heroLevel >= squadrules::kHeroMaxLevel) return;
    const int cost = squadrules::heroLevelCost(heroLevel, store().getInt(profile::MYEXP, 0));
    if (store().getInt(profile::MYDIAMOND, 0) < cost) {
        if (auto prompt = ZsbzLayer::create(ZsbzLayer::kNotEnoughDiamonds, true)) addChild(prompt.get(), 1000);
        return;
    }
    // The price, the new level and its empty bar are one commit, made at
    // the tap: leaving during the animation keeps the hero's values whole.
    auto levelUp = store().transaction();
    store().setInt(profile::MYDIAMOND, store().getInt(profile::MYDIAMOND, 0) - cost);
    store().setInt(profile::HEROLV, heroLevel + 1);
    if (store().getInt(profile::MYEXP, 0) != 0) store().setInt(profile::MYEXP, 0);
    // A commit that reports failure ends the tap before any sound or animation, and ready is still
    // true, so the button can be tried again.
    if (!levelUp.commit()) return;
    Audio::sharedAudio()->playEffect("Sound/buyvoice.mp3");
    Audio::sharedAudio()->playEffect("Sound/score_loop2.mp3");
    ready = false;
    // The bar fills for one second and rests for half a second before the new level is shown, so
    // the labels and portrait lag behind the store by about 1.5 seconds. The bar then drops back
    // to empty.
    expBar->runAction(Sequence::create(ProgressTo::create(1, 100), Delay::create(0.5),
                                       CallFunc::create([this] { getshengjiCallFunc(); }),
                                       ProgressTo::create(0.01, 0)));
}

// Writes nothing to the store: the level was raised at the tap and is only read here. The new
// maximum has to be set before expText uses it; going from level 0 to 1 gives "-.0/500" and a
// level label of 2.
void JspzLayer::getshengjiCallFunc() {
    const Size win = Director::getInstance()->getWinSize();
    ready = true;
    setMaxEx();
    showPortrait();
    levelLabel->setString(std::to_string(store().getInt(profile::HEROLV, 0) + 1));
    shownExp = 0;
    expLabel->setString(expText(0, maxExp));
    auto burst = screens::particles("particle_uplevel.plist");
    burst->setPosition(win.width / 2 - 200, win.height / 2 + 240);
    burst->setScale(1.9f);
    addChild(burst.get(), 100);
    showCost();
    Audio::sharedAudio()->playEffect("Sound/uplevel.mp3");
}

// Clears the slot at once in three places, the button's face, GameData and the store, so leaving
// before a skill is picked keeps it empty.
void JspzLayer::chooseSlot(int slot) {
    selectedSlot = slot;
    if (auto* face = screens::buttonFace(slotButtons[slot - 1].get())) face->setTexture(skillIcon(0));
    slotMember(slot) = 0;
    store().setInt(slotKey(slot), 0);
    marker->setVisible(true);
    marker->stopActionByTag(1);
    auto move = MoveTo::create(0.1, slotPosition(slot));
    move->setTag(1);
    marker->runAction(move.get());
    Audio::sharedAudio()->playEffect("Sound/universal_kick01.mp3");
}

void JspzLayer::scrollViewDidClick(ScrollView* view, Node* item) {
    if (!item || view != skillList.get()) return;
    const int id = item->getTag();
    if (id < 1 || id > 6) return;
    marker->setVisible(false);
    if (selectedSlot >= 1 && selectedSlot <= 3) {
        if (auto* face = screens::buttonFace(slotButtons[selectedSlot - 1].get())) face->setTexture(skillIcon(id));
        slotMember(selectedSlot) = id;
        store().setInt(slotKey(selectedSlot), id);
        Audio::sharedAudio()->playEffect("Sound/queren.mp3");
    }
    // Cleared before moveEmpty, which picks the next free slot or, with all three filled, leaves
    // 0, so further row taps store nothing.
    selectedSlot = 0;
    moveEmpty();
}

// Selects the lowest slot whose stored id is 0: with ids 4, 0, 0 that is slot 2. With no free slot
// it leaves the marker and selectedSlot as the caller set them.
void JspzLayer::moveEmpty() {
    for (int slot = 1; slot <= 3; ++slot) {
        if (store().getInt(slotKey(slot), 0) != 0) continue;
        selectedSlot = slot;
        marker->setVisible(true);
        marker->stopActionByTag(1);
        auto move = MoveTo::create(0.1, slotPosition(slot) - Vec2{4, 0});
        move->setTag(1);
        marker->runAction(move.get());
        return;
    }
}

Ptr<Node> JspzLayer::createBothDirectionContainer(Size size) {
    auto container = Node::create();
    container->setContentSize(size);
    const Size row{600, kCardHeight};
    for (int i = 1; i <= 6; ++i) {
        auto item = Node::create();
        item->setContentSize(row);
        item->setAnchorPoint({0, 1});
        // Anchored at its top edge and placed higher for a larger id, so skill 6 is the top row
        // and skill 1 the bottom one, 20 above the container's edge. The container must be at
        // least 20 + 6 * kCardHeight tall to hold them.
        item->setPosition(0, 20 + kCardHeight * i);
        // The tag is the skill id that scrollViewDidClick reads back and stores.
        item->setTag(i);
        addRowCard(item.get(), row);
        const float bx = row.width / 2, by = row.height / 2;
        if (auto bg = Sprite::create("config/jibg.png")) {
            bg->setPosition(bx - 205, by);
            item->addChild(bg.get(), 0);
        }
        if (auto icon = Sprite::create(skillIcon(i))) {
            icon->setPosition(bx - 205, by);
            item->addChild(icon.get(), 1);
        }
        if (auto name = Sprite::create("config/jitext_" + std::to_string(i) + ".png")) {
            name->setAnchorPoint({0, 0.5f});
            name->setPosition(bx - 135, by + 35);
            item->addChild(name.get(), 1);
        }
        auto text = LabelTTF::create(skillDescription(i), "bb1519.ttf", 25);
        text->setColor(Color3B::black());
        text->setAnchorPoint({0, 1});
        text->setPosition(bx - 130, by + 10);
        item->addChild(text.get(), 1);
        container->addChild(item.get());
    }
    return container;
}

void JspzLayer::testBothDirectionScrollview() {
    const Size win = Director::getInstance()->getWinSize();
    skillList = makeList({600, 462}, {kListWidth, 980});
    skillList->setName("skillList");
    auto container = createBothDirectionContainer({kListWidth, 980});
    skillList->setContainer(container.get());
    // The lowest offset brings the container's top end into view, so the list opens on skill 6.
    skillList->setContentOffset({0, skillList->minContainerOffset().y});
    skillList->setPosition(win.width / 20, 142);
    addChild(skillList.get(), 10);
}
