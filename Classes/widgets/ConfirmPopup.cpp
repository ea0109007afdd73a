/*
 * Builds a question popup: a panel picture with the text and two picture buttons. The static entry
 * point creates the popup, initialises it and only then hangs it on the caller's screen, so a
 * failed build leaves the screen without a new child. The confirming button closes the popup and
 * then runs the stored action; the cancelling one only closes it.
 */
#include "widgets/ConfirmPopup.h"

#include "director/Director.h"
#include "scene/Sprite.h"
#include "widgets/PictureButton.h"

using namespace glen;

// The screen's child list keeps the popup alive once the local Ptr goes out of scope, so the
// returned raw pointer is borrowed, not owned.
ConfirmPopup* ConfirmPopup::ask(Node* screen, const std::string& question, std::function<void()> onConfirm) {
    if (!screen) return nullptr;
    auto popup = makePtr<ConfirmPopup>();
    if (!popup->initConfirm(question, std::move(onConfirm))) return nullptr;
    screen->addChild(popup.get(), 1000);
    return popup.get();
}

bool ConfirmPopup::initConfirm(const std::string& question, std::function<void()> onConfirm) {
    Options options;
    options.touchPriority = kTouchPriority;
    options.menuPriority = kMenuPriority;
    if (!initPopup(options)) return false;
    onConfirm_ = std::move(onConfirm);
    const Size win = Director::getInstance()->getWinSize();
    const float w = win.width, h = win.height;

    // The prompt's own panel, so every question of the game looks alike.
    auto panel = Sprite::create("game_zsbz.png");
    if (!panel) return false;
    panel->setPosition(w / 2, h / 2);
    setPanel(panel.get());

    auto label = LabelTTF::create(question, "bb1519.ttf", 32, {480, 0}, TextAlignment::Center);
    if (label) {
        label->setColor({90, 46, 12});
        label->setPosition(w / 2 - 20, h / 2 - 300);
        panel->addChild(label.get(), 100);
        question_ = label.get();
        question_->setName("question");
    }

    // A tap that comes while the popup is already closing is dropped, so the action is not run a
    // second time.
    auto confirm = widgets::pictureButton("jieshu/shouc.png", [this](MenuItem*) {
        if (isClosing()) return;
        closePopup();
        if (onConfirm_) onConfirm_();
    });
    auto cancel = widgets::pictureButton("jieshu/shouc_quxiao.png", [this](MenuItem*) { closePopup(); });
    if (!confirm || !cancel) return false;
    confirm->setPosition(w / 2 - 155, h / 2 - 460);
    cancel->setPosition(w / 2 + 110, h / 2 - 460);
    auto menu = Menu::create({confirm.get(), cancel.get()});
    menu->setPosition(0, 0);
    menu->setHandlerPriority(kMenuPriority);
    panel->addChild(menu.get(), 20);
    confirm_ = confirm.get();
    confirm_->setName("confirmButton");
    cancel_ = cancel.get();
    cancel_->setName("cancelButton");
    return true;
}
