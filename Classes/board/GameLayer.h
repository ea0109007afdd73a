// The battle layer: the board of magic stones with its matching and clearing,
// the skill bar under the fighters, the two fighters and the rules of the
// fight. The board half lives in GameLayerBoard.cpp, the skill bar in
// GameLayerSkills.cpp and the fight in combat/GameLayerBattle.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "board/BattleLog.h"
#include "board/BoardRules.h"
#include "combat/FightRules.h"
#include "core/Color.h"
#include "core/Geometry.h"
#include "scene/Layer.h"
#include "scene/Sprite.h"

namespace glen {
class LabelAtlas;
class Node;
class Sprite;
class SpriteBatch;
class Animation;
} // namespace glen
class Star;
class MenuSkillItem;
class role;
namespace glen {
class ProgressTimer;
}

// Extra damage scale of the Good / Great / Perfect bonus.
extern float AAA;
// Repeat counter shared by the three pet buttons' repeat timers.
extern int ko1;
// Diamond price of a hero skill use without a scroll, by skill id; entry 0 is
// also the bean price of a guaranteed capture.
extern const int myPric[7];

class GameLayer : public glen::Layer {
public:
    static glen::Ptr<GameLayer> create();
    bool init() override;
    ~GameLayer() override;

    void onEnter() override;
    void onExit() override;
    void keyBackClicked() override;
    bool touchBegan(const glen::Touch& touch) override;
    void update(float dt) override;

    // Called by the battle scene once its entrance transition has finished.
    void transitionFinished();

    // --- Board ---------------------------------------------------------------
    Star* getStarInArray(int column, int row) const;
    glen::Rect getStarRect();
    static glen::Rect getRectType(int type);
    int getTheType(int type);
    void fullStarArray();
    void reSetStarArray();
    void removeAllStars();
    void addTouchListener();
    // The cell under a point of the layer; only a candidate (see getStarInArray).
    Location cellAt(glen::Vec2 point) const;
    // The centre of a cell.
    glen::Vec2 cellCentre(int column, int row) const;
    // The types of the stones on the board, as the board's rules read them.
    boardrules::TypeGrid boardTypes() const;

    // --- Matching and clearing ----------------------------------------------
    int checkOn(int column, int row);
    void selectedStars(bool flag);
    bool checkInSelectedArray(int column, int row) const;
    void removeStarsInRemoveArray();
    void removeStarToCount(Star* star);
    void moveXPos();
    void starToMoveY(Star* star, int column, int row);
    void offTouch();
    void isCantouchFunc();
    void addGameScore(int n);
    static bool greaterMark(const Location& a, const Location& b);

    // --- Effects -------------------------------------------------------------
    void destroyStar(glen::Vec2 position, int type);
    static glen::Ptr<glen::Animation> animationWithSingleFrames(const std::string& prefix, int count, float delay);
    // Where the spark of a broken stone of this type flies.
    glen::Vec2 sparkTarget(int type) const;
    // Particle bursts of the board; the holder node carries them.
    void addParticle(glen::Node* holder, const char* file, glen::Color4F startColor, int z);
    void addStoneParticle(glen::Node* holder, const char* file, int stoneType, int z);
    float gaugeWidth() const;

    // --- Skill bar -----------------------------------------------------------
    void setpugongCDTime(int maximum, int count);
    void s1Callback();
    void s2Callback();
    void s3Callback();
    void getAutoplay1();
    void getAutoplay2();
    void getAutoplay3();
    void getAutoplayKO1();
    void getAutoplayKO2();
    void getAutoplayKO3();
    void sr1Callback();
    void sr2Callback();
    void sr3Callback();
    void setHeroSkillItem(int id, MenuSkillItem* button);
    void bzCallback();
    MenuSkillItem* petSkillButton(int slot) const; // slot 1..3
    int petSlotSkill(int slot) const;              // skill id of slot 1..3

    // --- Fight ---------------------------------------------------------------
    void initAttackData();
    void onTouch();
    void petSkill(int id, bool byPlayer);
    void EnemyAttack();
    void healthBarLogic(int myType, int amount);
    void addOverLayer();
    void runTime();
    void fightOver();
    void heroSkill(int id, MenuSkillItem* button);
    void menuPauseCallback();
    void topCallback1();
    void overPause();
    int heroCooldownSeconds() const;

    // How the fight was decided (fightrules::FightEnd). Once it is, no paid
    // action is taken, no timer is armed again and no further outcome is opened.
    using FightEnd = fightrules::FightEnd;
    bool fightDecided() const { return fight.decided(); }
    // True for the call that decided the fight, false when it was decided already.
    bool decideFight(FightEnd how);
    // The endless run goes on: false (and nothing changes) after a time-out.
    bool reopenFight();

    // --- Hand-overs to the result screens, prompts, endless run and tutorial ----
    void getWinLayer();
    void getLostLayer();
    void getCatchLayer();
    void addNotEnoughDiamondsPrompt(); // prompt type 9
    void addPauseLayer();
    bool addBattleShop(); // whether a shop now covers the board
    void addNewbie2();
    void addNewbie3();
    void newbieHeroSkillHook(int slot);
    void newbieStartHook();
    void fightWjmsWin();
    void fightWjmsLost();
    void fightWjmsCatch();

    // --- Observation ---------------------------------------------------------
    // Every game event worth replaying (clears, attacks, hit points, sounds),
    // with the director's frame number; tests and the automation read it. The
    // event and sound logs keep the latest kObservationLimit entries, so an
    // endless run does not grow them without end; the listener hears every event.
    static constexpr size_t kObservationLimit = BattleLog::kLimit;
    using Event = BattleLog::Entry;
    const std::vector<Event>& events() const { return log_.entries(); }
    void setEventListener(std::function<void(const Event&)> fn) { log_.setListener(std::move(fn)); }
    // Every effect asked for, in order.
    const std::vector<std::string>& sounds() const { return sounds_; }
    void clearSounds() { sounds_.clear(); }

    // --- Board state ------------------------------------------------------------
    boardrules::Geometry geometry;
    int columnCount = boardrules::kColumns;
    int rowCount = boardrules::kRows;
    int currentType = 0;
    std::vector<std::vector<glen::Ptr<Star>>> starArray;
    glen::SpriteBatch* starBatch = nullptr;
    bool touchRegistered = false;

    bool canTouch = true;
    bool isColorClear = false;
    int checkType = 0;
    std::vector<Location> removeArray;
    std::vector<glen::Ptr<Star>> selectedArray;
    int removeCount = 0;
    int pangCount = 0;
    int lastTypeValue = 0;
    int comboTier = 0;
    int comboBonus = 0;

    // --- Skill bar state -----------------------------------------------------------
    MenuSkillItem* petSkillItem1 = nullptr;
    MenuSkillItem* petSkillItem2 = nullptr;
    MenuSkillItem* petSkillItem3 = nullptr;
    MenuSkillItem* heroSkillItem1 = nullptr;
    MenuSkillItem* heroSkillItem2 = nullptr;
    MenuSkillItem* heroSkillItem3 = nullptr;
    MenuSkillItem* catchItem = nullptr;
    glen::ProgressTimer* pugongBar = nullptr;
    glen::Node* pugongParticle = nullptr;
    int pugongCount = 0;
    int pugongPercent = 0;
    float pugongShown = 0; // the gauge's drawn fill in percent

    // --- Fight state -------------------------------------------------------------
    // The fight's state, which the fight's rules change; the names below
    // reach into it for the layer, the endless run and the result screens.
    fightrules::FightState fight;
    int& petHp = fight.petHp;
    int& petHpMax = fight.petHpMax;
    int& enemyHp = fight.enemyHp;
    int& enemyHpMax = fight.enemyHpMax;
    bool& fightActive = fight.fightActive;
    float& timeLeft = fight.timeLeft;
    bool& timerRunning = fight.timerRunning;
    bool& lowTimeVoice = fight.lowTimeVoice;
    int& startArea = fight.startArea;
    int& enemyHpBonus = fight.enemyHpBonus;
    int& enemyApBonus = fight.enemyApBonus;
    int& enemyMpBonus = fight.enemyMpBonus;
    FightEnd& fightEnd = fight.fightEnd;
    role* petRole = nullptr;
    role* enemyRole = nullptr;
    glen::Sprite* petShadow = nullptr;
    glen::Sprite* enemyShadow = nullptr;
    glen::Sprite* petPlate = nullptr;
    glen::Sprite* enemyPlate = nullptr;
    glen::ProgressTimer* petHpBar = nullptr;
    glen::ProgressTimer* enemyHpBar = nullptr;
    glen::Sprite* enemySkull = nullptr;
    float petBarPercent = 100;
    float enemyBarPercent = 100;
    int shownDiamonds = 0, shownBeans = 0;
    glen::LabelAtlas* timeLabel = nullptr;
    glen::LabelAtlas* diamondLabel = nullptr;
    glen::LabelAtlas* beanLabel = nullptr;
    glen::Node* topMenu = nullptr;
    // Tags of children the rules look up.
    static constexpr int kTouchBlockerTag = 5536;

    // Sounds go through here so that every effect the rules ask for is seen.
    void playSound(const std::string& path);
    void logEvent(std::string text);

protected:
    template <typename T, typename... Args>
    friend glen::Ptr<T> glen::makePtr(Args&&... args);
    GameLayer();

private:
    void buildBackgroundBar();
    void buildSkillBar();
    void buildTimer();
    void buildRoundBanner();
    void buildTopBar();
    role* buildFighter(const std::string& file, glen::Vec2 at, bool isPet);
    void buildPlate(bool isPet);
    void startAutoRelease(int slot, int clearSize);
    void autoplayKO(int slot);
    void autoplay(int slot);
    void fillPetButton(int slot, float releaseDelay);
    void runBar(bool pet);
    void fighterAttack(role* fighter, int gesture);
    void fighterHurt(role* fighter, int effect, int value, glen::Vec2 from, glen::Vec2 to, int myType);
    void fighterOverDefense(role* fighter, int skillType);
    void flyOff(role* fighter, float dx, float degrees);
    void countUp(const char* key, int& shown, glen::LabelAtlas* label);

    BattleLog log_;
    std::vector<std::string> sounds_;
    // A successful capture's price, paid in the commit that stores the
    // caught pet when the capture screen opens.
    std::function<void()> capturePrice_;
};
