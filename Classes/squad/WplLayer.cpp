/*
 * Shows the bag as a scrolling grid and applies the selected item to the deployed pet, the hero or
 * the profile's double-reward counters, or opens the lucky wheel. initUI builds the nodes; after
 * that a tap on a cell moves the selection, while a tap on the button goes through useTapped into
 * jinengshiyongClick. That method finishes its checks first, then writes the spent item and its
 * effect in one store transaction, and then refreshes the labels. The paths share the selected
 * number, and setBtnUse has to follow a change of it or of its amount.
 */
#include "squad/WplLayer.h"

#include <cstdio>

#include "actions/Actions.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "director/Director.h"
#include "shell/Audio.h"
#include "squad/SquadRules.h"
#include "storage/KeyValueStore.h"
#include "ui/Menu.h"
#include "widgets/Navigation.h"
#include "widgets/ScreenHelpers.h"

using namespace glen;
using squadrules::ItemFamily;

namespace {
KeyValueStore& store() { return KeyValueStore::shared(); }
Size window() { return Director::getInstance()->getWinSize(); }
std::string bookPicture(int type) { return "jieshu/jibook" + std::to_string(type) + ".png"; }
// Shared by the attribute caps and by full pet points, which both refuse through capRefusal.
constexpr const char* kCapTip = "宠物属性达到等级上限";
} // namespace

Ptr<WplLayer> WplLayer::create() { return makeRef<WplLayer>(); }

void WplLayer::initUI() {
    const Size win = window();
    const float cx = win.width / 2, cy = win.height / 2, h = win.height;
    selected = 1;
    if (auto frame = Sprite::create("config/wpl_tbbg.png")) {
        frame->setPosition(120, h - 290);
        addChild(frame.get(), 0);
    }
    bigIcon = Sprite::create("jieshu/jibook0.png");
    bigIcon->setScale(1.1f);
    bigIcon->setPosition(120, h - 290);
    addChild(bigIcon.get(), 1);
    nameLabel = LabelTTF::create("", "Thonburi", 32);
    nameLabel->setName("nameLabel");
    nameLabel->setColor({255, 0, 255});
    nameLabel->setAnchorPoint({0, 1});
    nameLabel->setPosition(cx - 70, h - 180);
    addChild(nameLabel.get(), 1);
    // Long descriptions wrap before the panel's right edge.
    infoLabel = LabelTTF::create("", "Thonburi", 28, {win.width - (cx - 70) - 30, 0});
    infoLabel->setName("infoLabel");
    infoLabel->setColor(Color3B::black());
    infoLabel->setAnchorPoint({0, 1});
    infoLabel->setPosition(cx - 70, h - 220);
    addChild(infoLabel.get(), 1);
    if (auto frame = Sprite::create("config/wpl_wpbg.png")) {
        frame->setPosition(cx, cy - 145);
        addChild(frame.get(), 0);
    }
    useButton = screens::pressButton("config/wpl_sydj.png", [this](MenuItem* b) { useTapped(b); });
    useButton->setName("useButton");
    useButton->setPosition(cx + 212, cy + 190);
    auto menu = Menu::create({useButton.get()});
    addChild(menu.get(), 20);
    setBtnUse();

    // The grid: 4 columns of 7 rows, 3 rows and a bit in view.
    Size cell = Sprite::create("config/wpl_gz.png")->getContentSize();
    // Cells step by 9/8 of their picture, cut to a whole number: a picture 100 wide gives 112.5,
    // so the columns would lie 112 apart.
    cellSize = {static_cast<float>(static_cast<int>(cell.width * 9 / 8)),
                static_cast<float>(static_cast<int>(cell.height * 9 / 8))};
    // Seven rows of four hold exactly the 28 items, so a larger kItems needs more rows here. The
    // extra 20 leaves a margin of 10 on each side.
    const Size container{kColumns * cellSize.width + 20, 7 * cellSize.height + 20};
    // Inside the grid frame: the bottom row is cut at the frame's inner edge,
    // not below it, and the scroll bar runs in the margin right of the fourth
    // column instead of over its counts.
    grid = makeList({kColumns * cellSize.width + kScrollBarMargin, 3 * cellSize.height + 115 - kFrameInset}, container);
    grid->setName("grid");
    grid->setPosition(win.width / 20, 142 + kFrameInset);
    grid->setTag(2);
    addChild(grid.get(), 10);
    setFirstJson();
    Node* content = grid->getContainer();
    for (int n = 1; n <= kItems; ++n) {
        const ItemRecord item = itemAt(n);
        auto sprite = Sprite::create("config/wpl_gz.png");
        // The tag carries the item number: getCell finds cells by it, and scrollViewDidClick reads
        // it back as the new selection.
        sprite->setTag(n);
        sprite->setAnchorPoint({0, 1});
        // Item numbers start at 1, rows and columns at 0: item 6 gives row 5 / 4 = 1 and column 5
        // % 4 = 1. Rows are then counted down from the container's top, which fits the top left
        // anchor of the cells.
        const int row = (n - 1) / kColumns, column = (n - 1) % kColumns;
        sprite->setPosition(10 + column * cellSize.width, container.height - 10 - row * cellSize.height);
        const Size s = sprite->getContentSize();
        if (auto icon = Sprite::create(bookPicture(item.type))) {
            icon->setScale(0.6f);
            icon->setPosition(s.width / 2, s.height / 2);
            sprite->addChild(icon.get(), 1);
        }
        amountLabels[n] = LabelAtlas::create(std::to_string(item.amount), "fonts_dengji.png", 17, 25, '-');
        amountLabels[n]->setName("amountLabel" + std::to_string(n));
        amountLabels[n]->setAnchorPoint({1, 0.5f});
        amountLabels[n]->setPosition(s.width - 8, 22);
        sprite->addChild(amountLabels[n].get(), 2);
        // An amount of 0 still shows its cell; a negative one hides it and leaves a gap, since the
        // other cells keep their places.
        sprite->setVisible(item.amount >= 0);
        content->addChild(sprite.get(), 0);
    }
    // The frame sits in a holder of no size, so that a click never lands on it.
    auto holder = Node::create();
    selectionFrame = Sprite::create("config/wpl_kk.png");
    selectionFrame->setName("selectionFrame");
    // A cell's position is its top left corner, so the frame is moved right and down from there
    // into the cell. scrollViewDidClick uses the same offset; change both together.
    if (Node* first = getCell(1)) selectionFrame->setPosition(first->getPosition() + Vec2{67, -67});
    holder->addChild(selectionFrame.get());
    content->addChild(holder.get(), 50);
    // The lowest offset lines the container's top up with the view's top, so the bag opens on the
    // first row.
    grid->setContentOffset({0, grid->minContainerOffset().y});
    showDetail(itemAt(selected));
}

Node* WplLayer::getCell(int item) const { return grid ? grid->getContainer()->getChildByTag(item) : nullptr; }

void WplLayer::showDetail(const ItemRecord& item) {
    bigIcon->setTexture(bookPicture(item.type));
    nameLabel->setString(item.name);
    infoLabel->setString(item.info);
}

void WplLayer::showAmount(int n, int amount) {
    // Slot 0 of the array stays empty because items count from 1.
    if (n >= 1 && n <= kItems && amountLabels[n]) amountLabels[n]->setString(std::to_string(amount));
}

void WplLayer::scrollViewDidClick(ScrollView* view, Node* cell) {
    if (!cell || view != grid.get()) return;
    const int n = cell->getTag();
    if (n < 1 || n > kItems) return;
    selectionFrame->setPosition(cell->getPosition() + Vec2{67, -67});
    GameData::shareGameData()->readWplJson(n);
    // The rest guards one item against a double tap; another item is a new choice.
    if (n != selected && useResting_) {
        // The pending callback has to go together with the flag. Left scheduled, it would cut
        // short the rest of a use made on the new item.
        unschedule("useRest");
        useResting_ = false;
    }
    selected = n;
    showDetail(itemAt(n));
    // Needs the new `selected`, and lights the button again after a cancelled rest. Tapping the
    // same item during its rest may light it too, but useTapped still turns that use away.
    setBtnUse();
}

void WplLayer::setBtnUse() {
    bool usable = false;
    // Numbers from 20 up stay unusable whatever their amount. The limit applies to the number in
    // the bag, not to the type given to itemEffect.
    if (selected < squadrules::kFirstUnusableItem) usable = itemAt(selected).amount >= 1;
    if (auto* face = screens::buttonFace(useButton.get()))
        face->setTexture(usable ? "config/wpl_sydj.png" : "config/wpl_sydj_d.png");
    useButton->setEnabled(usable);
}

void WplLayer::capRefusal() { showTip(kCapTip); }

void WplLayer::showMessage(const std::string& text) {
    const Size win = window();
    // A message lasts 1.6 seconds but the button rests only 0.6, so the one before may still be on
    // screen when the next use succeeds.
    if (message) message->removeFromParent();
    // What the item did, large and outlined so it reads on the light panel,
    // rising over the detail area and fading.
    message = LabelTTF::create(text, "bb1519.ttf", 34, {520, 0}, TextAlignment::Center);
    message->setName("message");
    message->setColor({40, 150, 50});
    message->enableOutline({255, 255, 255, 255}, 3);
    message->setPosition(win.width / 2, win.height / 2 + 200);
    // The rise and the fade run side by side: up 50 in the first 0.5 seconds, fading from 0.6 to
    // 1.6, then the label removes itself.
    message->runAction(Spawn::create(MoveBy::create(0.5, {0, 50}),
                                     Sequence::create(Delay::create(0.6), FadeOut::create(1), RemoveSelf::create())));
    addChild(message.get(), 30);
    auto burst = screens::particles("particle_uplevel.plist");
    burst->setPosition(120, win.height - 290); // over the big icon
    addChild(burst.get(), 31);
}

void WplLayer::useTapped(MenuItem* sender) {
    // A double tap is one use: the button rests until the message of the use
    // before has been read.
    if (useResting_) return;
    // The use runs before the button is disabled, because setBtnUse inside it would light the
    // button again. A refused use is followed by the rest as well.
    jinengshiyongClick(sender);
    useResting_ = true;
    useButton->setEnabled(false);
    scheduleOnce(
        "useRest",
        [this](float) {
            useResting_ = false;
            // The use may have taken the last one, so the state is worked out anew instead of
            // simply switched on.
            setBtnUse();
        },
        kUseRestSeconds);
}

void WplLayer::jinengshiyongClick(MenuItem*) {
    setBtnUse();
    if (selected >= squadrules::kFirstUnusableItem) return;
    GameData* data = GameData::shareGameData();
    data->readWplJson(selected);
    const ItemRecord item = itemAt(selected);
    const int deployed = store().getInt(profile::PETTYPE, 0);
    data->readPetJson(deployed);
    const PetRecord pet = petAt(deployed);
    if (item.amount < 1) return;
    const squadrules::ItemEffect effect = squadrules::itemEffect(item.type);

    // Every check comes before the item is spent: a refused use writes nothing.
    if (effect.family == ItemFamily::LuckyWheel) {
        // The wheel is only opened here; this method returns without lowering the ticket's amount.
        Audio::sharedAudio()->playEffect("Sound/uplevel.mp3");
        Navigation::replaceScene(Screen::LuckyWheel);
        return;
    }
    const squadrules::Caps caps = squadrules::capsFor(pet.level);
    // Changes go to a copy, which reaches petdata only inside the transaction, so a refusal has
    // nothing to undo.
    PetRecord grown = pet;
    switch (effect.family) {
    case ItemFamily::Attack:
        // Landing exactly on the cap is allowed. With a cap of 500 and a gain of 20, 480 would
        // pass and 481 would be refused.
        if (pet.ap + effect.gain > caps.attack) return capRefusal();
        grown.ap += effect.gain;
        break;
    case ItemFamily::Magic:
        // Magic has no cap of its own in Caps and is held to the attack cap.
        if (pet.mp + effect.gain > caps.attack) return capRefusal();
        grown.mp += effect.gain;
        break;
    case ItemFamily::HitPoints:
        if (pet.hp + effect.gain > caps.hp) return capRefusal();
        grown.hp += effect.gain;
        break;
    case ItemFamily::PetPoints:
        if (pet.exp > 8) {
            capRefusal();
            // Points never pass 9: a record holding more is set back.
            if (pet.exp > squadrules::kMaxPoints) data->revisePetdataINT(deployed, PET_EXP, squadrules::kMaxPoints);
            return;
        }
        // A gain that overshoots is cut, not refused: 8 points and a gain of 3 would end at 9.
        grown.exp = std::min(pet.exp + effect.gain, squadrules::kMaxPoints);
        // The grade follows the points (no skills are drawn here).
        if (grown.exp > 2) grown.type = 2;
        // The last test that holds wins: 3 to 5 points give type 2, 6 to 8 give type 3, and 9
        // gives type 4. Below 3 the type stays as it was.
        if (grown.exp > 5) grown.type = 3;
        if (grown.exp > 8) grown.type = 4;
        break;
    // Leaves before the transaction, so an item without an effect is not used up.
    case ItemFamily::None: return;
    default: break;
    }

    // The item spent and its effect are one commit.
    auto use = store().transaction();
    // The record goes into itemdata before resetItemJson, as petdata is filled before resetPetJson
    // below. Keep each pair in this order.
    data->itemdata = item;
    data->resetItemJson(selected, -1);
    switch (effect.family) {
    case ItemFamily::Attack:
    case ItemFamily::Magic:
    case ItemFamily::HitPoints:
    case ItemFamily::PetPoints:
        data->petdata = grown;
        data->resetPetJson(deployed);
        break;
    case ItemFamily::HeroExp: {
        int exp = store().getInt(profile::MYEXP, 0) + effect.gain;
        int level = store().getInt(profile::HEROLV, 0);
        // Experience must exceed the need, not just meet it, and one use raises at most one level.
        // If the level needed 100, a total of 130 would leave 30 in the next level, while 100
        // would stay put. At the top level experience just adds up.
        if (level < squadrules::kHeroMaxLevel && exp > squadrules::heroMaxExp(level)) {
            exp -= squadrules::heroMaxExp(level);
            store().setInt(profile::HEROLV, level + 1);
        }
        store().setInt(profile::MYEXP, exp);
        break;
    }
    case ItemFamily::DoubleExp:
        store().setInt(profile::DOUBLEEXP, store().getInt(profile::DOUBLEEXP, 0) + effect.gain);
        break;
    case ItemFamily::DoubleCoin:
        store().setInt(profile::DOUBLECOIN, store().getInt(profile::DOUBLECOIN, 0) + effect.gain);
        break;
    case ItemFamily::DoubleBoth:
        store().setInt(profile::DOUBLEEXP, store().getInt(profile::DOUBLEEXP, 0) + effect.gain);
        store().setInt(profile::DOUBLECOIN, store().getInt(profile::DOUBLECOIN, 0) + effect.gain);
        break;
    default: break;
    }
    const bool used = use.commit();
    // The record is fetched again instead of counting down from `item`, and this happens whether
    // or not the commit succeeded.
    const ItemRecord spent = itemAt(selected);
    data->itemdata = spent;
    showAmount(selected, spent.amount);
    showDetail(spent);
    // After a failed commit there is no sound or message, so the player is not told of an effect
    // that was not saved.
    if (!used) return;
    setBtnUse();
    Audio::sharedAudio()->playEffect("Sound/uplevel.mp3");
    showMessage(squadrules::itemMessage(effect));
}
