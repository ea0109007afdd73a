/*
 * Builds the parts of the account pages: text boxes, the forgotten-password link and the whole
 * register page. The builders add what they make to the page given, which then keeps it alive, and
 * hand back pointers for the caller to use. Positions are in the page's own coordinates. A missing
 * picture is skipped where it is decoration, but a missing button or box is reported to the
 * caller.
 */
#include "online/AccountForm.h"

#include "scene/LabelTTF.h"
#include "scene/Sprite.h"
#include "shell/HostBridge.h"
#include "widgets/ScreenHelpers.h"

using namespace glen;

// Returns an empty pointer, with nothing added to the page, when the box cannot be made.
// `placeholder` may be an empty string but not null, since its first character is read.
Ptr<EditBox> AccountForm::makeBox(Node* page, Vec2 at, const char* placeholder, int maxLength, bool password,
                                  EditBox::InputMode textMode, EditBoxDelegate* delegate) {
    auto box = EditBox::create({250, 40}, "edit_bg.9.png");
    if (!box) return {};
    box->setPosition(at);
    box->setFont("Arial", 25);
    box->setFontColor({107, 66, 14});
    box->setPlaceholderFontColor({141, 138, 97});
    if (*placeholder) box->setPlaceHolder(placeholder);
    box->setMaxLength(maxLength);
    // A password box is always single-line, whatever textMode says.
    box->setInputMode(password ? EditBox::InputMode::SingleLine : textMode);
    if (password) box->setInputFlag(EditBox::InputFlag::Password);
    box->setReturnType(EditBox::ReturnType::Done);
    box->setTouchPriority(kTouchPriority);
    box->setDelegate(delegate);
    page->addChild(box.get(), 8);
    return box;
}

// The pointer returned does not own the menu; the page does. With nullptr the page is unchanged.
Menu* AccountForm::addForgotPassword(Node* page, Vec2 at, int menuPriority) {
    auto link = screens::pressButton(
        "denglu_zhmm.png", [](MenuItem*) { HostBridge::instance().makeTextFun(kForgotPassword); }, true);
    if (!link) return nullptr;
    link->setPosition(at);
    auto menu = Menu::create({link.get()});
    menu->setPosition(0, 0);
    menu->setHandlerPriority(menuPriority);
    page->addChild(menu.get(), 5);
    return menu.get();
}

// On false the page keeps whatever was added before the failure, and `out` may be partly filled.
// Both callbacks are copied into the buttons, so they may outlive this call, and they must not be
// empty.
bool AccountForm::buildRegisterPage(Node* page, const RegisterLayout& layout, std::function<void()> onRegister,
                                    std::function<void()> onBack, EditBoxDelegate* delegate, RegisterPage& out) {
    // The rows are 58 units apart and shared by the labels, the frames and the boxes, so moving
    // one here moves the three together.
    const float rows[3] = {622, 564, 506};
    const char* labels[3] = {"Install/dengluz1.png", "Install/dengluz2.png", "Install/dengluz14.png"};
    for (int i = 0; i < 3; ++i) {
        for (auto [file, x] : {std::pair{labels[i], 113.f}, std::pair{"Install/dengluz6.png", kFrameX}}) {
            if (auto sprite = Sprite::create(file)) {
                sprite->setPosition(x, rows[i]);
                page->addChild(sprite.get(), layout.pictureZ);
            }
        }
    }
    // Advice, not an error: it reads in the page's own brown until something is wrong.
    if (auto hint = LabelTTF::create("请输入正确的邮箱,以便领取奖励.", "bb1519.ttf", 28)) {
        hint->setColor({143, 67, 19});
        hint->setPosition(235, 448);
        page->addChild(hint.get(), 2);
    }
    auto doRegister = screens::pressButton("Install/dengluz9.png", [onRegister](MenuItem*) { onRegister(); });
    auto back = screens::pressButton("Install/dengluz9_2.png", [onBack](MenuItem*) { onBack(); });
    if (!doRegister || !back) return false;
    doRegister->setPosition(layout.panelWidth / 2, 332);
    back->setPosition(layout.panelWidth / 2, 216);
    auto menu = Menu::create({doRegister.get(), back.get()});
    // With the menu at the origin, the button positions above count as page coordinates.
    menu->setPosition(0, 0);
    menu->setHandlerPriority(kTouchPriority);
    page->addChild(menu.get(), 5);
    out.menu = menu.get();

    const EditBox::InputMode mode = layout.emailMode;
    // Each box stands in its frame (the frames' column and rows above).
    out.email = makeBox(page, {kFrameX, rows[0]}, layout.emailPlaceholder, kEmailMaxLength, false, mode, delegate);
    // The mode passed here has no effect, as makeBox() overrides it for passwords; emailMode
    // shapes the first box alone.
    out.password = makeBox(page, {kFrameX, rows[1]}, "", kPasswordMaxLength, true, mode, delegate);
    out.confirm = makeBox(page, {kFrameX, rows[2]}, "", kPasswordMaxLength, true, mode, delegate);
    return out.email && out.password && out.confirm;
}
