/*
 * Lets the player rename one pet in a popup. init builds the box and its two buttons, and
 * choicepet must follow it, since it keeps the pet's index and fills the edit box that init made.
 * Confirm checks the text, writes it to GameData and tells the pet panel underneath; cancel writes
 * nothing. Both then close the popup.
 */
#include "squad/CwpzLayer_gaiming.h"

#include "data/GameData.h"
#include "director/Director.h"
#include "squad/ConfigBasic.h"
#include "squad/CwpzLayer.h"
#include "widgets/DrawableName.h"
#include "widgets/ScreenHelpers.h"

using namespace glen;

namespace {
constexpr int kBlockerPriority = -129;
constexpr int kControlsPriority = -165;
} // namespace

Ptr<CwpzLayer_gaiming> CwpzLayer_gaiming::create() { return makeRef<CwpzLayer_gaiming>(); }

bool CwpzLayer_gaiming::init() {
    Options options;
    options.touchPriority = kBlockerPriority;
    options.menuPriority = kControlsPriority;
    if (!initPopup(options)) return false;
    const Size win = Director::getInstance()->getWinSize();
    panel = Sprite::create("jieshu/gaimingLayer.png");
    if (!panel) return false;
    // Centred across the screen at the naming button's height, so the whole
    // box stays on screen.
    panel->setPosition(win.width / 2, win.height / 2 + 350);
    setPanel(panel.get());

    confirmButton = screens::pressButton("jieshu/shouc.png", [this](MenuItem* b) { gaiming_enterCallBack(b); });
    confirmButton->setName("confirmButton");
    cancelButton = screens::pressButton("jieshu/shouc_quxiao.png", [this](MenuItem* b) { gaiming_cancelCallBack(b); });
    cancelButton->setName("cancelButton");
    confirmButton->setPosition(133, 50);
    cancelButton->setPosition(266, 50);
    confirmButton->setScale(0.5f);
    cancelButton->setScale(0.5f);
    auto menu = Menu::create({confirmButton.get(), cancelButton.get()});
    menu->setHandlerPriority(kControlsPriority);
    panel->addChild(menu.get(), 2);

    editBox = EditBox::create({320, 50}, "edit_bg.9.png");
    if (!editBox) return false;
    editBox->setName("editBox");
    editBox->setFont("Arial", 25);
    editBox->setFontColor({107, 66, 14});
    editBox->setPlaceholderFontColor({141, 138, 97});
    editBox->setMaxLength(kMaxNameLength);
    editBox->setReturnType(EditBox::ReturnType::Done);
    editBox->setTouchPriority(kControlsPriority);
    editBox->setAnchorPoint({0.5f, 0.5f});
    editBox->setPosition(200, 130);
    panel->addChild(editBox.get(), 1);
    return true;
}

void CwpzLayer_gaiming::choicepet(int n) {
    pet = n;
    editBox->setText(ConfigBasic::petAt(n).name);
}

void CwpzLayer_gaiming::gaiming_enterCallBack(MenuItem*) {
    // One dialog saves at most once: either button sets done, and a tap while the popup is closing
    // is dropped.
    if (done || isClosing()) return;
    // A name the fonts cannot draw is refused here; the box stays open to mend it.
    const std::string typed = editBox->getText();
    if (!DrawableName::checkTyped(typed)) return;
    done = true;
    GameData::shareGameData()->revisePetdata(pet, PET_NAME, typed);
    // The record is changed before the panel is told, and the parent is looked up while the dialog
    // is still open. Under a parent that is not a CwpzLayer the name is saved and no panel is
    // refreshed.
    if (auto* panelBelow = dynamic_cast<CwpzLayer*>(getParent())) panelBelow->gaiming_updata();
    closePopup();
}

void CwpzLayer_gaiming::gaiming_cancelCallBack(MenuItem*) {
    if (isClosing()) return;
    // Setting done here also shuts out a confirm that arrives after the cancel.
    done = true;
    closePopup();
}
