#include "store/Gzi.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "data/ProfileBounds.h"
#include "data/ProfileKeys.h"
#include "scene/LabelAtlas.h"
#include "scene/LabelTTF.h"
#include "storage/KeyValueStore.h"

using namespace glen;

namespace {
struct Look {
    const char* picture; // none for pet cells
    const char* caption;
};
const Look kLooks[8] = {
    {"jiangli/zaichouyici.png", nullptr}, {nullptr, nullptr}, {"jiangli/zuans1.png", "x1K"}, {nullptr, nullptr},
    {"jiangli/zuodou.png", "x1"},         {nullptr, nullptr}, {"jiangli/zuans2.png", "x5K"}, {nullptr, nullptr},
};
// The amount sits in the picture's upper right corner, inside it and clear of
// the prize's name along the bottom.
constexpr float kCaptionWidth = 90, kCaptionInset = 2, kCaptionFromTop = 14;
} // namespace

Gzi::Gzi(Sprite* parent, Zp_BoxData* box, int knownGrade, int knownTier) {
    auto& profileStore = KeyValueStore::shared();
    // The wheel's pets are numbers 0-7 and its tiers 1-3, whatever the
    // profile holds: the prize is an enemy record that exists.
    const char* petKeys[4] = {profile::PET1, profile::PET2, profile::PET3, profile::PET4};
    for (int i = 0; i < 4; ++i) petNumbers[i] = ProfileBounds::bounded(petKeys[i], profileStore.getInt(petKeys[i], 0));
    if (!parent || !box) return;
    index = std::clamp(box->index, 0, 7);
    const bool onCard = parent->getTag() == kPrizeCardTag;
    const bool pet = isPetCell(index);

    // Frame; a pet on the prize card takes its grade's colour.
    std::string framePicture = box->highlighted ? "fangkuai1.png" : "fangkuai0.png";
    if (onCard && pet) {
        if (knownGrade >= 1 && knownGrade <= 3) {
            grade = knownGrade;
        } else {
            const long r = lrand48() % 100;
            grade = r < 80 ? 1 : r < 95 ? 2 : 3;
        }
        framePicture = "fangkuai" + std::to_string(grade + 1) + ".png";
    }
    auto f = Sprite::create(framePicture);
    if (!f) return;
    frame = f.get();
    f->setPosition(box->position);
    const float fw = float(int(f->getContentSize().width)), fh = float(int(f->getContentSize().height));

    // The tier on the prize card.
    int picture = pet ? petNumbers[petSlot(index)] : 0;
    if (onCard) {
        if (knownGrade == 0) (void)lrand48(); // the draw that goes with a fresh card
        tier = knownTier >= 1 && knownTier <= 3
                   ? knownTier
                   : ProfileBounds::bounded(profile::HEROLV, profileStore.getInt(profile::HEROLV, 0)) + 1;
        if (pet) {
            if (auto badge = Sprite::create("config/dengjilv.png")) {
                badge->setPosition(fw / 2 - 10, 20);
                f->addChild(badge.get(), 5);
            }
            auto level = LabelAtlas::create(std::to_string(tier), "config/fonts_LV.png", 19, 19, '0');
            level->setAnchorPoint({0, 0.5f});
            level->setPosition(fw - 35, 20);
            f->addChild(level.get(), 5);
            picture += 9 * (tier - 1);
        }
    }

    // Content picture and caption.
    const Look& look = kLooks[index];
    auto content = pet ? Sprite::create("pet" + std::to_string(picture) + ".png") : Sprite::create(look.picture);
    if (content) {
        content->setPosition(fw / 2, fh / 2);
        if (pet) content->setScale(0.8f);
        f->addChild(content.get(), 4);
        if (look.caption) {
            auto caption = LabelTTF::create(look.caption, "bb1519.ttf", 26, {kCaptionWidth, 0}, TextAlignment::Right);
            caption->setColor({255, 255, 255});
            caption->enableOutline({255, 86, 69, 255}, 2);
            const Size picture = content->getContentSize();
            caption->setPosition(picture.width - kCaptionInset - kCaptionWidth / 2, picture.height - kCaptionFromTop);
            content->addChild(caption.get(), 3);
        }
    }

    // Into the parent, tagged with the cell number.
    f->setTag(index);
    parent->addChild(f.get(), 3);
}

// Gives -1 for a cell without a pet. Pet 5 at tier 2 and grade 3 gives 5 + 36 + 27 = 68.
int Gzi::prizeEnemy() const {
    if (!isPetCell(index)) return -1;
    return petNumbers[petSlot(index)] + 36 * (tier - 1) + 9 * grade;
}
