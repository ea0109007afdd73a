// The board half of the battle layer: the stones' geometry, building and
// refilling the board, touch handling, the group search, the clear with its
// timeline and score, and the break of a stone.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "actions/Actions.h"
#include "board/BoardRules.h"
#include "board/GameLayer.h"
#include "board/MenuSkillItem.h"
#include "board/Star.h"
#include "core/Log.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "director/Director.h"
#include "render/Animation.h"
#include "render/SpriteFrameCache.h"
#include "storage/KeyValueStore.h"
#include "ui/Menu.h"
#include "ui/MenuItem.h"

using namespace glen;

// Keeps the stones in starArray, column by column, with a stone's index in its column as its row.
// A first touch makes checkOn fill selectedArray with the touched group's stones and removeArray
// with their cells; a second touch on the group starts removeStarsInRemoveArray. That method locks
// input, erases the cells from the grid at once and lets the sprites break later on timers.
// moveXPos then drops the survivors to their new rows and fullStarArray tops up the columns, so
// during a clear the sprites lag behind the grid.
float AAA = 0.5f;

namespace {

// Atlas cuts of the five stone types, in texture pixels.
constexpr Rect kStoneRects[5] = {
    {2, 183, 100, 90}, {2, 92, 100, 90}, {103, 92, 100, 90}, {103, 2, 100, 90}, {103, 184, 100, 90},
};

KeyValueStore& store() { return KeyValueStore::shared(); }

// One cycle is four steps of 0.1 s, 0.4 s in all, ending at normal scale. It repeats without end,
// so selectedStars(false) has to stop it and restore the scale itself.
Ptr<Action> jellyWobble() {
    return RepeatForever::create(Sequence::create(ScaleTo::create(0.1, 1.1f, 0.9f), ScaleTo::create(0.1, 0.9f, 1.2f),
                                                  ScaleTo::create(0.1, 1.1f, 0.9f), ScaleTo::create(0.1, 1.0f)));
}

} // namespace

// --- Geometry -------------------------------------------------------------------

Vec2 GameLayer::cellCentre(int column, int row) const {
    const boardrules::Point p = geometry.centre(column, row);
    return {p.x, p.y};
}

Location GameLayer::cellAt(Vec2 p) const { return geometry.cellAt({p.x, p.y}); }

// The result has the same shape as starArray, short columns included, so a cell that boardrules
// picks from it can be looked up here by the same column and row. It is a snapshot and goes stale
// once stones are erased or added.
boardrules::TypeGrid GameLayer::boardTypes() const {
    boardrules::TypeGrid types(starArray.size());
    for (size_t c = 0; c < starArray.size(); ++c)
        for (const auto& star : starArray[c]) types[c].push_back(star->starType);
    return types;
}

// Also returns null above the top of a column that is short between eraseCleared and
// fullStarArray. The pointer is borrowed; the Ptr stays in the grid.
Star* GameLayer::getStarInArray(int column, int row) const {
    // Unsigned bounds: negative indices are out of the board too.
    if (unsigned(column) >= starArray.size()) return nullptr;
    const auto& col = starArray[size_t(column)];
    if (unsigned(row) >= col.size()) return nullptr;
    return col[size_t(row)].get();
}

// Leaves the drawn type in currentType, where fullStarArray picks it up for starType. A second
// draw in between would give the stone a picture that does not match its type.
Rect GameLayer::getStarRect() {
    currentType = boardrules::randomType(boardrules::drawLrand48);
    return kStoneRects[currentType];
}

Rect GameLayer::getRectType(int type) {
    if (type < 0 || type > 4) return {};
    return kStoneRects[type];
}

// A type outside 0 to 4 is ignored and the previous one comes back: after 3, asking for 7 still
// returns 3.
int GameLayer::getTheType(int type) {
    if (type >= 0 && type <= 4) currentType = type;
    return currentType;
}

// --- Building, refilling, emptying -----------------------------------------------

void GameLayer::addTouchListener() {
    if (touchRegistered) return;
    touchRegistered = true;
    setTouchEnabled(true, 0, true);
}

// Columns are appended, so starArray has to be empty on entry; removeAllStars leaves it that way.
void GameLayer::reSetStarArray() {
    playSound("Sound/Come.wav");
    // An empty child layer carries the one-second wait and then removes itself, so the first touch
    // registration comes while or after the stones rain in, not before.
    auto waiter = Layer::create();
    addChild(waiter.get());
    waiter->runAction(
        Sequence::create(Delay::create(1.0), CallFunc::create([this] { addTouchListener(); }), RemoveSelf::create()));
    removeArray.clear();
    selectedArray.clear();

    const bool tutorialSeen = store().getBool(profile::Newbie_guide[0], false);
    for (int c = 0; c < columnCount; ++c) {
        starArray.emplace_back();
        for (int r = 0; r < rowCount; ++r) {
            // getTheType stores the type in currentType on the way to the rectangle, and starType
            // is read back from there below, so picture and type stay paired within one pass.
            const Rect rect = getRectType(getTheType(boardrules::freshType(tutorialSeen, r, boardrules::drawLrand48)));
            auto star = Star::createWithTexture(starBatch->getTexture(), rect);
            if (!star) continue;
            // Higher rows get a lower z: row 0 has 6 and row 3 has 3, so each row is drawn over
            // the next one up.
            starBatch->addChild(star.get(), 6 - r);
            const boardrules::Point start = geometry.dropStart(c, r, true);
            star->setPosition(start.x, start.y);
            star->starType = currentType;
            starArray.back().push_back(star);
            star->runAction(MoveTo::create(boardrules::rainSeconds(c, r), cellCentre(c, r)));
        }
    }
    logEvent("board built");
}

// Appends at the end of each short column, so the stones already there keep their rows. With a
// rowCount of 7 and four stones left, r runs over 4, 5 and 6.
void GameLayer::fullStarArray() {
    // The size test lets a refill that fires after removeAllStars find no columns and do nothing.
    for (int c = 0; c < columnCount && size_t(c) < starArray.size(); ++c) {
        auto& col = starArray[size_t(c)];
        for (int r = int(col.size()); r < rowCount; ++r) {
            auto star = Star::createWithTexture(starBatch->getTexture(), getStarRect());
            // Stopping here, not skipping a row, keeps a stone's index equal to the row it was
            // sent to.
            if (!star) break;
            starBatch->addChild(star.get(), 6 - r);
            const boardrules::Point start = geometry.dropStart(c, r, false);
            star->setPosition(start.x, start.y);
            col.push_back(star);
            star->starType = currentType;
            star->runAction(MoveTo::create(boardrules::refillSeconds(c, r), cellCentre(c, r)));
        }
    }
}

// Takes the sprites out of their parent as well as emptying the grid, since the parent would go on
// drawing them. Actions are stopped first so that none runs on a stone that has left the board.
void GameLayer::removeAllStars() {
    for (auto& col : starArray) {
        for (auto it = col.rbegin(); it != col.rend(); ++it) {
            Star* star = it->get();
            star->stopAllActions();
            star->removeFromParent(true);
        }
        col.clear();
    }
    starArray.clear();
    selectedArray.clear();
    removeArray.clear();
}

// --- Touch ---------------------------------------------------------------------

bool GameLayer::touchBegan(const Touch& touch) {
    // A locked board still claims the touch but does nothing with it.
    if (!canTouch) return true;
    const Location at = cellAt(convertToNodeSpace(touch.location));
    if (!getStarInArray(at.column, at.row)) return true;

    // Second touch on a marked group: removeArray still holds its cells from the first touch, so
    // it can be cleared without a new search.
    if (checkInSelectedArray(at.column, at.row)) {
        removeStarsInRemoveArray();
        selectedArray.clear();
        return true;
    }
    playSound("Sound/Gametouch.wav");
    // Drops the old selection before the new search, because checkOn hands the stones' isChecked
    // marks to collectGroup and leftovers would distort the group.
    selectedStars(false);
    removeArray.clear();

    if (!isColorClear) {
        const int n = checkOn(at.column, at.row);
        // Fewer than two stones cannot be cleared. selectedArray is left alone here; the next
        // touch resets its marks through selectedStars(false).
        if (n < 2) {
            removeArray.clear();
        } else {
            selectedStars(true);
        }
        return true;
    }

    // Colour wipe: every stone of the touched colour goes, connected or not.
    checkOn(at.column, at.row);
    // checkOn was needed for checkType alone, so its cells are dropped. With removeArray empty,
    // selectedStars(true) plays its sound and marks nothing.
    removeArray.clear();
    selectedStars(true);
    for (auto& s : selectedArray) s->isChecked = false;
    selectedArray.clear();
    for (auto& col : starArray) {
        for (auto it = col.rbegin(); it != col.rend(); ++it) {
            (*it)->stopAllActions();
            (*it)->runAction(ScaleTo::create(0.1, 1.0f));
        }
    }
    // Every cell of checkType replaces the connected group, and the clear starts on this same
    // touch without a second one.
    removeArray = boardrules::cellsOfType(boardTypes(), checkType);
    for (const Location& cell : removeArray) selectedArray.emplace_back(getStarInArray(cell.column, cell.row));
    removeStarsInRemoveArray();
    selectedArray.clear();
    // The wipe is used up by one clear; the next touch selects a group again.
    isColorClear = false;
    return true;
}

// Sets checkType to the touched stone's type, then adds the found group to selectedArray and
// removeArray in the same order. It appends to both, so callers empty them first. Returns 0 when
// the cell has no stone.
int GameLayer::checkOn(int c, int r) {
    Star* first = getStarInArray(c, r);
    if (!first) return 0;
    checkType = first->starType;
    boardrules::MarkGrid checked(starArray.size());
    for (size_t column = 0; column < starArray.size(); ++column)
        for (const auto& star : starArray[column]) checked[column].push_back(star->isChecked);
    std::vector<Location> group;
    const int count = boardrules::collectGroup(boardTypes(), checked, c, r, group);
    for (const Location& cell : group) {
        Star* star = getStarInArray(cell.column, cell.row);
        star->isChecked = true;
        selectedArray.emplace_back(star);
        removeArray.push_back(cell);
    }
    return count;
}

// The two directions read different lists: true marks the cells in removeArray, false releases the
// stones in selectedArray and empties it. Calling it with true therefore needs a finished checkOn.
void GameLayer::selectedStars(bool flag) {
    playSound("Sound/popop.mp3");
    if (flag) {
        for (const Location& at : removeArray) {
            Star* star = getStarInArray(at.column, at.row);
            if (!star) continue;
            star->isSelected(true);
            star->runAction(jellyWobble());
        }
        return;
    }
    for (auto& star : selectedArray) {
        star->isSelected(false);
        star->isChecked = false;
        // Stopping the wobble can leave the stone stretched at any point of its cycle, so a short
        // scale back to 1 follows.
        star->stopAllActions();
        star->runAction(ScaleTo::create(0.1, 1.0f, 1.0f));
    }
    selectedArray.clear();
}

bool GameLayer::checkInSelectedArray(int column, int row) const {
    // A lone stone never counts as selected, so touching it again starts a new search instead of a
    // clear.
    if (selectedArray.size() <= 1) return false;
    Star* star = getStarInArray(column, row);
    if (!star) return false;
    return std::any_of(selectedArray.begin(), selectedArray.end(), [&](const Ptr<Star>& s) { return s.get() == star; });
}

bool GameLayer::greaterMark(const Location& a, const Location& b) { return boardrules::greaterMark(a, b); }

void GameLayer::addGameScore(int n) { GameData::shareGameData()->g_score += n; }

// --- The clear -------------------------------------------------------------------

void GameLayer::removeStarsInRemoveArray() {
    offTouch();
    const auto& pet = GameData::shareGameData()->petdata;
    // planClear works on types counted from 0, while lastTypeValue counts from 1 like the skill
    // numbers: a stored 3 goes in as 2, and a returned 2 is stored as 3. removeArray is moved in
    // and replaced by the plan's cells, which the rest of the method uses.
    const boardrules::ClearPlan plan = boardrules::planClear(boardTypes(), std::move(removeArray), lastTypeValue - 1,
                                                             pet.ap, pet.mp, AAA, boardrules::drawLrand48, log_);
    removeArray = plan.cells;
    removeCount = plan.broken;
    lastTypeValue = plan.lastType + 1;
    // The break sounds count up from this zero again for each clear.
    pangCount = 0;
    const int n = int(removeArray.size());
    // Scores are added now, while the breaks are spread over time by breakDelay(k), with k counted
    // from 1. The stones must be looked up in this loop, before eraseCleared shifts the rows.
    for (int k = 1; k <= n; ++k) {
        const Location& at = removeArray[size_t(k - 1)];
        addGameScore(plan.scores[size_t(k - 1)]);
        if (Star* star = getStarInArray(at.column, at.row))
            star->runAction(Sequence::create(Delay::create(boardrules::breakDelay(k)),
                                             CallFunc::create([this, star] { removeStarToCount(star); })));
    }

    scheduleOnce(
        "isCantouchFunc", [this](float) { isCantouchFunc(); }, boardrules::unlockDelay(n));

    const char* tierSound = nullptr;
    const char* banner = nullptr;
    switch (plan.tier) {
    case 2: tierSound = "Sound/Good.mp3", banner = "kyt_good.png"; break;
    case 3: tierSound = "Sound/Great.mp3", banner = "kyt_great.png"; break;
    case 5: tierSound = "Sound/Perfect.mp3", banner = "kyt_perfect.png"; break;
    default: break;
    }
    // Tiers without a banner leave comboTier as it was. autoplayKO reads it later: with a single
    // button repeating at tier 3, counts 1 and 2 call petSkill and the third tick ends the repeat.
    if (tierSound) {
        comboTier = plan.tier;
        comboBonus = plan.bonus;
        const std::string sound = tierSound;
        scheduleOnce(
            "tierSound", [this, sound](float) { playSound(sound); }, boardrules::unlockDelay(n));
        auto sprite = Sprite::create(banner);
        const Size win = Director::getInstance()->getWinSize();
        sprite->setPosition(win.width / 2, win.height / 2 - 200);
        sprite->setScale(0);
        addChild(sprite.get());
        sprite->runAction(
            Sequence::create(Ease::elasticOut(ScaleTo::create(0.8, 1.0f)), Delay::create(1.0), RemoveSelf::create()));
    }

    setpugongCDTime(12, removeCount);

    auto* data = GameData::shareGameData();
    if (!store().getBool(profile::Newbie_guide[1], false) && enemyHp > 0)
        scheduleOnce(
            "addNewbie2", [this](float) { addNewbie2(); }, 0.7f);

    // The buttons are charged with lastTypeValue as updated above, so the plan's last type decides
    // which of them gain.
    const int skills[3] = {data->petdata.skills1, data->petdata.skills2, data->petdata.skills3};
    for (int slot = 1; slot <= 3; ++slot)
        if (MenuSkillItem* item = petSkillButton(slot))
            item->setCDTime(skills[slot - 1], lastTypeValue, 6, removeCount);
    // Has to follow the charging in the same call: setCDTime raises the autoplay flag that
    // startAutoRelease tests, and the scheduled ready callback lowers it again.
    for (int slot = 1; slot <= 3; ++slot) startAutoRelease(slot, n);

    // The survivors take their new rows at once, but the erased stones stay on screen as children
    // of their parent until their break is due.
    boardrules::eraseCleared(starArray, removeArray);
    removeArray.clear();

    scheduleOnce(
        "moveXPos", [this](float) { moveXPos(); }, boardrules::gravityDelay(n));
}

// Runs from the stone's own action. Position and type are read before the removal because the
// effects need them afterwards, and keep holds the stone until the function returns, as
// removeFromParent may drop the last other reference.
void GameLayer::removeStarToCount(Star* star) {
    Ptr<Star> keep(star);
    const Vec2 at = star->getPosition();
    const int type = star->starType;
    star->removeFromParent(true);
    destroyStar(at, type);
    ++pangCount;
    char name[32];
    // The sound number rises with each stone and stops at 15, so the 16th stone and later ones
    // repeat pang15.
    std::snprintf(name, sizeof name, "Sound/pang%02d.mp3", pangCount < 15 ? pangCount : 15);
    playSound(name);
}

// The survivors move before the refill; in the other order the new stones, still at their drop
// start, would get a second move from starToMoveY.
void GameLayer::moveXPos() {
    for (int c = 0; c < int(starArray.size()); ++c) {
        auto& col = starArray[size_t(c)];
        for (int r = 0; r < int(col.size()); ++r) starToMoveY(col[size_t(r)].get(), c, r);
    }
    fullStarArray();
}

void GameLayer::starToMoveY(Star* star, int column, int row) {
    const Vec2 centre = cellCentre(column, row);
    const Vec2 at = star->getPosition();
    // A stone within 20 units of its centre on both axes counts as in place, so stones below a gap
    // do not hop.
    if (std::fabs(at.x - centre.x) < 20 && std::fabs(at.y - centre.y) < 20) return;
    auto bounce = MoveBy::create(0.05, {0, 5});
    // Waits 0.1 s, falls for 0.1 s, then rises 5 units and comes back at 0.05 s each way: 0.3 s in
    // all, ending on the centre.
    star->runAction(Sequence::create(Delay::create(0.1), MoveTo::create(0.1, centre), bounce, bounce->reverse()));
}

// --- Input lock ------------------------------------------------------------------

void GameLayer::offTouch() {
    // The tag lookup keeps repeated locks from stacking blockers; canTouch is cleared either way.
    if (!getChildByTag(kTouchBlockerTag)) {
        // A bare item over the skill bar claims the touches meant for the
        // buttons below the top 200 units while the board is busy.
        const Size visible = Director::getInstance()->getVisibleSize();
        auto blocker = Menu::create();
        blocker->setPosition(0, 0);
        blocker->setAnchorPoint({0, 0});
        auto area = MenuItem::create();
        area->setContentSize(visible);
        area->setPosition(visible.width / 2, visible.height / 2 - 200);
        blocker->addChild(area.get());
        addChild(blocker.get(), 1748, kTouchBlockerTag);
    }
    canTouch = false;
}

void GameLayer::isCantouchFunc() {
    // The board stays locked once the fight is decided.
    if (fightDecided()) return;
    canTouch = true;
    onTouch();
}

// --- Breaking a stone --------------------------------------------------------------

Ptr<Animation> GameLayer::animationWithSingleFrames(const std::string& prefix, int count, float delay) {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%04d", i);
        names.push_back(prefix + number + ".png");
    }
    return Animation::createWithFrameNames(names, delay);
}

// Skills count from 1 and stone types from 0, so type 2 flies to the button whose skill is 3. The
// first matching slot that has a button wins; a type without one goes to the normal-attack gauge.
Vec2 GameLayer::sparkTarget(int type) const {
    const auto& pet = GameData::shareGameData()->petdata;
    const int value = type + 1;
    if (pet.skills1 == value && petSkillItem1) return petSkillItem1->getPosition();
    if (pet.skills2 == value && petSkillItem2) return petSkillItem2->getPosition();
    if (pet.skills3 == value && petSkillItem3) return petSkillItem3->getPosition();
    const float width = pugongBar ? pugongBar->getContentSize().width : 0;
    const float y = pugongBar ? pugongBar->getPositionY() : 0;
    // Aims at the filled end of the gauge with 0 to 9 units of scatter: 50 percent of a width of
    // 300 gives 150 to 159. Without a gauge x is just the scatter and y is 0.
    return {float(pugongPercent) * width / 100 + float(lrand48() % 10), y};
}

// Takes a position and a type instead of the stone, which has already left the board. Each effect
// is a separate child that removes itself.
void GameLayer::destroyStar(Vec2 p, int t) {
    char frame[40];
    std::snprintf(frame, sizeof frame, "%ddestroyStar0001.png", t);
    // If the first frame yields no sprite, the break animation is skipped and the particles still
    // play.
    if (auto breakSprite = Sprite::createWithSpriteFrameName(frame)) {
        breakSprite->setPosition(p);
        addChild(breakSprite.get());
        std::snprintf(frame, sizeof frame, "%ddestroyStar", t);
        breakSprite->runAction(
            Sequence::create(Animate::create(animationWithSingleFrames(frame, 4, 0.1f)), RemoveSelf::create()));
    }
    glen::log("starType %d", t);
    auto spark = Sprite::create();
    spark->setPosition(p);
    addChild(spark.get());
    addStoneParticle(spark.get(), "feijidaodan01.plist", t, 0);

    auto burst = Sprite::create();
    burst->setPosition(p);
    addChild(burst.get());
    addStoneParticle(burst.get(), "blue_ipad-hd.plist", t, 100);
    burst->runAction(Sequence::create(Delay::create(0.3), RemoveSelf::create()));

    // The 0.1 s pause after the 0.4 s flight keeps the particles at the target for a moment before
    // their carrier goes.
    spark->runAction(Sequence::create(MoveTo::create(0.4, sparkTarget(t)), Delay::create(0.1), RemoveSelf::create()));
}
