/*
 * Turns a kind number into short-lived sprites that play an animation and then remove themselves
 * from the parent. init(kind) has to come first: it copies the kind's row of the table and loads
 * its sheet, and addExplode shows nothing without a valid kind. Kind 0 goes on to
 * addCaptureEnding, which reads the roll and the rate from the shared game data and shows the
 * matching ending.
 */
#include "board/Effect.h"

#include <cmath>
#include <cstdio>

#include "actions/Actions.h"
#include "core/Log.h"
#include "data/GameData.h"
#include "render/SpriteFrameCache.h"
#include "scene/Sprite.h"
#include "shell/Audio.h"

using namespace glen;

namespace {

struct KindInfo {
    const char* sheet;
    const char* firstFrame;
    const char* prefix;
    // Counts the numbered frames from 01 up; the 00 picture in firstFrame is not among them.
    int frames;
    float delay;
};

// Indexed by kind. Raising kKindCount without adding a row would leave null names, which init
// would then copy into strings.
constexpr KindInfo kKinds[Effect::kKindCount] = {
    {"effect0.plist", "catch_00.png", "catch_", 10, 0.1f},
    {"effect1.plist", "1000.png", "10", 5, 0.1f},
    {"effect2.plist", "2000.png", "20", 4, 0.1f},
    {"effect3.plist", "light_00.png", "light_", 7, 0.1f},
    {"effect4.plist", "water_00000.png", "water_000", 23, 0.03f},
    {"effect5.plist", "heal_00.png", "heal_", 19, 0.08f},
    {"effect6.plist", "defense_00.png", "defense_", 10, 0.1f},
    {"effect7.plist", "vampire_00.png", "vampire_", 11, 0.1f},
    {"effect8.plist", "dargonball_00.png", "dargonball_", 8, 0.1f},
};

// The stone colours as the art gives them, 0..255.
constexpr Color4B kStoneColors[] = {
    {255, 0, 255, 255}, {225, 0, 0, 255}, {225, 255, 0, 255}, {0, 0, 255, 255}, {0, 66, 0, 255},
};

} // namespace

Ptr<Effect> Effect::create() { return makeRef<Effect>(); }

bool Effect::init() { return Node::init(); }

// The kind is stored even when it is out of range, so addExplode tests the range again before
// using the names.
bool Effect::init(int kind) {
    if (!init()) return false;
    effectKind = kind;
    if (kind < 0 || kind >= kKindCount) return true;
    const KindInfo& k = kKinds[kind];
    firstFrame = k.firstFrame;
    framePrefix = k.prefix;
    frameCount = k.frames;
    frameDelay = k.delay;
    SpriteFrameCache::instance().addSpriteFramesWithFile(k.sheet);
    return true;
}

// atan covers only the right half turn, so targets to the left start from 270 degrees instead of
// 90: an offset of (10, 10) gives 90 - 45 = 45, and (-10, 10) gives 270 + 45 = 315. A nearly
// vertical line is answered first, to keep a tiny deltaX out of the division.
float Effect::CalDirection(float x1, float y1, float x2, float y2) {
    const float deltaX = x2 - x1;
    const float deltaY = y2 - y1;
    if (std::fabs(deltaX) < 0.00001f) return deltaY >= 0 ? 0.0f : 180.0f;
    const float pi = 3.14159265358979f;
    const float base = deltaX >= 0 ? pi / 2 : 3 * pi / 2;
    return (base - std::atan(deltaY / deltaX)) * 180.0f / pi;
}

Ptr<Animation> Effect::animationWithSingleFrames(const std::string& prefix, int count, float delay) {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%02d", i);
        names.push_back(prefix + digits + ".png");
    }
    return Animation::createWithFrameNames(names, delay);
}

void Effect::YesCatchEfect() { Audio::sharedAudio()->playEffect("Sound/Great.mp3"); }

void Effect::NoCatchEfect() { Audio::sharedAudio()->playEffect("Sound/catch_out.mp3"); }

Color4F Effect::setMyParticleColor(int type) {
    if (type < 0 || type >= int(std::size(kStoneColors))) return {1, 1, 1, 1};
    const Color4B c = kStoneColors[type];
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

void Effect::addExplode(Node* parent, Vec2 from, Vec2 to) {
    if (!parent || effectKind < 0 || effectKind >= kKindCount) return;
    auto sprite = Sprite::createWithSpriteFrameName(firstFrame);
    if (!sprite) {
        log("Effect: kind %d has no frame %s", effectKind, firstFrame.c_str());
        return;
    }
    // Called only while addExplode is still running, so the captured this is not kept by the
    // actions.
    auto play = [this] { return Animate::create(animationWithSingleFrames(framePrefix, frameCount, frameDelay)); };

    switch (effectKind) {
    case 0:
    case 1:
    case 5:
        sprite->setPosition(to);
        if (effectKind == 5) sprite->setScale(2);
        parent->addChild(sprite);
        sprite->runAction(Sequence::create(play(), RemoveSelf::create()));
        if (effectKind == 0) addCaptureEnding(parent, to);
        return;
    default: break;
    }

    sprite->setPosition(from);
    if (effectKind == 4) sprite->setScale(1.5f);
    if (effectKind == 8) sprite->setFlipX(true);
    sprite->setRotation(CalDirection(from.x, from.y, to.x, to.y));
    parent->addChild(sprite);
    // Grows from nothing to double size in the same half second as the move below, so it arrives
    // at full size.
    if (effectKind == 6) {
        sprite->setScale(0);
        sprite->runAction(ScaleTo::create(0.5, 2));
    }
    // Kinds 7 and 8 play where they start, only turned toward the target; the others hold their
    // first frame while moving and animate on arrival.
    if (effectKind == 7 || effectKind == 8) {
        sprite->runAction(Sequence::create(play(), RemoveSelf::create()));
    } else {
        sprite->runAction(Sequence::create(MoveTo::create(0.5, to), play(), RemoveSelf::create()));
    }
}

void Effect::addCaptureEnding(Node* parent, Vec2 to) {
    // The ball that settles and wobbles while the roll is being "decided".
    if (auto ball = Sprite::createWithSpriteFrameName("catch_11.png")) {
        ball->setPosition(to);
        ball->setOpacity(0); // hidden until the throw lands
        parent->addChild(ball);
        // The steps add up to 2.6 s, the moment the ending below has finished fading in, so the
        // ball gives way to it without a gap.
        ball->runAction(Sequence::create(Delay::create(0.6), FadeIn::create(0.1), Delay::create(0.4),
                                         JumpBy::create(0.5, {0, 0}, 20, 8), Delay::create(1.0), RemoveSelf::create()));
    }

    const GameData* data = GameData::shareGameData();
    // The outcome is only read here, not drawn; a roll equal to the rate counts as an escape.
    const bool caught = data->g_catchRoll < data->g_catchRate;
    auto& frames = SpriteFrameCache::instance();
    Ptr<Sprite> ending;
    Ptr<Animation> animation;
    // A plain pointer to a static function, so the delayed call does not need this Effect to be
    // alive.
    void (*sound)() = nullptr;
    if (caught) {
        frames.addSpriteFramesWithFile("catchdone.plist");
        ending = Sprite::createWithSpriteFrameName("catchdone_01.png");
        if (ending) ending->setPosition(to.x - 10, to.y + 60);
        animation = animationWithSingleFrames("catchdone_", 5, 0.1f);
        sound = &Effect::YesCatchEfect;
    } else {
        frames.addSpriteFramesWithFile("catchover.plist");
        ending = Sprite::createWithSpriteFrameName("catchover_00.png");
        if (ending) ending->setPosition(to);
        animation = animationWithSingleFrames("catchover_", 8, 0.1f);
        sound = &Effect::NoCatchEfect;
    }
    if (!ending) {
        // Without the picture the player must still hear how the capture went.
        log("Effect: capture ending picture missing");
        parent->runAction(Sequence::create(Delay::create(2.5), CallFunc::create(sound)));
        return;
    }
    ending->setOpacity(0);
    parent->addChild(ending);
    // The sound waits for 2.5 s plus the 0.1 s fade and starts together with the animation.
    ending->runAction(Sequence::create(Delay::create(2.5), FadeIn::create(0.1), CallFunc::create(sound),
                                       Animate::create(animation), RemoveSelf::create()));
}
