#include "combat/CatchLayer.h"

#include <cstdio>

#include "actions/Actions.h"
#include "combat/ResultCommon.h"
#include "combat/WinLayerNext.h"
#include "core/Log.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "director/Director.h"
#include "scene/Sprite.h"
#include "storage/KeyValueStore.h"
#include "ui/Menu.h"
#include "widgets/MenuScaleItem.h"
#include "widgets/PictureButton.h"

using namespace glen;

Ptr<CatchLayer> CatchLayer::create() {
    auto layer = makePtr<CatchLayer>();
    if (!layer->init()) return {};
    return layer;
}

bool CatchLayer::init() {
    if (!initModal(-128, 0)) return false;
    holdBattleBackKey();
    auto* data = GameData::shareGameData();
    auto& store = KeyValueStore::shared();

    // Stored before anything is shown, so the pet is kept whatever happens
    // next: the record and the count are one commit (with the capture's
    // price, when the battle opens one around this screen).
    auto capture = store.transaction();
    data->g_petNum = store.getInt(profile::PETNUM, 0);
    storedPet_ = data->g_petNum + 1;
    data->saveDefault(storedPet_);
    store.setInt(profile::PETNUM, storedPet_);
    if (!capture.commit())
        glen::log("capture: pet %d could not be saved; the pet count stays %d", storedPet_, data->g_petNum);

    if (store.getInt(profile::STARTNUM, 0) == 1)
        data->enemydata.picture = 1;
    else
        data->readEnemyJson();
    glen::log("gamedata->petdata.picture %d", data->enemydata.picture);

    const Size win = Director::getInstance()->getWinSize();
    auto box = Node::create();
    box->setPosition(win.width / 2, win.height / 2);
    addChild(box.get());
    container_ = box.get();

    char picture[32];
    std::snprintf(picture, sizeof picture, "pet%d.png", data->enemydata.picture);
    auto pet = Sprite::create(picture);
    pet->setPosition(0, 150);
    box->addChild(pet.get(), 20);
    auto glow = Sprite::create("jieshu/faguang.png");
    glow->setPosition(0, 150);
    box->addChild(glow.get(), 10);
    glow->runAction(RepeatForever::create(RotateTo::create(2, 720)));
    auto caption = Sprite::create("jieshu/zi.png");
    caption->setPosition(0, -50);
    box->addChild(caption.get());
    Menu* menu = outcome::addMenu(box.get(), 0, -165);
    auto collect = widgets::pictureButton("jieshu/shouc.png", [this] { collectCallback(); });
    if (!collect) return false;
    collect->setPosition(0, -200);
    menu->addItem(collect.get());

    box->runAction(outcome::bounce({1, 0.8f, 1.2f, 0.9f, 1.1f, 1}));
    runAction(FadeTo::create(0.4, 200));
    setKeypadEnabled(true);
    return true;
}

// The Back key collects too: leaving without the score screen would lose
// the battle's reward.
void CatchLayer::keyBackClicked() { collectCallback(); }

void CatchLayer::collectCallback() {
    if (collected_) return;
    collected_ = true;
    Node* parent = getParent();
    if (!parent) return;
    // Handed back before the score screen opens, which switches it off again.
    outcome::enableBackKey(parent);
    if (auto next = WinLayerNext::create()) parent->addChild(next.get(), 99);
    Director::getInstance()->resume();
    setKeypadEnabled(false);
    removeFromParent();
}
