/*
 * Runs the choice of two pets and the evolution that merges them. The first card tap fills the
 * target slot and later taps fill or replace the devoured one, while target and devoured hold the
 * list indexes, with -1 for an empty slot. The result area shows the target's present values with
 * a preview of the gain behind them. The evolve button asks first; on a yes, jinhuaCallback
 * computes the result, stores it through GameData and only then updates the indexes, the bars and
 * the list.
 */
#include "squad/CwjhLayer.h"

#include "widgets/ConfirmPopup.h"

#include <algorithm>
#include <cstdio>

#include "actions/Actions.h"
#include "core/Log.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "director/Director.h"
#include "shell/Audio.h"
#include "squad/CwpzLayer.h"
#include "storage/KeyValueStore.h"
#include "ui/Menu.h"
#include "widgets/ScreenHelpers.h"

using namespace glen;

namespace {
KeyValueStore& store() { return KeyValueStore::shared(); }
Size window() { return Director::getInstance()->getWinSize(); }
// Action tags let a new move stop the running one of its own kind without touching other actions
// on the node.
constexpr int kBarMoveTag = 7;
constexpr int kCursorMoveTag = 8;
constexpr const char* kCapTip = "宠物属性达到等级上限";
// The order must match the captions HP, AD, AP, EXP and the order of CwpzLayer::maxAttribute: ap
// is drawn under AD and mp under AP.
std::array<int, 4> valuesOf(const PetRecord& pet) { return {pet.hp, pet.ap, pet.mp, pet.exp}; }
} // namespace

Ptr<CwjhLayer> CwjhLayer::create() { return makeRef<CwjhLayer>(); }

// Worked out from the window on each call. In a window 640 wide the target slot is centred at x
// 500 and the devour slot at x 140.
Vec2 CwjhLayer::targetSlotPosition() const { return {window().width - 140, window().height - 280}; }
Vec2 CwjhLayer::devourSlotPosition() const { return {140, window().height - 280}; }

void CwjhLayer::initUI() {
    const Size win = window();
    const float w = win.width, h = win.height, cx = w / 2, cy = h / 2;
    // PETNUM is the index of the last pet, not the number of pets: one pet is stored as 0.
    GameData::shareGameData()->g_petNum = store().getInt(profile::PETNUM, 0);
    target = -1;
    devoured = -1;

    struct Picture {
        const char* file;
        float x, y;
        int z;
    };
    // The two slot captions are ribbons over their slots' top edges, low
    // enough to stay clear of the tabs.
    for (const Picture& p :
         {Picture{"config/cwjh_jh_a.png", w - 140, h - kCaptionDrop, 100},
          Picture{"config/cwjh_ts_b.png", 140, h - kCaptionDrop, 100},
          Picture{"config/cwjh_jieguo.png", cx, cy - 350, 0}, Picture{"config/cwjh_jhjg.png", cx, cy - 230, 0},
          Picture{"config/cwpz_bg1.png", cx, cy - 30, 0}, Picture{"config/cwpz_cwlb.png", cx, cy + 170, -1},
          Picture{"config/cwjh_jinghuak.png", 140, h - 280, 1},
          Picture{"config/cwjh_jinghuak.png", w - 140, h - 280, 1},
          Picture{"config/cwjh_jiantou.png", cx, h - 280, 1}}) {
        if (auto s = Sprite::create(p.file)) {
            // The touch area of both slots comes from this frame's picture; if it does not load,
            // the 120 by 120 default stays. The std::string makes the comparison one of text, not
            // of pointers.
            if (p.file == std::string("config/cwjh_jinghuak.png")) slotSize = s->getContentSize();
            s->setPosition(p.x, p.y);
            addChild(s.get(), p.z);
        }
    }
    cursor = Sprite::create("config/cwjh_kk.png");
    cursor->setPosition(targetSlotPosition());
    // The blink carries no tag, so moveCursor can stop a slide and leave it running.
    cursor->runAction(RepeatForever::create(Sequence::create(FadeOut::create(0.5), FadeIn::create(0.5))));
    addChild(cursor.get(), 5);

    // pet0.png is only a starting texture: the three pictures stay hidden until showPicture gives
    // them the chosen pet's.
    targetImage = Sprite::create("pet0.png");
    targetImage->setName("targetImage");
    devourImage = Sprite::create("pet0.png");
    devourImage->setName("devourImage");
    for (auto [image, at] :
         {std::pair{targetImage.get(), targetSlotPosition()}, std::pair{devourImage.get(), devourSlotPosition()}}) {
        image->setScale(0.9f);
        image->setVisible(false);
        image->setPosition(at);
        addChild(image, 3);
    }
    resultPicture = Sprite::create("pet0.png");
    resultPicture->setPosition(90, 215);
    resultPicture->setScale(0.65f);
    resultPicture->setVisible(false);
    addChild(resultPicture.get(), 3);

    resetButton = screens::pressButton("config/cwjh_chongzhi.png", [this](MenuItem* b) { chongzhiCallback(b); });
    resetButton->setName("resetButton");
    resetButton->setPosition(cx + 220, cy - 320);
    evolveButton = screens::pressButton("config/cwjh_jinhua.png", [this](MenuItem* b) { askToEvolve(b); });
    evolveButton->setName("evolveButton");
    evolveButton->setPosition(cx + 212, cy - 388);
    auto menu = Menu::create({resetButton.get(), evolveButton.get()});
    addChild(menu.get(), 20);

    // One parent for the name, the captions and the bars, so a single setVisible shows or hides
    // them together.
    resultArea = Node::create();
    resultArea->setName("resultArea");
    resultArea->setVisible(false);
    // At 0.65 the name, the captions and the bars fit beside the result
    // picture and left of 重置/进化, centred on the picture's height.
    resultArea->setScale(kResultScale);
    // The children are placed in window coordinates and then shrunk about this origin: a child at
    // x 200 lands at 60 + 0.65 * 200 = 190 on the panel.
    resultArea->setPosition(kResultOrigin);
    addChild(resultArea.get(), 4);
    resultName = LabelTTF::create("", "Arial", 30);
    resultName->setColor(Color3B::black());
    resultName->setAnchorPoint({0, 1});
    resultName->setPosition(cx - 120, cy - 292);
    resultArea->addChild(resultName.get());
    const char* captions[] = {"HP", "AD", "AP", "EXP"};
    const char* barPictures[] = {"config/cwpz_hp1.png", "config/cwpz_had.png", "config/cwpz_hap.png",
                                 "config/cwpz_hexp.png"};
    for (int i = 0; i < 4; ++i) {
        auto caption = LabelTTF::create(captions[i], "Arial", 20);
        caption->setColor(Color3B::black());
        caption->setAnchorPoint({0, 1});
        caption->setPosition(cx - 160, cy - 328 - 20.f * i);
        resultArea->addChild(caption.get());
        const Vec2 at{cx + 155, cy - 340 - 20.f * i};
        if (auto frame = Sprite::create("config/cwpz_hp.png")) {
            frame->setPosition(at);
            resultArea->addChild(frame.get(), 0);
        }
        // Both sets stand at the same spot. The preview is half transparent and lies beneath the
        // current bar, so only the part that reaches past the current value shows, which is the
        // gain.
        for (auto* set : {&previewBars, &currentBars}) {
            auto bar = ProgressTimer::create(Sprite::create(barPictures[i]).get());
            bar->setType(ProgressTimerType::Bar);
            // Midpoint and change rate together make the bar fill from its left edge, in width
            // only.
            bar->setMidpoint({0, 0.5f});
            bar->setBarChangeRate({1, 0});
            bar->setPosition(at);
            if (set == &previewBars) bar->setOpacity(150);
            resultArea->addChild(bar.get(), set == &previewBars ? 1 : 2);
            (*set)[i] = bar;
        }
    }

    // The markers go into the list's container so that they scroll with the cards they mark, which
    // is why they are attached after buildPetList.
    markers = Node::create();
    targetMarker = Sprite::create("config/cwjh_jh_a_d.png");
    targetMarker->setName("targetMarker");
    devourMarker = Sprite::create("config/cwjh_ts_b_d.png");
    devourMarker->setName("devourMarker");
    for (auto* m : {targetMarker.get(), devourMarker.get()}) {
        m->setVisible(false);
        markers->addChild(m);
    }
    ScrollView* list = buildPetList({596, 297}, {w / 20, 385}, 1);
    list->getContainer()->addChild(markers.get(), 10);
}

void CwjhLayer::showPicture(Sprite* sprite, int picture) {
    char file[32];
    std::snprintf(file, sizeof file, "pet%d.png", picture);
    sprite->setTexture(file);
    sprite->setVisible(true);
}

// A tap during a slide replaces it, so two moves never pull the cursor to different slots.
void CwjhLayer::moveCursor(Vec2 to) {
    cursor->stopActionByTag(kCursorMoveTag);
    auto move = MoveTo::create(0.3, to);
    move->setTag(kCursorMoveTag);
    cursor->runAction(move.get());
}

// n is the pet's index in the list. The callers pass a different dx for each marker, 407 for the
// target and 392 for the devoured pet.
void CwjhLayer::placeMarker(Sprite* marker, int n, float dx) {
    const Vec2 card = cardTopLeft(n);
    marker->setPosition(card.x + dx, card.y - 25);
    marker->setVisible(true);
}

void CwjhLayer::moveBars(std::array<Ptr<ProgressTimer>, 4>& bars, const std::array<int, 4>& values) {
    const auto max = CwpzLayer::maxAttribute();
    for (int i = 0; i < 4; ++i) {
        bars[i]->stopActionByTag(kBarMoveTag);
        // Each value becomes a percentage of its maximum: 50 out of 200 moves the bar to 25. The
        // cast comes first so the division keeps its fraction.
        auto move = ProgressTo::create(0.3, static_cast<float>(values[i]) * 100 / max[i]);
        move->setTag(kBarMoveTag);
        bars[i]->runAction(move.get());
    }
}

// The state is in target: while it is -1 the tap chooses the target, afterwards it chooses the pet
// to devour. A refused tap returns before anything is changed.
void CwjhLayer::scrollViewDidClick(ScrollView* view, Node* card) {
    if (!card || view != getPetList()) return;
    const int t = card->getTag();
    const PetRecord pet = petAt(t);
    const int heroLevel = store().getInt(profile::HEROLV, 0);
    if (target < 0) {
        // Pets up to one above the stored hero level pass: a stored 4 admits level 5 and refuses
        // level 6. The same limit holds for the devoured pet below.
        if (heroLevel + 1 < pet.level) {
            showTip("不能进化比人物高级的宠物!");
            return;
        }
        target = t;
        targetPicture = pet.picture;
        placeMarker(targetMarker.get(), t, 407);
        Audio::sharedAudio()->playEffect("Sound/queren.mp3");
        showPicture(targetImage.get(), pet.picture);
        showPicture(resultPicture.get(), pet.picture);
        resultName->setString(pet.name);
        resultArea->setVisible(true);
        // The preview is emptied because no pet to devour has been chosen for this target yet.
        moveBars(previewBars, {0, 0, 0, 0});
        moveBars(currentBars, valuesOf(pet));
        moveCursor(devourSlotPosition());
        return;
    }
    if (heroLevel + 1 < pet.level) {
        showTip("不能吞噬比人物高级的宠物!");
        return;
    }
    if (t == target) {
        showTip("不能吞噬自己!");
        return;
    }
    // A further tap on another card simply overwrites this choice; the target stays until its slot
    // is touched or the choice is reset.
    devoured = t;
    devouredLevel = pet.level;
    contribution = squadrules::contributionOf(pet.type);
    placeMarker(devourMarker.get(), t, 392);
    showPicture(devourImage.get(), pet.picture);
    Audio::sharedAudio()->playEffect("Sound/queren.mp3");
    // The preview is the target's value plus a gain per level of the devoured pet. With 100 HP, a
    // gain of 3 per level and a devoured pet at level 10, the bar goes to 130. The points are
    // added once, whatever the level, and stop at kMaxPoints.
    const PetRecord goal = petAt(target);
    const int L = devouredLevel;
    moveBars(previewBars, {goal.hp + contribution.hpPerLevel * L, goal.ap + contribution.attackPerLevel * L,
                           goal.mp + contribution.attackPerLevel * L,
                           std::min(goal.exp + contribution.points, squadrules::kMaxPoints)});
}

// The slot is a centre point, so half the frame counts on each side, edges included: 60 each way
// for a frame of 120.
bool CwjhLayer::slotContains(Vec2 slot, Vec2 point) const {
    const Size frame = slotSize;
    return std::abs(point.x - slot.x) <= frame.width / 2 && std::abs(point.y - slot.y) <= frame.height / 2;
}

// The base class sees the touch first. Touching the target slot empties both slots, because a pet
// to devour means nothing without a target; touching the other slot empties only that one.
bool CwjhLayer::touchBegan(const Touch& touch) {
    ConfigBasic::touchBegan(touch);
    if (slotContains(targetSlotPosition(), touch.location)) {
        clearChoice();
        Audio::sharedAudio()->playEffect("Sound/universal_kick01.mp3");
    } else if (slotContains(devourSlotPosition(), touch.location)) {
        Audio::sharedAudio()->playEffect("Sound/universal_kick01.mp3");
        clearDevoured();
    }
    return true;
}

// Leaves the target and its current bars as they are, so the next card tap picks another pet to
// devour.
void CwjhLayer::clearDevoured() {
    devourImage->setVisible(false);
    devourMarker->setVisible(false);
    devoured = -1;
    moveBars(previewBars, {0, 0, 0, 0});
}

// Back to the state initUI leaves: the cursor on the target slot, both indexes -1 and the result
// hidden. The casts give the list one element type, Node*.
void CwjhLayer::clearChoice() {
    moveCursor(targetSlotPosition());
    for (Node* n : {static_cast<Node*>(targetImage.get()), static_cast<Node*>(devourImage.get()),
                    static_cast<Node*>(resultPicture.get()), resultArea.get(), static_cast<Node*>(targetMarker.get()),
                    static_cast<Node*>(devourMarker.get())})
        n->setVisible(false);
    moveBars(previewBars, {0, 0, 0, 0});
    target = -1;
    devoured = -1;
}

void CwjhLayer::chongzhiCallback(MenuItem*) { clearChoice(); }

void CwjhLayer::askToEvolve(MenuItem* sender) {
    // Nothing to evolve: the evolve step itself says nothing either.
    if (!targetImage->isVisible() || !devourImage->isVisible() || target < 0 || devoured < 0) return;
    // The devoured pet is gone for good: the player says so first.
    const std::string question =
        "进化将吞噬「" + petAt(devoured).name + "」，它将永远消失。\n确定要进化「" + petAt(target).name + "」吗？";
    // The popup's callback holds this Ptr, so the button stays alive until the player has
    // answered.
    Ptr<MenuItem> button(sender);
    ConfirmPopup::ask(this, question, [this, button] { jinhuaCallback(button.get()); });
}

void CwjhLayer::jinhuaCallback(MenuItem*) {
    // Checked again here because this step runs later than the question and can also be called
    // directly.
    if (!targetImage->isVisible() || !devourImage->isVisible() || target < 0 || devoured < 0) return;
    GameData* data = GameData::shareGameData();
    // The devoured pet is removed for good: never the last one.
    if (store().getInt(profile::PETNUM, 0) < 1) return;
    data->readPetJson(target);
    const PetRecord before = petAt(target);
    const PetRecord eaten = petAt(devoured);
    const squadrules::EvolutionResult result = squadrules::evolve(before, eaten, squadrules::drawLrand48);
    // Nothing has been stored yet, so a refusal leaves both pets and the choice on screen
    // unchanged.
    if (result.refused) {
        showTip(kCapTip);
        return;
    }
    // Kept apart because devoured is cleared below, while the index shift still needs it.
    const int gone = devoured;
    const int deployed = store().getInt(profile::PETTYPE, 0);
    // The evolved target, the removal and the adjusted deployed index go in together. On failure
    // the method returns before touching target, the bars or the list.
    if (!data->evolvePet(target, result.target, gone, squadrules::deployedAfterRemoval(deployed, gone))) {
        glen::log("CwjhLayer: pet %d not evolved: the pet file could not be written", target);
        return;
    }
    data->g_petNum = store().getInt(profile::PETNUM, 0);
    // Pets behind the removed one move down by one: target 5 becomes 4 when pet 2 is devoured and
    // stays 5 when pet 7 is.
    if (gone < target) --target;

    const Size win = window();
    auto burst = screens::particles("particle_uplevel.plist");
    burst->setPosition(win.width / 2 - 50, win.height / 2 - 370);
    burst->setScale(1.9f);
    addChild(burst.get(), 100);
    Audio::sharedAudio()->playEffect("Sound/uplevel.mp3");
    moveBars(previewBars, {0, 0, 0, 0});
    moveBars(currentBars, valuesOf(result.target));
    devourImage->setVisible(false);
    devourMarker->setVisible(false);
    // The target stays chosen, so the player can tap another pet to devour straight away.
    devoured = -1;
    data->readPetJson(target);
    rebuildPetList();
    // Placed from the corrected index, after the list has been rebuilt without the devoured pet.
    placeMarker(targetMarker.get(), target, 407);
}
