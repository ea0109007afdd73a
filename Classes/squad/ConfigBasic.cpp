/*
 * Gives squad panels their stored pet and item records, the last touch point and a scrolling pet
 * list. buildPetList sizes the list from the stored pet number and calls refreshPetCards; later
 * scrolling reaches the same method through scrollViewDidScroll. It compares the visible band with
 * cards_, the map from pet number to live card, drops what is too far away and builds what is
 * lacking. Each new card is filled by setPetList and then handed to petCardBuilt, where a panel
 * can add to it.
 */
#include "squad/ConfigBasic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "data/RecordCodec.h"
#include "data/RecordFiles.h"
#include "director/Director.h"
#include "scene/LabelAtlas.h"
#include "scene/LabelTTF.h"
#include "scene/NineSliceSprite.h"
#include "scene/Sprite.h"
#include "storage/KeyValueStore.h"
#include "widgets/Toast.h"

using namespace glen;

// initUI is called from here and not from a constructor, so the derived panel's version runs on a
// fully built object.
bool ConfigBasic::init() {
    if (!Layer::init()) return false;
    initUI();
    return true;
}

void ConfigBasic::onEnter() {
    Layer::onEnter();
    // Priority 1 and not swallowing: menus and lists still get their touches.
    setTouchEnabled(true, 1, false);
}

void ConfigBasic::onExit() {
    setTouchEnabled(false);
    Layer::onExit();
}

bool ConfigBasic::touchBegan(const Touch& touch) {
    touchPoint_ = touch.location;
    return true;
}

bool ConfigBasic::setFirstJson() { return RecordFiles::copyPetAndItemFilesIfDue(); }

// The result starts as a copy of the hub's petdata and is then decoded over, which is where the
// fallback for a missing record comes from. The hub's own record is not changed.
PetRecord ConfigBasic::petAt(int n) {
    PetRecord pet = GameData::shareGameData()->petdata;
    RecordCodec::decode(
        RecordFiles::readValue(RecordFiles::writablePath(RecordFiles::kPetFile), RecordFiles::petKey(n)), pet);
    return pet;
}

ItemRecord ConfigBasic::itemAt(int n) {
    ItemRecord item = GameData::shareGameData()->itemdata;
    RecordCodec::decode(
        RecordFiles::readValue(RecordFiles::writablePath(RecordFiles::kItemFile), RecordFiles::itemKey(n)), item);
    return item;
}

void ConfigBasic::setPetList(Size size, Node* card, int n) {
    if (!card) return;
    const PetRecord pet = petAt(n);
    const float cx = size.width / 2, cy = size.height / 2;
    // Puts a node on the card and passes over a null one, so a picture that can't be loaded leaves
    // a gap while the rest of the card is still drawn.
    auto place = [card](Ptr<Node> node, float x, float y, int z = 0) {
        if (!node) return static_cast<Node*>(nullptr);
        node->setPosition(x, y);
        card->addChild(node.get(), z);
        return node.get();
    };
    char file[64];
    std::snprintf(file, sizeof file, "config/jndi_%d.png", pet.type);
    place(Sprite::create(file), cx - 205, cy);
    std::snprintf(file, sizeof file, "config/bingk_%d.png", pet.type);
    place(Sprite::create(file), cx - 205, cy, 1);
    std::snprintf(file, sizeof file, "pet%d.png", pet.picture);
    if (auto picture = Sprite::create(file)) {
        picture->setFlipX(true);
        picture->setScale(0.8f);
        place(picture, cx - 205, cy - 5, 2);
    }
    if (auto badge = Sprite::create("config/jia.png")) {
        // Every card gets a badge, hidden unless its pet is the deployed one, so it can be found
        // by tag and switched later: pet 3's has tag 102.
        badge->setTag(n + 99);
        badge->setVisible(n == KeyValueStore::shared().getInt(profile::PETTYPE, 0));
        place(badge, 40, 20, 999);
    }
    auto name = LabelTTF::create(pet.name, "Thonburi", 22);
    name->setColor(Color3B::black());
    name->setAnchorPoint({0, 0.5f});
    place(name, cx - 130, cy + 50, 3);
    place(Sprite::create("config/dengjilv.png"), cx - 90, cy + 25, 3);
    if (auto level = LabelAtlas::create(std::to_string(pet.level), "config/fonts_LV.png", 19, 19, '0')) {
        level->setAnchorPoint({0, 0.5f});
        place(level, cx - 45, cy + 25, 3);
    }
    const std::pair<const char*, int> stats[] = {{"HP:%d", pet.hp}, {"AD:%d", pet.ap}, {"AP:%d", pet.mp}};
    // The file buffer is reused for the text. The lines stand at cy, cy - 25 and cy - 50; AD
    // prints pet.ap and AP prints pet.mp.
    for (int i = 0; i < 3; ++i) {
        std::snprintf(file, sizeof file, stats[i].first, stats[i].second);
        auto label = LabelTTF::create(file, "Thonburi", 20);
        label->setColor(Color3B::black());
        label->setAnchorPoint({0, 0.5f});
        place(label, cx - 130, cy - 25.f * i, 3);
    }
    const int skills[] = {pet.skills1, pet.skills2, pet.skills3};
    for (int i = 0; i < 3; ++i) {
        std::snprintf(file, sizeof file, "config/petji%d.png", skills[i]);
        if (auto icon = Sprite::create(file)) {
            icon->setScale(0.8f);
            place(icon, cx + 50 + 90.f * i, cy - 20, 3);
        }
    }
}

void ConfigBasic::addRowCard(Node* row, Size size) {
    if (auto bar = Sprite::create("config/jspz_jn_bar.png")) {
        bar->setAnchorPoint({0, 0});
        row->addChild(bar.get(), -1);
    }
    if (auto backing = Sprite::create("config/jspz_jn_row.png")) {
        backing->setPosition(size.width / 2, size.height / 2);
        const Size art = backing->getContentSize();
        // An empty picture would make the scales below divide by zero.
        if (art.width > 0 && art.height > 0) {
            backing->setScaleX(size.width / art.width);
            backing->setScaleY(size.height / art.height);
        }
        row->addChild(backing.get(), -2);
    }
}

Ptr<ScrollView> ConfigBasic::makeList(Size viewSize, Size containerSize) {
    auto container = Node::create();
    container->setContentSize(containerSize);
    auto view = ScrollView::create(viewSize, container.get());
    view->setDirection(ScrollView::Direction::Vertical);
    view->setDelegate(this);
    // The bar picture is 12 x 67; its ends stay whole as it stretches.
    if (auto bar = NineSliceSprite::create("config/jspz_jn_tiao.png", Rect{6, 6, 1, 55}))
        view->setScrollBar(bar.get(), kScrollBarWidth);
    // Content is laid out upwards from the container's bottom, so the lowest offset shows its top:
    // a container 800 high in a view of 500 starts at -300.
    view->setContentOffset({0, view->minContainerOffset().y});
    return view;
}

// The record files are repaired first, because the cards built at the end read them. The container
// is 160 a pet plus 20: three pets give 500, exactly the top edge of card 2. Any scroll callback
// makeList sets off is ignored, as petList_ does not yet point to the new view.
ScrollView* ConfigBasic::buildPetList(Size viewSize, Vec2 position, int tag) {
    setFirstJson();
    petCount_ = KeyValueStore::shared().getInt(profile::PETNUM, 0) + 1;
    rowSize_ = {viewSize.width, kCardHeight};
    petList_ = makeList(viewSize, {kListWidth, kCardHeight * petCount_ + 20});
    petList_->setPosition(position);
    petList_->setTag(tag);
    addChild(petList_.get(), 10);
    refreshPetCards();
    return petList_.get();
}

void ConfigBasic::rebuildPetList() {
    if (!petList_) return;
    const Vec2 offset = petList_->getContentOffset();
    // The height of the content's top edge above the view's bottom. With three pets (500 high) at
    // offset -100 it is 400; a fourth pet makes the container 660, and the new offset becomes 400
    // - 660 = -260.
    const float fromTop = petList_->getContainerSize().height + offset.y;
    for (auto& [n, card] : cards_) card->removeFromParent();
    // With the map emptied, the refresh at the end builds each card anew from the stored records.
    // petCount_ and the container size are updated before the offset, which is worked out from the
    // new height.
    cards_.clear();
    petCount_ = KeyValueStore::shared().getInt(profile::PETNUM, 0) + 1;
    petList_->setContainerSize({kListWidth, kCardHeight * petCount_ + 20});
    // The same distance from the top, so the cards the player looked at stay put.
    petList_->setContentOffset({offset.x, fromTop - petList_->getContainerSize().height});
    refreshPetCards();
}

Node* ConfigBasic::petCard(int n) const {
    auto it = cards_.find(n);
    return it == cards_.end() ? nullptr : it->second.get();
}

void ConfigBasic::scrollViewDidScroll(ScrollView* view) {
    // A panel can have other lists from makeList with itself as delegate; their scrolling must not
    // touch the pet cards.
    if (view && view == petList_.get()) refreshPetCards();
}

void ConfigBasic::refreshPetCards() {
    if (!petList_) return;
    Node* container = petList_->getContainer();
    // The container's band in view: from -offset.y up by the view height.
    const float bottom = -petList_->getContentOffset().y;
    const float top = bottom + petList_->getViewSize().height;
    // Card i spans 20 + 160 i .. 180 + 160 i.
    int first = static_cast<int>(std::floor((bottom - 180) / kCardHeight)) + 1 - kCardMargin;
    int last = static_cast<int>(std::floor((top - 20) / kCardHeight)) + kCardMargin;
    // With ten pets, a view 500 high and offset -300, the band is 300 to 800. Cards 1 to 4 touch
    // it, the margin widens that to -1 to 6, and the clamp leaves 0 to 6.
    first = std::max(first, 0);
    last = std::min(last, petCount_ - 1);
    for (auto it = cards_.begin(); it != cards_.end();) {
        if (it->first < first || it->first > last) {
            it->second->removeFromParent();
            // erase returns the next entry, so the loop advances by itself in this branch.
            it = cards_.erase(it);
        } else {
            ++it;
        }
    }
    for (int n = first; n <= last; ++n) {
        // A card already built is left as it is, so a changed pet record shows only after
        // rebuildPetList or once the card has been dropped and built again.
        if (cards_.count(n)) continue;
        auto card = Node::create();
        card->setContentSize(rowSize_);
        // Anchored at its top-left to match cardTopLeft: card 0 has its top at 180 and reaches
        // down to 20.
        card->setAnchorPoint({0, 1});
        card->setPosition(cardTopLeft(n));
        card->setTag(n);
        addRowCard(card.get(), rowSize_);
        setPetList(rowSize_, card.get(), n);
        container->addChild(card.get(), 0);
        cards_[n] = card;
        // Called last, when the card is filled, in the container and in cards_, so the hook can
        // also reach it through petCard.
        petCardBuilt(n, card.get());
    }
}

void ConfigBasic::showTip(const std::string& text) { showToast(this, text); }
