/*
 * Shows one pet in detail above the list of all pets, and deploys, levels up or renames it.
 * selectedPet is the index that ties these together: a card tap sets it, and the level-up and the
 * rename act on it. Each change is stored first and the screen is then filled again from what was
 * stored, through showPet, showCost and rebuildPetList. The ready flag closes the level-up
 * button's action from a paid level-up until its animation reaches getshengjiCallFunc.
 */
#include "squad/CwpzLayer.h"

#include <cstdio>

#include "actions/Actions.h"
#include "combat/ZsbzLayer.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "director/Director.h"
#include "shell/Audio.h"
#include "squad/CwpzLayer_gaiming.h"
#include "squad/SquadRules.h"
#include "storage/KeyValueStore.h"
#include "ui/Menu.h"
#include "widgets/ScreenHelpers.h"

using namespace glen;

namespace {
KeyValueStore& store() { return KeyValueStore::shared(); }
constexpr const char* kMaxLevelText = "(您当前已满级)";
// Marks the ordinary bar moves, so that a new one can stop the one before it.
constexpr int kBarMoveTag = 7;
} // namespace

Ptr<CwpzLayer> CwpzLayer::create() { return makeRef<CwpzLayer>(); }

void CwpzLayer::initUI() {
    const Size win = Director::getInstance()->getWinSize();
    const float cx = win.width / 2, cy = win.height / 2;
    GameData* data = GameData::shareGameData();

    ready = true;
    // The deployed pet starts as the selected one, so a first tap on its card already counts as
    // the second tap.
    selectedPet = store().getInt(profile::PETTYPE, 0);
    data->g_petNum = store().getInt(profile::PETNUM, 0);

    if (auto frame = Sprite::create("config/cwpz_cwlb.png")) {
        frame->setPosition(cx, cy - 30);
        addChild(frame.get(), 0);
        // Over the panels, not under them: nothing else tells the player that a
        // double tap deploys a pet. In the page's brown, readable on its cream.
        auto hint = LabelTTF::create("（双击战宠卡，更换出战宠物）", "bb1519.ttf", 28, {480, 0}, TextAlignment::Center);
        hint->setColor({143, 67, 19});
        hint->setPosition(cx, kHintY);
        addChild(hint.get(), 40);
    }
    if (auto s = Sprite::create("config/cwpz_bg.png")) {
        s->setPosition(cx, cy - 250);
        addChild(s.get(), 0);
    }
    for (float x : {120.f, 320.f, 520.f}) {
        if (auto s = Sprite::create("config/cwpz_jnbg.png")) {
            s->setPosition(x, cy + 80);
            addChild(s.get(), 0);
        }
    }
    if (auto s = Sprite::create("config/cwpz_jsbg.png")) {
        s->setPosition(cx - 200, cy + 270);
        addChild(s.get(), 0);
    }
    const char* captions[] = {"HP", "AD", "AP", "MR"};
    for (int i = 0; i < 4; ++i) {
        auto caption = LabelTTF::create(captions[i], "Arial", 20);
        caption->setColor(Color3B::black());
        caption->setAnchorPoint({0, 1});
        caption->setPosition(cx - 80, cy + 312 - 20.f * i);
        addChild(caption.get(), 2);
        if (auto frame = Sprite::create("config/cwpz_hp.png")) {
            frame->setPosition(cx + 125, cy + 300 - 20.f * i);
            addChild(frame.get(), 2);
        }
    }

    namingButton = screens::pressButton("config/cwpz_gaiming.png", [this](MenuItem* b) { gaimingCallBack(b); });
    namingButton->setName("namingButton");
    namingButton->setPosition(cx + 230, cy + 350);
    levelUpButton = screens::pressButton("config/cwpz_shegnji.png", [this](MenuItem* b) { shengjiCallBack(b); });
    levelUpButton->setName("levelUpButton");
    levelUpButton->setPosition(cx + 105, cy + 195);
    costLabel = LabelTTF::create("", "bb1519.ttf", 24, {200, 0}, TextAlignment::Center);
    costLabel->setName("costLabel");
    costLabel->setColor(Color3B::white());
    costLabel->setPosition(285, 28);
    // The price is a child of the button, so its position is in the button's own space and it
    // moves with the button.
    levelUpButton->addChild(costLabel.get(), 5);
    auto menu = Menu::create({namingButton.get(), levelUpButton.get()});
    addChild(menu.get(), 20);

    markers = Node::create();
    selectionFrame = Sprite::create("config/cwpz_kk.png");
    selectionFrame->setName("selectionFrame");
    // Hidden until the first card tap, when placeSelectionFrame puts it on that card.
    selectionFrame->setVisible(false);
    // Fades for a second and jumps back to full, a pulse rather than an even blink.
    selectionFrame->runAction(RepeatForever::create(Sequence::create(FadeOut::create(1), FadeTo::create(0.01, 255))));
    markers->addChild(selectionFrame.get());
    ScrollView* list = buildPetList({600, 345}, {win.width / 20, 142}, 0);
    // Inside the list's container, so the frame scrolls with its card; the list must exist first.
    list->getContainer()->addChild(markers.get(), 10);

    const char* barPictures[] = {"config/cwpz_hp1.png", "config/cwpz_had.png", "config/cwpz_hap.png",
                                 "config/cwpz_hexp.png"};
    // The bars stand exactly on the frames made above, one layer higher, and fill from the left.
    for (int i = 0; i < 4; ++i) {
        bars[i] = ProgressTimer::create(Sprite::create(barPictures[i]).get());
        bars[i]->setType(ProgressTimerType::Bar);
        bars[i]->setMidpoint({0, 0.5f});
        bars[i]->setBarChangeRate({1, 0});
        bars[i]->setPosition(cx + 125, cy + 300 - 20.f * i);
        addChild(bars[i].get(), 3);
    }
    if (auto icon = Sprite::create("config/dengjilv.png")) {
        icon->setPosition(cx - 255, cy + 350);
        addChild(icon.get(), 2);
    }
    levelLabel = LabelAtlas::create("0", "config/fonts_LV.png", 19, 19, '0');
    levelLabel->setName("levelLabel");
    levelLabel->setAnchorPoint({0, 0.5f});
    levelLabel->setPosition(cx - 212, cy + 350);
    addChild(levelLabel.get(), 2);
    nameLabel = LabelTTF::create("", "Arial", 36);
    nameLabel->setName("nameLabel");
    nameLabel->setColor(Color3B::black());
    nameLabel->setAnchorPoint({0, 1});
    nameLabel->setPosition(cx - 40, cy + 365);
    addChild(nameLabel.get(), 2);
    // The pointer is set only if the particle file loads, and setParticleColor checks it.
    if (auto fire = ParticleSystem::create("particle_fire1.plist")) {
        gradeParticle = fire;
        gradeParticle->setPosition(cx - 120, cy + 195);
        addChild(gradeParticle.get(), 100);
    }

    // showPet writes to the bars, the labels and the particle, and fitName measures against the
    // rename button, so this comes after all of them are built.
    GameData::shareGameData()->readPetJson(store().getInt(profile::PETTYPE, 0));
    const PetRecord pet = GameData::shareGameData()->petdata;
    showPet(pet, true);
    showCost(pet);
}

// The free room runs from the name's left edge to 8 short of the button's left edge. With the name
// at 280, the button's centre at 550 and its width 100, the room is 550 - 50 - 8 - 280 = 212, so a
// name 265 wide is scaled to 0.8. A name that fits goes back to full size, which matters after a
// longer one was shown.
void CwpzLayer::fitName() {
    // A long name is drawn smaller rather than under the 改名 button.
    const float room =
        namingButton->getPositionX() - namingButton->getContentSize().width / 2 - 8 - nameLabel->getPositionX();
    const float width = nameLabel->getContentSize().width;
    nameLabel->setScale(width > room && width > 0 ? room / width : 1.0f);
}

void CwpzLayer::setParticleColor(int grade) {
    if (!gradeParticle) return;
    // Dark green stands for grade 1 and for any grade without a line below; 2 is blue, 3 magenta
    // and 4 red.
    Color4F color{0, 66 / 255.f, 0, 1};
    if (grade == 2) color = {0, 0, 1, 1};
    if (grade == 3) color = {1, 0, 1, 1};
    if (grade == 4) color = {225 / 255.f, 0, 0, 1};
    gradeParticle->setStartColor(color);
}

// Fills the upper half from the given record alone and does not read the store. The picture and
// the skill icons are made anew on each call, so the old sprites must be taken off first or they
// would pile up.
void CwpzLayer::showPet(const PetRecord& pet, bool animateBars) {
    const Size win = Director::getInstance()->getWinSize();
    const float cx = win.width / 2, cy = win.height / 2;
    char file[48];
    std::snprintf(file, sizeof file, "pet%d.png", pet.picture);
    if (picture) picture->removeFromParent();
    picture = Sprite::create(file);
    if (picture) {
        picture->setFlipX(true);
        picture->setScale(1.2f);
        picture->setPosition(cx - 210, cy + 257);
        addChild(picture.get(), 1);
    }
    const int skills[] = {pet.skills1, pet.skills2, pet.skills3};
    for (int i = 0; i < 3; ++i) {
        if (skillIcons[i]) skillIcons[i]->removeFromParent();
        std::snprintf(file, sizeof file, "config/petji%d.png", skills[i]);
        skillIcons[i] = Sprite::create(file);
        // A missing icon leaves its place empty and its pointer null, which the next call tests
        // before removing.
        if (!skillIcons[i]) continue;
        skillIcons[i]->setPosition(cx - 200 + 200.f * i, cy + 80);
        addChild(skillIcons[i].get(), 2);
    }
    levelLabel->setString(std::to_string(pet.level));
    nameLabel->setString(pet.name);
    fitName();
    setParticleColor(pet.type);
    const auto max = maxAttribute();
    const int values[] = {pet.hp, pet.ap, pet.mp, pet.exp};
    for (int i = 0; i < 4; ++i) {
        // The value as a percentage of its maximum: 30 out of 120 gives 25.
        const float percent = static_cast<float>(values[i]) * 100 / max[i];
        // Stopped in both cases, because a move still running would overwrite a percentage that
        // was set directly.
        bars[i]->stopActionByTag(kBarMoveTag);
        if (!animateBars) {
            bars[i]->setPercentage(percent);
            continue;
        }
        auto move = ProgressTo::create(0.3, percent);
        move->setTag(kBarMoveTag);
        bars[i]->runAction(move.get());
    }
}

// The button has three states: at the top level it is off with its other face, below that it has
// the normal face and is on only if petCanLevelUp agrees. The face is set on both paths, since the
// pet shown before may have left the other one.
void CwpzLayer::showCost(const PetRecord& pet) {
    auto* face = screens::buttonFace(levelUpButton.get());
    if (pet.level >= squadrules::kPetMaxLevel) {
        costLabel->setString(kMaxLevelText);
        levelUpButton->setEnabled(false);
        if (face) face->setTexture("config/cwpz_shegnji-1.png");
        return;
    }
    if (face) face->setTexture("config/cwpz_shegnji.png");
    levelUpButton->setEnabled(squadrules::petCanLevelUp(pet));
    char text[64];
    std::snprintf(text, sizeof text, "(所需%d钻石)", squadrules::petLevelCost(pet));
    costLabel->setString(text);
}

// Offsets from the card's top left corner to the centre of the frame.
void CwpzLayer::placeSelectionFrame(int n) {
    const Vec2 card = cardTopLeft(n);
    selectionFrame->setPosition(card.x + 282, card.y - 70);
    selectionFrame->setVisible(true);
}

// With pet 0 selected, a tap on card 3 stores 0 as deployed and selects 3; a second tap on card 3
// then stores 3 and moves the badge.
void CwpzLayer::scrollViewDidClick(ScrollView* view, Node* card) {
    if (!card || view != getPetList()) return;
    const int t = card->getTag();
    GameData* data = GameData::shareGameData();
    data->readPetJson(t);
    const PetRecord pet = petAt(t);
    showPet(pet, true);
    placeSelectionFrame(t);
    showCost(pet);

    // The second tap on a card deploys it: each tap deploys the pet selected
    // before it and selects the tapped one.
    data->g_petType = selectedPet;
    // Written only when the deployed pet really changes, so repeated taps cost no write.
    if (store().getInt(profile::PETTYPE, 0) != selectedPet) store().setInt(profile::PETTYPE, selectedPet);
    if (selectedPet == t) {
        // The loop includes g_petNum because that is the last index, not a count. Each card's
        // badge has the tag index + 99, and only the deployed pet's stays visible.
        for (int i = 0; i <= data->g_petNum; ++i)
            if (Node* c = petCard(i))
                if (Node* badge = c->getChildByTag(i + 99)) badge->setVisible(i == t);
        Audio::sharedAudio()->playEffect("Sound/queren.mp3");
        return;
    }
    // A pet may be at most one above the stored hero level: with 4 stored, level 5 can be
    // selected. A refused pet does not become selectedPet, so tapping it twice cannot deploy it.
    if (store().getInt(profile::HEROLV, 0) + 1 >= pet.level) {
        selectedPet = t;
        Audio::sharedAudio()->playEffect("Sound/landing.mp3");
        return;
    }
    showTip("不能装配比人物高级的宠物!");
}

// The checks run from the hero's level through the pet's own readiness to the price, and nothing
// is written until all have passed.
void CwpzLayer::shengjiCallBack(MenuItem*) {
    if (!ready) return;
    GameData* data = GameData::shareGameData();
    data->readPetJson(selectedPet);
    const PetRecord pet = petAt(selectedPet);
    // Stricter than the rule for deploying: with a stored hero level of 4, a level 4 pet may grow
    // and a level 5 pet must wait.
    if (store().getInt(profile::HEROLV, 0) < pet.level) {
        showTip("请先提升人物等级!");
        return;
    }
    if (!squadrules::petCanLevelUp(pet)) return;
    const int cost = squadrules::petLevelCost(pet);
    if (store().getInt(profile::MYDIAMOND, 0) < cost) {
        // The prompt is a child of this panel, and the method ends without charging.
        if (auto prompt = ZsbzLayer::create(ZsbzLayer::kNotEnoughDiamonds, true)) addChild(prompt.get(), 1000);
        return;
    }
    // The growth and the price are one commit, made at the tap; the bar only
    // shows it, so leaving the screen during the animation loses nothing.
    auto levelUp = store().transaction();
    // The grown record is put into the shared petdata first, because resetPetJson is given only
    // the index to write under.
    data->petdata = squadrules::petLevelledUp(pet, squadrules::drawLrand48);
    data->resetPetJson(selectedPet);
    store().setInt(profile::MYDIAMOND, store().getInt(profile::MYDIAMOND, 0) - cost);
    if (!levelUp.commit()) {
        // petdata already holds the grown pet, so it is read again to match what is stored.
        data->readPetJson(selectedPet);
        return;
    }
    // Set only after the commit, so a failed one leaves the button usable at once.
    ready = false;
    Audio::sharedAudio()->playEffect("Sound/buyvoice.mp3");
    Audio::sharedAudio()->playEffect("Sound/score_loop2.mp3");
    bars[3]->stopActionByTag(kBarMoveTag);
    // The points bar fills in one second and rests for half a second before the callback shows the
    // new level; the last step empties the bar for the next round.
    bars[3]->runAction(Sequence::create(ProgressTo::create(1, 100), Delay::create(0.5),
                                        CallFunc::create([this] { getshengjiCallFunc(); }),
                                        ProgressTo::create(0.01, 0)));
}

// Only display work is left here, as the level and the price were stored at the tap. The pet is
// read again by selectedPet, and ready opens the button for the next level.
void CwpzLayer::getshengjiCallFunc() {
    const Size win = Director::getInstance()->getWinSize();
    ready = true;
    GameData::shareGameData()->readPetJson(selectedPet);
    const PetRecord pet = petAt(selectedPet);
    showPet(pet, true);
    auto burst = screens::particles("particle_uplevel.plist");
    burst->setPosition(win.width / 2 - 200, win.height / 2 + 240);
    burst->setScale(1.9f);
    addChild(burst.get(), 100);
    Audio::sharedAudio()->playEffect("Sound/uplevel.mp3");
    showCost(pet);
    // The cards show stored data too, so the list is built again after a change.
    rebuildPetList();
    // Leaves the shared petdata on the selected pet, whatever was read while the list was built.
    GameData::shareGameData()->readPetJson(selectedPet);
}

void CwpzLayer::gaimingCallBack(MenuItem*) {
    auto dialog = CwpzLayer_gaiming::create();
    if (!dialog) return;
    // The dialog is told which pet it renames before it is shown.
    dialog->choicepet(selectedPet);
    addChild(dialog.get(), 999);
}

// Takes the new name from storage, so the rename must be saved before this is called. Only the
// name and the list are refreshed, since a rename changes neither the bars nor the price.
void CwpzLayer::gaiming_updata() {
    GameData::shareGameData()->readPetJson(selectedPet);
    const PetRecord pet = petAt(selectedPet);
    nameLabel->setString(pet.name);
    // The new name may be longer or shorter, so its scale has to be worked out again.
    fitName();
    rebuildPetList();
    GameData::shareGameData()->readPetJson(selectedPet);
}
