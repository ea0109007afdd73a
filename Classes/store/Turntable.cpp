#include "store/Turntable.h"

#include <algorithm>
#include <cstdlib>

#include "actions/Actions.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "data/GameData.h"
#include "data/GlobalInfo.h"
#include "data/ProfileKeys.h"
#include "director/Director.h"
#include "online/HttpUtils.h"
#include "online/ServiceOperations.h"
#include "render/TextureCache.h"
#include "shell/Audio.h"
#include "storage/KeyValueStore.h"
#include "ui/MenuItemImage.h"
#include "widgets/Navigation.h"
#include "widgets/ScreenHelpers.h"

using namespace glen;

int turntable_times = 0;

namespace {
KeyValueStore& profileStore() { return KeyValueStore::shared(); }
constexpr int kPrizeY = 150;
constexpr int kPrizeX = 320;
constexpr int kRunSteps = 16; // two laps
} // namespace

Ptr<Scene> Turntable::scene() {
    GameData* d = GameData::shareGameData();
    // A missing ticket record means no tickets, not the amount of whichever
    // item was read last.
    d->itemdata = {};
    d->readWplJson(1);
    turntable_times = d->itemdata.amount;
    auto layer = create();
    if (!layer) return {};
    auto s = Scene::create();
    s->addChild(layer.get());
    return s;
}

Ptr<Turntable> Turntable::create() { return makeRef<Turntable>(); }

void Turntable::takeOdds() {
    const auto& odds = GameData::shareGameData()->g_drawOdds;
    int sum = 0;
    for (int k = 0; k < 8; ++k) {
        // A negative weight would make the bounds fall back and hide cells:
        // it counts as no chance at all. Each weight is held to an eighth of
        // the int range, so the running sum cannot overflow.
        sum += std::clamp(odds[k], 0, GameData::kMaxDrawWeight);
        oddsBounds[k] = sum;
    }
}

int Turntable::cellFor(const std::array<int, 8>& bounds, long a) {
    for (int k = 0; k < 7; ++k)
        if (a < bounds[k]) return k;
    return 7;
}

void Turntable::drawPets() {
    long p[4];
    do {
        for (long& v : p) v = lrand48() % 8;
    } while (p[0] == p[1] || p[0] == p[2] || p[0] == p[3] || p[1] == p[2] || p[1] == p[3] || p[2] == p[3]);
    const char* keys[4] = {profile::PET1, profile::PET2, profile::PET3, profile::PET4};
    auto draw = profileStore().transaction();
    for (int i = 0; i < 4; ++i) profileStore().setInt(keys[i], int(p[i]));
    draw.commit();
}

bool Turntable::init() {
    if (!Layer::init()) return false;
    const int pending = profileStore().getInt(profile::WHEEL_PENDING, 0) - 1;

    // Odds, cursor and lap correction.
    takeOdds();
    lapOffset = 0;
    cursorIndex = 0;

    // The four pets of the pet cells. A prize waiting to be collected keeps
    // the pets it was drawn with.
    if (pending < 0) drawPets();

    // The pictures and sounds of a spin are ready before it starts: a first
    // step slowed by a file load would slow every step after it.
    for (const char* picture : {"fangkuai1.png", "fangkuai2.png", "fangkuai3.png", "fangkuai4.png",
                                "config/dengjilv.png", "config/fonts_LV.png"})
        TextureCache::instance().addImage(picture);
    for (const char* sound : {"Sound/Turntable_run.mp3", "Sound/Turntable_over.mp3", "Sound/uplevel.mp3"})
        Audio::sharedAudio()->preloadEffect(sound);

    // Background and ring.
    const Size vis = Director::getInstance()->getVisibleSize();
    auto bg = Sprite::create("Background.png");
    if (!bg) return false;
    bg->setPosition(vis.width / 2, vis.height / 2);
    addChild(bg.get(), 3);
    bg->setTag(kBackgroundTag);
    background_ = bg.get();
    buildRing();

    // Start and return buttons.
    const float c = float((int(background_->getContentSize().width) + 10) / 2);
    auto start = MenuItemImage::create("kaischouj0.png", "kaischouj1.png", [this](MenuItem*) { runPlay(); });
    auto back = MenuItemImage::create("fanhui.png", "fanhui.png", [this](MenuItem*) { returnPlay(); });
    if (!start || !back) return false;
    start->setPosition(c, 788);
    // Wholly on the screen: its right edge keeps a margin from the edge.
    const float backX = std::min(600.0f, background_->getContentSize().width - back->getContentSize().width / 2 - 12);
    back->setPosition(backX, 1065);
    startButton_ = start.get();
    returnButton_ = back.get();
    auto menu = Menu::create({start.get(), back.get()});
    menu->setTag(kMenuTag);
    startMenu = menu.get();
    background_->addChild(menu.get(), 2);

    // The prize card, hidden between spins.
    auto card = Sprite::create("fangkuai0.png");
    if (!card) return false;
    card->setVisible(false);
    card->setTag(Gzi::kPrizeCardTag);
    prizeCard = card.get();
    addChild(card.get(), 4);

    // Spins left.
    auto times = LabelTTF::create("", "bb1519.ttf", 40);
    times->setColor({255, 255, 255});
    times->setPosition(380, 440);
    timesLabel = times.get();
    addChild(times.get(), 3);
    refreshTimes();

    // A prize drawn before the game was closed waits on its card.
    if (pending >= 0 && pending <= 7) {
        cursorIndex = pending + 1;
        lapOffset = 8 - ((pending + 1) % 8);
        changeBox(pending, true);
        showPrize(pending, true);
    }
    return true;
}

void Turntable::onEnter() {
    Layer::onEnter();
    // Touches: the prize card.
    setTouchEnabled(true, 0, true);
    setKeypadEnabled(true);
}

void Turntable::onExit() {
    setKeypadEnabled(false);
    setTouchEnabled(false);
    Layer::onExit();
}

void Turntable::buildRing() {
    const int c = (int(background_->getContentSize().width) + 10) / 2;
    int w = 0;
    if (auto probe = Sprite::create("fangkuai0.png")) w = int(probe->getContentSize().width);
    const float p = float(w + 15), cx = float(c), cy = 788;
    // The board the cells stand on, so the ring reads as one wheel.
    if (auto board = Sprite::create("zp_board.png")) {
        board->setPosition(cx, cy);
        background_->addChild(board.get(), 1);
    }
    cellPositions_ = {Vec2{cx - p, cy + p}, Vec2{cx, cy + p}, Vec2{cx + p, cy + p}, Vec2{cx + p, cy},
                      Vec2{cx + p, cy - p}, Vec2{cx, cy - p}, Vec2{cx - p, cy - p}, Vec2{cx - p, cy}};
    std::vector<int> ring;
    for (int i = 0; i < 8; ++i) {
        changeBox(i, false);
        ring.push_back(i);
    }
    GlobalInfo::getInstance()->set_gizilist(ring);
}

void Turntable::changeBox(int index, bool highlighted) {
    if (index < 0 || index > 7) return;
    if (Sprite* old = cells_[index]) old->removeFromParent(true);
    cells_[index] = nullptr;
    auto box = makePtr<Zp_BoxData>(index, highlighted, cellPositions_[index]);
    Gzi builder(background_, box.get());
    cells_[index] = builder.frame;
}

void Turntable::refreshTimes() {
    // One line: the count stays beside its words.
    std::wstring text = L"剩余次数：" + std::to_wstring(turntable_times);
    timesLabel->setString(HttpUtils::WStrToUTF8(text));
}

void Turntable::runPlay() {
    if (spinning_ || leaving_) return;
    // A ticket is needed.
    if (turntable_times <= 0) {
        HttpUtils::makeTextFun(L"没有可用的抽奖券");
        return;
    }
    // The weights as they stand now: an answer that came while the screen was
    // open counts. Without any weight there is nothing to draw, and the
    // ticket stays where it is.
    takeOdds();
    const int total = oddsBounds[7];
    if (total <= 0) {
        glen::log("the lucky wheel has no weights yet");
        HttpUtils::makeTextFun(L"抽奖暂未开放，请稍后再试");
        return;
    }

    // Start.
    Audio::sharedAudio()->playEffect("Sound/Turntable_run.mp3");
    prizeCard->setPosition(kPrizeX, 1400);
    stepCount = 0;
    stepTimes_.clear();

    // The draw and the length of the run.
    srand48(long(wallClock().seconds()));
    const long a = lrand48() % total;
    const int k = cellFor(oddsBounds, a);
    targetSteps = k + 1 + lapOffset + kRunSteps;

    // The ticket is spent, and the prize is the player's from now on: the
    // two ticket counts and the pending prize are one commit.
    auto spend = profileStore().transaction();
    profileStore().setInt(profile::LOTTERYNUM, turntable_times - 1);
    GameData* d = GameData::shareGameData();
    d->readWplJson(1);
    d->resetItemJson(1, -1);
    d->readWplJson(1);
    profileStore().setInt(profile::WHEEL_GRADE, 0);
    profileStore().setInt(profile::WHEEL_TIER, 0);
    profileStore().setInt(profile::WHEEL_PENDING, k + 1);
    if (!spend.commit()) {
        glen::log("lucky wheel: the spin could not be saved; no ticket is spent");
        return;
    }
    // Run: each step is due at a fixed game time from the start, so slow or
    // uneven frames delay a step by at most a frame and never the rest.
    spinning_ = true;
    spinElapsed_ = 0;
    schedule(
        "runAct", [this](float dt) { runAct(dt); }, stepSeconds(1, targetSteps));
    startMenu->setEnabled(false);

    turntable_times -= 1;
    refreshTimes();
    glen::log("lucky wheel: cell %d drawn, %d steps", k, targetSteps);
}

void Turntable::runAct(float dt) {
    const std::vector<int> ring = GlobalInfo::getInstance()->get_gizilist();
    // Move the highlight.
    if (cursorIndex > 7) cursorIndex = 0;
    const int previous = cursorIndex == 0 ? 7 : cursorIndex - 1;
    changeBox(ring.size() == 8 ? ring[cursorIndex] : cursorIndex, true);
    changeBox(ring.size() == 8 ? ring[previous] : previous, false);
    cursorIndex += 1;
    spinElapsed_ += dt;
    stepTimes_.push_back(spinElapsed_);

    // The last step shows the prize.
    stepCount += 1;
    if (stepCount == targetSteps) {
        lapOffset = 8 - (((stepCount - lapOffset) % 8 + 8) % 8);
        Audio::sharedAudio()->playEffect("Sound/Turntable_over.mp3");
        showPrize(cursorIndex - 1, false);
    }

    // The next step comes when it is due, whatever this one took.
    unschedule("runAct");
    glen::log("------%f----times=%d-", dt, stepCount);
    if (stepCount < targetSteps) {
        const double wait = stepDue(stepCount + 1, targetSteps) - spinElapsed_;
        schedule(
            "runAct", [this](float d) { runAct(d); }, float(std::max(0.0, wait)));
    }
}

float Turntable::stepSeconds(int n, int steps) {
    const int after = steps - n; // steps still to come after this one
    if (after >= int(kClosingStepSeconds.size()) || after < 0) return kRunStepSeconds;
    return kClosingStepSeconds[kClosingStepSeconds.size() - 1 - after];
}

double Turntable::stepDue(int n, int steps) {
    double due = 0;
    for (int i = 1; i <= n; ++i) due += stepSeconds(i, steps);
    return due;
}

void Turntable::showPrize(int index, bool landed) {
    prizeCard->removeAllChildren();
    prizeCard->setVisible(true);
    const Size s = prizeCard->getContentSize();
    prizeBox = makePtr<Zp_BoxData>(index, false, Vec2{float(int(s.width) / 2), float(int(s.height) / 2)});
    const int grade = profileStore().getInt(profile::WHEEL_GRADE, 0);
    const int tier = profileStore().getInt(profile::WHEEL_TIER, 0);
    prizeCell = makePtr<Gzi>(prizeCard, prizeBox.get(), grade, tier);
    // What the card shows is what the tap will give, also after a restart.
    auto shown = profileStore().transaction();
    if (Gzi::isPetCell(index) && grade == 0) profileStore().setInt(profile::WHEEL_GRADE, prizeCell->grade);
    if (tier == 0) profileStore().setInt(profile::WHEEL_TIER, prizeCell->tier);
    shown.commit();

    if (dimLayer) dimLayer->removeFromParent(true);
    auto dim = ColorLayer::create({0, 0, 0, 0});
    dimLayer = dim.get();
    addChild(dim.get(), 3);
    startMenu->setEnabled(false);
    if (landed) {
        prizeCard->setPosition(kPrizeX, kPrizeY);
        dim->setOpacity(200);
        spinning_ = true;
    } else {
        prizeCard->runAction(Ease::bounceOut(MoveTo::create(2, {float(kPrizeX), float(kPrizeY)})));
        dim->runAction(FadeTo::create(0.5, 200));
    }
    // Nothing else on the dimmed screen reacts: the card says it is to be tapped.
    if (prizeHint) prizeHint->removeFromParent(true);
    if (auto hint = LabelTTF::create(kTapPrize, "bb1519.ttf", 32)) {
        hint->setColor({255, 241, 0});
        hint->enableOutline({90, 30, 10, 255}, 3);
        hint->setPosition(kPrizeX, kPrizeY + s.height / 2 + 40);
        hint->setOpacity(0);
        hint->runAction(
            Sequence::create(Delay::create(landed ? 0 : 2), FadeIn::create(0.3), CallFunc::create([h = hint.get()] {
                                 h->runAction(RepeatForever::create(
                                     Sequence::create(FadeTo::create(0.6, 120), FadeTo::create(0.6, 255))));
                             })));
        addChild(hint.get(), 5);
        prizeHint = hint.get();
    }
}

bool Turntable::touchBegan(const Touch& touch) {
    if (!prizeCard || !prizeCard->isVisible() || leaving_) return true;
    const Size s = prizeCard->getContentSize();
    const Vec2 p = prizeCard->getPosition();
    const bool inside = touch.location.x >= p.x - s.width / 2 && touch.location.x <= p.x + s.width / 2 &&
                        touch.location.y >= p.y - s.height / 2 && touch.location.y <= p.y + s.height / 2;
    if (inside && p.y <= kPrizeY) collect();
    return true;
}

void Turntable::collect() {
    // Put the card away.
    Audio::sharedAudio()->playEffect("Sound/uplevel.mp3");
    if (dimLayer) dimLayer->runAction(FadeTo::create(0.5, 0));
    prizeCard->stopAllActions();
    prizeCard->setVisible(false);
    if (prizeHint) {
        prizeHint->removeFromParent(true);
        prizeHint = nullptr;
    }
    startMenu->setEnabled(true);
    spinning_ = false;
    // The prize and the end of its pending mark are one commit: a prize is
    // either still pending or collected, never both.
    auto collection = profileStore().transaction();
    profileStore().setInt(profile::WHEEL_CELL, cursorIndex);

    // The prize.
    GameData* d = GameData::shareGameData();
    const int type = prizeBox ? prizeBox->index : cursorIndex - 1;
    const bool ticket = type == 0;
    switch (type) {
    case 0:
        profileStore().setInt(profile::LOTTERYNUM, turntable_times + 1);
        d->readWplJson(1);
        d->resetItemJson(1, 1);
        d->readWplJson(1);
        glen::log("___________%d___________", cursorIndex);
        break;
    case 2: profileStore().setInt(profile::MYDIAMOND, profileStore().getInt(profile::MYDIAMOND, 0) + 1000); break;
    case 4: profileStore().setInt(profile::MYZOBEAN, profileStore().getInt(profile::MYZOBEAN, 0) + 1); break;
    case 6: profileStore().setInt(profile::MYDIAMOND, profileStore().getInt(profile::MYDIAMOND, 0) + 5000); break;
    default:
        if (prizeCell && Gzi::isPetCell(type)) {
            d->g_enemyId = prizeCell->prizeEnemy();
            d->readEnemyJson();
            d->g_area = 1;
            d->randEnemyData();
            d->g_petNum = profileStore().getInt(profile::PETNUM, 0);
            d->saveDefault(d->g_petNum + 1);
            profileStore().setInt(profile::PETNUM, d->g_petNum + 1);
            glen::log("lucky wheel: enemy %d joins as pet %d", d->g_enemyId, d->g_petNum + 1);
        }
        break;
    }
    profileStore().setInt(profile::WHEEL_PENDING, 0);
    profileStore().setInt(profile::WHEEL_GRADE, 0);
    profileStore().setInt(profile::WHEEL_TIER, 0);
    if (!collection.commit()) {
        glen::log("lucky wheel: the prize could not be saved; it stays pending");
        return;
    }
    if (ticket) turntable_times += 1;
    refreshTimes();
}

void Turntable::returnPlay() {
    if (spinning_ || leaving_) return;
    leaving_ = true;
    Audio::sharedAudio()->playEffect("Sound/Button.mp3");
    GameData* d = GameData::shareGameData();
    d->readWplJson(1);
    d->g_configTab = 3;
    // Back to the squad screen, which opens on the panel g_configTab names.
    auto squad = Navigation::scene(Screen::Squad);
    if (!squad) {
        glen::log("the squad screen could not be built; the wheel returns to the map");
        squad = Navigation::scene(Screen::WorldMap);
    }
    screens::replaceWithFade(squad.get());
}

void Turntable::keyBackClicked() { returnPlay(); }

void Turntable::fetchWeights() {
    HttpUtils::getInstance()->sendHttpRequest(ServiceOperations::kGetDraw, ServiceOperations::getDrawBody(), nullptr,
                                              [](glen::HttpClient*, glen::HttpResponse* response) {
                                                  if (!HttpUtils::answerSucceeded("onGetDrawCallback", response))
                                                      return;
                                                  ServiceOperations::applyDraw(HttpUtils::responseText(response));
                                              });
}
