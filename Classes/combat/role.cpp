/*
 * Draws one fighter and plays its gestures, hits, guards and floating numbers. hurtRole stores the
 * value and the place, starts the effect and, by myType, raises a guard or schedules a number.
 * When the delay ends, addFont_e or addFont_p looks at the guard flag and setDefense_e or
 * setDefense_p then clears it, so a guard stops one hit. The flags live in the shared GameData, so
 * a guard raised through one role also counts for a hit scheduled on another. Numbers and the
 * knock-out text are added to the parent and are skipped without one.
 */
#include "combat/role.h"

#include <string>

#include "actions/Actions.h"
#include "board/Effect.h"
#include "core/Log.h"
#include "data/GameData.h"
#include "render/SpriteFrameCache.h"
#include "scene/LabelAtlas.h"
#include "scene/LabelTTF.h"
#include "scene/ParticleSystem.h"
#include "shell/Audio.h"

using namespace glen;

namespace {

// Tilt: rock to `angle`, swell, rock back, settle.
Ptr<Action> tilt(float angle) {
    // Ends at rotation 0 and scale 1 as absolute values, so a fighter that had another scale
    // before does not get it back.
    return Sequence::create(Ease::bounceInOut(RotateTo::create(0.1, angle)), ScaleBy::create(0.1, 1.2f),
                            Ease::bounceInOut(RotateTo::create(0.1, 0)), ScaleTo::create(0.1, 1.0f));
}

Ptr<Action> lunge(float dx, float angle) {
    return Sequence::create(MoveBy::create(0.05, {dx, 0}), tilt(angle), MoveBy::create(0.05, {-dx, 0}));
}

// Seconds before a number appears and how long it floats (g_fontTime is in tenths).
float numberDelay() { return GameData::shareGameData()->g_fontTime / 5.0f; }
// Half of the delay: a g_fontTime of 5 makes a number appear after 1 s and rise for 0.5 s.
float numberFloat() { return GameData::shareGameData()->g_fontTime / 10.0f; }

} // namespace

Ptr<role> role::create(const std::string& file, bool mirrored) { return makeRef<role>(file, mirrored); }

bool role::init(const std::string& file, bool mirrored) {
    if (!Sprite::init()) return false;
    setTexture(file);
    setFlipX(mirrored);
    return true;
}

// A positive distance goes right, so ATTACK_LUNGE_LEFT strikes 220 to the right and
// ATTACK_LUNGE_RIGHT mirrors it. Unknown types do nothing.
void role::attackRole(int type) {
    switch (type) {
    case ATTACK_TILT_LEFT: runAction(tilt(-30)); break;
    case ATTACK_TILT_RIGHT: runAction(tilt(30)); break;
    case ATTACK_LUNGE_LEFT: runAction(lunge(220, -30)); break;
    case ATTACK_LUNGE_RIGHT: runAction(lunge(-220, 30)); break;
    default: break;
    }
}

void role::hurtEffect(int effect, Vec2 from, Vec2 to) {
    auto e = Effect::create();
    // The effect goes on the parent, with both points in the parent's space. When it fails to
    // load, the rest of the hit still runs.
    if (e && e->init(effect)) e->addExplode(getParent(), from, to);
}

void role::hurtRole(int effect, int value, Vec2 from, Vec2 to, int myType) {
    // The callbacks below read these members when their delay ends, so another call before then
    // changes the number still waiting to appear.
    fontValue = value;
    fontPoint = to;
    hurtEffect(effect, from, to);

    switch (myType) {
    case MYTYPE_DRAIN: {
        removeChildByTag(kDrainMarkTag);
        SpriteFrameCache::instance().addSpriteFramesWithFile("effect7.plist");
        auto mark = Sprite::createWithSpriteFrameName("vampire_11.png");
        // The wait of 1.21 s is the length of the mark's own sequence (0.01 + 0.2 + 1.0), so the
        // heal number appears at the same moment either way.
        if (!mark) {
            // The heal still has to be shown without its picture.
            runAction(Sequence::create(Delay::create(1.21), CallFunc::create([this] { addFont_heal(); })));
            break;
        }
        mark->setPosition(90, 140);
        mark->setScale(0);
        addChild(mark, -999, kDrainMarkTag);
        mark->runAction(Sequence::create(ScaleTo::create(0.01, 1), FadeTo::create(0.2, 100),
                                         MoveBy::create(1.0, {0, -40}), CallFunc::create([this] { addFont_heal(); }),
                                         RemoveSelf::create()));
        break;
    }
    case MYTYPE_PET_GUARD: raiseGuard(kPetGuardTag, true); break;
    case MYTYPE_ENEMY_GUARD: raiseGuard(kEnemyGuardTag, false); break;
    case MYTYPE_PET_HEAL:
    case MYTYPE_ENEMY_HEAL:
        runAction(Sequence::create(Delay::create(numberDelay()), CallFunc::create([this] { addFont_heal(); })));
        break;
    case MYTYPE_ENEMY_DAMAGE:
        // The order matters: the flag is cleared only after addFont_e has tested it. The other way
        // round, a guard would never stop a hit.
        runAction(Sequence::create(Delay::create(numberDelay()), CallFunc::create([this] { addFont_e(); }),
                                   CallFunc::create([this] { setDefense_e(); })));
        break;
    // Every myType without a case of its own is handled as damage that the pet's guard can stop.
    default:
        runAction(Sequence::create(Delay::create(numberDelay()), CallFunc::create([this] { addFont_p(); }),
                                   CallFunc::create([this] { setDefense_p(); })));
        break;
    }
}

// Sets the flag before loading the picture, so the guard counts even when the frame is missing. An
// older bubble with the same tag is removed first, so bubbles do not pile up.
void role::raiseGuard(int tag, bool pet) {
    removeChildByTag(tag);
    auto* data = GameData::shareGameData();
    (pet ? data->g_petDefense : data->g_enemyDefense) = true;
    SpriteFrameCache::instance().addSpriteFramesWithFile("effect6.plist");
    auto bubble = Sprite::createWithSpriteFrameName("defense_00.png");
    if (!bubble) return; // the guard holds without its picture
    bubble->setPosition(90, 90);
    bubble->setScale(0);
    addChild(bubble, 0, tag);
    bubble->runAction(ScaleTo::create(0.5, 2));
}

// With the guard up only the block sound plays, without number or flash. Otherwise the flash goes
// to opponent(), so damage is scheduled on the fighter that strikes, not on the one that is hit.
void role::addFont_e() {
    if (GameData::shareGameData()->g_enemyDefense) {
        Audio::sharedAudio()->playEffect("Sound/behit_def.mp3");
        return;
    }
    addNumber("fonts.png");
    if (role* struck = opponent()) struck->flashHit();
}

void role::addFont_p() {
    if (GameData::shareGameData()->g_petDefense) {
        Audio::sharedAudio()->playEffect("Sound/behit_def.mp3");
        return;
    }
    addNumber("fonts.png");
    if (role* struck = opponent()) struck->flashHit();
}

// Takes the first other role among the parent's children, which is the right one as long as only
// two fighters share that parent.
role* role::opponent() const {
    Node* parent = getParent();
    if (!parent) return nullptr;
    for (const auto& child : parent->getChildren())
        if (auto* other = dynamic_cast<role*>(child.get()); other && other != this) return other;
    return nullptr;
}

void role::flash(float seconds) {
    if (!getTexture()) return;
    // The same picture drawn again with additive blending doubles every colour:
    // the fighter reads as lit up white while keeping its outline.
    auto glow = Sprite::createWithTexture(getTexture(), getTextureRect());
    if (!glow) return;
    // Without the same flip, the glow on a mirrored fighter would face the other way.
    glow->setFlipX(isFlipX());
    glow->setBlendMode(BlendMode::Additive);
    glow->setAnchorPoint({0, 0});
    removeChildByTag(kHitFlashTag);
    addChild(glow.get(), 100, kHitFlashTag);
    glow->runAction(Sequence::create(Delay::create(seconds), RemoveSelf::create()).get());
}

void role::flashHit() {
    flash(1.0f / 30.0f);
    // The jolt moves the picture around its position through the anchor point:
    // gestures and walks move the position itself with moves that must add up
    // exactly, so the position is never touched here.
    const Size size = getContentSize();
    // The jolt divides by the width, so a fighter without a size only flashes.
    if (size.width <= 0) return;
    // Saved only when no jolt is running: a second hit during a jolt would otherwise take the
    // shifted anchor as the resting one, and the picture would stay displaced.
    if (!shaking_) restAnchor_ = getAnchorPoint();
    shaking_ = true;
    const Vec2 rest = restAnchor_;
    auto nudge = [this, rest, size](float dx) {
        // Moving the anchor left pushes the picture right: at a width of 200, a dx of 8 lowers the
        // anchor by 0.04 and shifts the picture by 8.
        return CallFunc::create([this, rest, size, dx] { setAnchorPoint({rest.x - dx / size.width, rest.y}); });
    };
    // The old jolt is stopped before its last step, so the new one has to restore the anchor and
    // clear shaking_ itself.
    stopActionByTag(kShakeActionTag);
    auto shake = Sequence::create(nudge(8), Delay::create(0.03), nudge(-7), Delay::create(0.03), nudge(4),
                                  Delay::create(0.03), CallFunc::create([this, rest] {
                                      setAnchorPoint(rest);
                                      shaking_ = false;
                                  }));
    shake->setTag(kShakeActionTag);
    runAction(shake.get());
}

void role::knockOut() {
    flash(0.25f);
    Node* parent = getParent();
    if (!parent) return;
    auto label = LabelTTF::create("击倒!", "bb1519.ttf", 64);
    if (!label) return;
    label->setColor({255, 236, 120});
    label->enableOutline({120, 20, 0, 255}, 4);
    label->setPosition(getPosition().x, getPosition().y + 130);
    label->setScale(0.2f);
    // Added to the parent, so the fighter's own tilts and scaling do not affect it, and one layer
    // above the numbers. It removes itself after 1.1 s.
    parent->addChild(label.get(), kNumberZOrder + 1, kKnockOutTag);
    label->runAction(Sequence::create(Ease::bounceOut(ScaleTo::create(0.3, 1.2f)), Delay::create(0.5),
                                      FadeOut::create(0.3), RemoveSelf::create())
                         .get());
}

void role::addFont_heal() { addNumber("fonts_heal.png"); }

void role::addNumber(const char* charMap) {
    Node* parent = getParent();
    if (!parent) return;
    const std::string text = std::to_string(fontValue);
    auto label = LabelAtlas::create(text, charMap, 42, 60, '0');
    if (!label) return;
    // Each digit is 42 wide, so half the text is 21 per digit: "250" starts 63 to the left of the
    // point and is centred on it.
    label->setPosition(fontPoint.x - 21.0f * float(text.size()), fontPoint.y - 15);
    parent->addChild(label, kNumberZOrder, kNumberTag);
    const float t = numberFloat();
    // Rises for t, then fades for another t, so a number is visible for twice numberFloat().
    label->runAction(Sequence::create(MoveBy::create(t, {0, 20}), FadeOut::create(t), RemoveSelf::create()));
}

void role::setDefense_e() { GameData::shareGameData()->g_enemyDefense = false; }

void role::setDefense_p() { GameData::shareGameData()->g_petDefense = false; }

// Removes only the bubbles; the guard flags stay as they are until setDefense_e or setDefense_p
// clears them. Skill types 5 and 6 leave the bubbles up.
void role::overDefense(int skillType) {
    if (skillType == 5 || skillType == 6) return;
    removeChildByTag(kPetGuardTag);
    removeChildByTag(kEnemyGuardTag);
}

void role::setParticleSyste() {
    GameData::shareGameData()->readEnemyJson();
    // Replaces an earlier aura, so repeated calls leave one. The negative z-order below draws it
    // behind the fighter.
    removeChildByTag(kBossAuraTag);
    auto aura = ParticleSystem::create("particle_ghost.plist");
    aura->setPosition(70, 40);
    aura->setScaleX(0.9f);
    addChild(aura, -50, kBossAuraTag);
}
