/*
 * Checks what a fighter shows when something happens to it: numbers, guard bubbles, drain marks,
 * the boss aura, attack gestures, hit flashes and the knock-out caption. The fixture puts a
 * mirrored pet and an enemy under one battle node; a test then calls a fighter, advances time and
 * inspects the node tree. Numbers and the caption become children of the battle node, while
 * bubbles, marks, auras and flashes hang on the fighter itself. The guard flags sit in the shared
 * GameData, so a hit started by one fighter can meet a guard raised by the other.
 */
#include "support/FighterFixture.h"

#include <cstdio>

#include "combat/role.h"
#include "data/GameData.h"
#include "scene/LabelAtlas.h"
#include "scene/LabelTTF.h"
#include "scene/ParticleSystem.h"

using namespace glen;

namespace {

// Returns count + 1 names: the first as given, then the prefix with two-digit numbers from 01 to
// count. "1000.png", "10" and 5 give 1000.png, then 1001.png to 1005.png. A name longer than 63
// characters would be cut to fit the buffer.
std::vector<std::string> sheetFrames(const std::string& first, const std::string& prefix, int count) {
    std::vector<std::string> names{first};
    for (int i = 1; i <= count; ++i) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s%02d.png", prefix.c_str(), i);
        names.push_back(buf);
    }
    return names;
}

class RoleTest : public FighterFixture {
protected:
    // The base set-up comes first because scene() is needed below, and the pictures are written
    // before role::create asks for pet1.png.
    void SetUp() override {
        FighterFixture::SetUp();
        writePicture("pet1.png", 120, 120, {250, 120, 0, 255});
        writePicture("fonts.png", 420, 60, {255, 0, 0, 255});
        writePicture("fonts_heal.png", 420, 60, {0, 255, 0, 255});
        writeSheet("effect1.plist", sheetFrames("1000.png", "10", 5));
        writeSheet("effect5.plist", sheetFrames("heal_00.png", "heal_", 19));
        writeSheet("effect6.plist", sheetFrames("defense_00.png", "defense_", 10));
        writeSheet("effect7.plist", sheetFrames("vampire_00.png", "vampire_", 11));
        writeSheet("effect8.plist", sheetFrames("dargonball_00.png", "dargonball_", 8));
        battle = Node::create();
        scene()->addChild(battle);
        pet = role::create("pet1.png", true);
        pet->setPosition(petAt);
        enemy = role::create("pet1.png");
        enemy->setPosition(enemyAt);
        battle->addChild(pet, -10);
        battle->addChild(enemy, -10);
    }
    // Finds the numbers by type among the direct children of the battle node, so one attached to a
    // fighter would not be counted. The pointers own nothing: call this again after advancing
    // time, since a number removes itself.
    std::vector<LabelAtlas*> numbers() {
        std::vector<LabelAtlas*> found;
        for (const auto& c : battle->getChildren())
            if (auto* l = dynamic_cast<LabelAtlas*>(c.get())) found.push_back(l);
        return found;
    }
    const Vec2 petAt{120, 915}, enemyAt{520, 915};
    Ptr<Node> battle;
    Ptr<role> pet, enemy;
    GameData* data = GameData::shareGameData();
};

TEST_F(RoleTest, CreatedFromAPictureOptionallyMirrored) {
    EXPECT_TRUE(pet->isFlipX());
    EXPECT_FALSE(enemy->isFlipX());
    EXPECT_EQ(pet->getContentSize(), Size(120, 120));
    EXPECT_EQ(pet->fontValue, 0);
}

// The value and target point are stored at once, but the label appears between 0.55 and 0.65 s
// after the call and is gone by 1.3 s.
TEST_F(RoleTest, DamageNumberAppearsAfterTheHitCentredOnItsDigits) {
    pet->hurtRole(1, 1234, petAt, enemyAt, MYTYPE_ENEMY_DAMAGE);
    EXPECT_EQ(pet->fontValue, 1234);
    EXPECT_EQ(pet->fontPoint, enemyAt);
    seconds(0.55);
    EXPECT_TRUE(numbers().empty());
    seconds(0.1);
    auto shown = numbers();
    ASSERT_EQ(shown.size(), 1u);
    LabelAtlas* n = shown[0];
    EXPECT_EQ(n->getString(), "1234");
    EXPECT_EQ(n->textureName(), "fonts.png");
    EXPECT_EQ(n->getZOrder(), role::kNumberZOrder);
    EXPECT_EQ(n->getTag(), role::kNumberTag);
    // Left edge 84 units left of the target, 15 below, drifting up 20.
    EXPECT_FLOAT_EQ(n->boundingBox().minX(), enemyAt.x - 84);
    // The climb runs from y 900 to 920 around a target at 915, so a tolerance of 20 accepts the
    // label at whatever point of it this frame falls.
    EXPECT_NEAR(n->getPositionY(), enemyAt.y - 15, 20);
    seconds(0.3);
    EXPECT_FLOAT_EQ(n->getPositionY(), enemyAt.y + 5);
    seconds(0.35);
    EXPECT_TRUE(numbers().empty());
}

// The bubble and the flag end at different times: overDefense(1) removes the bubble immediately,
// while g_enemyDefense stays set until the blocked number would have appeared.
TEST_F(RoleTest, RaisedGuardBlocksTheNextNumberAndFallsAfterIt) {
    writeSound("Sound/behit_def.mp3");
    enemy->hurtRole(6, 80, enemyAt, enemyAt, MYTYPE_ENEMY_GUARD);
    EXPECT_TRUE(data->g_enemyDefense);
    Node* bubble = enemy->getChildByTag(role::kEnemyGuardTag);
    ASSERT_TRUE(bubble);
    EXPECT_EQ(bubble->getPosition(), Vec2(90, 90));
    seconds(0.5);
    EXPECT_FLOAT_EQ(bubble->getScale(), 2);
    enemy->overDefense(6); // a guard does not break a guard
    EXPECT_TRUE(enemy->getChildByTag(role::kEnemyGuardTag));

    pet->hurtRole(1, 50, petAt, enemyAt, MYTYPE_ENEMY_DAMAGE);
    enemy->overDefense(1);
    EXPECT_FALSE(enemy->getChildByTag(role::kEnemyGuardTag));
    seconds(0.55);
    EXPECT_TRUE(data->g_enemyDefense);
    // Silence here and one sound 0.1 s later tie the block sound to the moment the flag drops, not
    // to the call that started the hit.
    EXPECT_EQ(soundsPlaying(), 0);
    seconds(0.1);
    EXPECT_FALSE(data->g_enemyDefense);
    EXPECT_EQ(soundsPlaying(), 1);
    EXPECT_TRUE(numbers().empty());

    // The guard is spent: the next hit shows its number.
    pet->hurtRole(1, 51, petAt, enemyAt, MYTYPE_ENEMY_DAMAGE);
    seconds(0.65);
    ASSERT_EQ(numbers().size(), 1u);
    EXPECT_EQ(numbers()[0]->getString(), "51");
}

TEST_F(RoleTest, HealNumberShowsThroughARaisedGuard) {
    pet->hurtRole(6, 10, petAt, petAt, MYTYPE_PET_GUARD);
    EXPECT_TRUE(data->g_petDefense);
    EXPECT_TRUE(pet->getChildByTag(role::kPetGuardTag));
    pet->hurtRole(5, 77, petAt, {petAt.x, petAt.y + 50}, MYTYPE_PET_HEAL);
    seconds(0.65);
    auto shown = numbers();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->textureName(), "fonts_heal.png");
    EXPECT_EQ(shown[0]->getString(), "77");
    EXPECT_TRUE(data->g_petDefense); // a heal leaves the guard up
    pet->overDefense(5);
    EXPECT_TRUE(pet->getChildByTag(role::kPetGuardTag));
}

// The first drain's number would be due 1.21 s after it, which is 0.71 s after the second. Finding
// none at 1.15 s, and then just "41", shows that the second drain took over the number as well as
// the mark.
TEST_F(RoleTest, SecondDrainReplacesTheMark) {
    const Vec2 at{petAt.x, petAt.y + 50};
    pet->hurtRole(7, 40, at, at, MYTYPE_DRAIN);
    seconds(0.5);
    pet->hurtRole(7, 41, at, at, MYTYPE_DRAIN);
    int marks = 0;
    for (const auto& c : pet->getChildren()) marks += c->getTag() == role::kDrainMarkTag;
    EXPECT_EQ(marks, 1);
    Node* mark = pet->getChildByTag(role::kDrainMarkTag);
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->getZOrder(), -999);
    EXPECT_EQ(mark->getPosition(), Vec2(90, 140));
    seconds(1.15);
    EXPECT_TRUE(numbers().empty());
    // At 1.15 s the mark has been sinking for 1.15 - 0.21 = 0.94 s at 40 units a second, so it
    // stands near 140 - 37.6 = 102.4.
    EXPECT_NEAR(mark->getPositionY(), 140 - 40 * 0.94, 0.5); // sinking since 0.21 s
    seconds(0.1);                                            // 0.01 + 0.2 + 1 s after the second drain: its heal number
    auto shown = numbers();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->getString(), "41");
    EXPECT_EQ(shown[0]->textureName(), "fonts_heal.png");
    EXPECT_FALSE(pet->getChildByTag(role::kDrainMarkTag));
}

TEST_F(RoleTest, BossAuraIsAddedOnce) {
    // A boss marked twice (a new endless enemy) keeps one aura.
    enemy->setParticleSyste();
    enemy->setParticleSyste();
    int auras = 0;
    // Counted by hand because getChildByTag hands back a single node and would hide a duplicate.
    for (const auto& c : enemy->getChildren()) auras += c->getTag() == role::kBossAuraTag;
    EXPECT_EQ(auras, 1);
    auto* aura = dynamic_cast<ParticleSystem*>(enemy->getChildByTag(role::kBossAuraTag));
    ASSERT_TRUE(aura);
    EXPECT_EQ(aura->getPosition(), Vec2(70, 40));
    EXPECT_FLOAT_EQ(aura->getScaleX(), 0.9f);
    EXPECT_EQ(aura->getZOrder(), -50);
}

// Samples each gesture at the end of its steps: the lunge if there is one, the tilt, the growth to
// 1.2, then the return. Position, rotation and scale must all be restored, or the next gesture
// would start from a shifted pose.
TEST_F(RoleTest, GesturesTiltOrLungeAndComeBack) {
    struct Case {
        int type;
        float angle;   // at the end of the first rotate
        float dx;      // lunge offset
        double length; // gesture duration
    };
    for (const Case c : {Case{0, -30, 0, 0.4}, Case{1, 30, 0, 0.4}, Case{2, -30, 220, 0.5}, Case{3, 30, -220, 0.5}}) {
        SCOPED_TRACE(c.type);
        // Even types run on the pet and odd ones on the enemy, so the lunges go towards the
        // opponent: 120 + 220 = 340 and 520 - 220 = 300.
        role* r = c.type % 2 ? enemy.get() : pet.get();
        const Vec2 home = r->getPosition();
        r->attackRole(c.type);
        const double lead = c.dx != 0 ? 0.05 : 0;
        seconds(lead);
        EXPECT_FLOAT_EQ(r->getPositionX(), home.x + c.dx);
        seconds(0.1);
        EXPECT_NEAR(r->getRotation(), c.angle, 1e-3);
        seconds(0.1);
        EXPECT_NEAR(r->getScale(), 1.2f, 1e-4);
        // The rest of the gesture after the samples above: 0.4 - 0.2 = 0.2 s for a tilt, 0.5 -
        // 0.05 - 0.2 = 0.25 s for a lunge.
        seconds(c.length - lead - 0.2);
        EXPECT_EQ(r->getPosition(), home);
        EXPECT_NEAR(r->getRotation(), 0, 1e-3);
        EXPECT_FLOAT_EQ(r->getScale(), 1.0f);
        EXPECT_EQ(r->numberOfRunningActions(), 0u);
    }
    // A type outside 0 to 3 starts no action.
    pet->attackRole(4);
    EXPECT_EQ(pet->numberOfRunningActions(), 0u);
}

TEST_F(RoleTest, ShownDamageFlashesAndJoltsTheStruckFighterWhereItStands) {
    const Vec2 anchor = enemy->getAnchorPoint();
    // The enemy is mid-lunge when the pet's number lands on it: the jolt must
    // not disturb the moves that bring it back.
    enemy->attackRole(ATTACK_LUNGE_RIGHT);
    pet->hurtRole(1, 40, petAt, enemyAt, MYTYPE_ENEMY_DAMAGE);
    seconds(0.55);
    EXPECT_FALSE(enemy->getChildByTag(role::kHitFlashTag));
    // Steps single frames until the number shows, because the flash starts with it and is too
    // short to be caught by a coarser wait.
    for (int i = 0; i < 10 && numbers().empty(); ++i) frames(1);
    ASSERT_EQ(numbers().size(), 1u);
    auto* flash = dynamic_cast<Sprite*>(enemy->getChildByTag(role::kHitFlashTag));
    ASSERT_TRUE(flash);
    EXPECT_EQ(flash->getTexture(), enemy->getTexture());
    EXPECT_FALSE(flash->isFlipX());
    EXPECT_FALSE(pet->getChildByTag(role::kHitFlashTag)); // only the struck fighter lights up
    frames(1);
    // The jolt shifts the anchor point and leaves the position alone, so it cannot fight with
    // actions that move the fighter.
    EXPECT_FALSE(enemy->getAnchorPoint() == anchor);
    seconds(0.05);
    EXPECT_FALSE(enemy->getChildByTag(role::kHitFlashTag)); // two frames of white at most
    seconds(0.2);
    EXPECT_EQ(enemy->getAnchorPoint(), anchor);
    EXPECT_EQ(enemy->getPosition(), enemyAt);

    // A number blocked by a guard is no hit: nothing lights up.
    data->g_petDefense = true;
    writeSound("Sound/behit_def.mp3");
    enemy->hurtRole(1, 30, enemyAt, petAt, MYTYPE_PET_DAMAGE);
    // Looks after each frame, since a flash of two frames could come and go between wider checks.
    for (int i = 0; i < 40; ++i) {
        frames(1);
        EXPECT_FALSE(pet->getChildByTag(role::kHitFlashTag));
    }
    EXPECT_EQ(pet->getAnchorPoint(), anchor);
}

// The caption belongs to the battle node, 130 above the fighter, while the flash is the fighter's
// own child. They also end apart: the flash is gone by 0.3 s, the caption by 1.15 s.
TEST_F(RoleTest, KnockOutLightsTheFighterAndBurstsItsCaptionThenClears) {
    enemy->knockOut();
    auto* caption = dynamic_cast<LabelTTF*>(battle->getChildByTag(role::kKnockOutTag));
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->getString(), "击倒!");
    EXPECT_EQ(caption->getPosition(), Vec2(enemyAt.x, enemyAt.y + 130));
    EXPECT_TRUE(enemy->getChildByTag(role::kHitFlashTag));
    seconds(0.3);
    EXPECT_NEAR(caption->getScale(), 1.2f, 1e-3);
    EXPECT_FALSE(enemy->getChildByTag(role::kHitFlashTag));
    seconds(0.85);
    EXPECT_FALSE(battle->getChildByTag(role::kKnockOutTag));
}

} // namespace
