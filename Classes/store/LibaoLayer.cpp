/*
 * Builds the gift window as a popup: a centred panel holding the gift content and a close button.
 * Its init hands the panel to the popup base, keeps raw pointers to children that the panel owns,
 * and returns false if a needed picture or the content cannot be made, whereupon create gives back
 * an empty pointer.
 */
#include "store/LibaoLayer.h"

#include "data/GameData.h"
#include "director/Director.h"
#include "scene/Sprite.h"
#include "store/LibaoScroll.h"
#include "widgets/ScreenHelpers.h"

using namespace glen;

Ptr<LibaoLayer> LibaoLayer::create() {
    auto layer = makePtr<LibaoLayer>();
    if (!layer->init()) return {};
    return layer;
}

bool LibaoLayer::init() {
    Options options;
    options.clearsNoPopup = true;
    if (!initPopup(options)) return false;
    // The player has come for the packs: the bulletin that would have opened
    // by itself at this launch is not shown over them.
    GameData::shareGameData()->g_showBulletin = false;

    const Size win = Director::getInstance()->getWinSize();
    auto panel = Sprite::create("libaodi.png");
    if (!panel) return false;
    panel->setPosition(win.width / 2, win.height / 2);
    setPanel(panel.get());

    auto content = LibaoScroll::create();
    if (!content) return false;
    scroll_ = content.get();
    panel->addChild(content.get(), 99);

    auto close = screens::pressButton("shop_button3.png", [this](MenuItem*) { resumeCallback(); });
    if (!close) return false;
    close->setPosition(535, 1000);
    closeButton_ = close.get();
    auto menu = Menu::create({close.get()});
    // The same priority initPopup was given, left at the default of Options.
    menu->setHandlerPriority(options.menuPriority);
    panel->addChild(menu.get(), 20);
    return true;
}
