/*
 * Builds edit boxes and a registration page at fixed coordinates on a page node that the caller
 * supplies. buildRegisterPage makes its three fields with makeBox and hands them back through
 * `out`; nothing is kept between calls. A caption, frame or hint that fails to load is left out,
 * while a missing button or box makes the whole build fail.
 */
#include "online/AccountForm.h"

#include "map/ScreenLinks.h"
#include "scene/LabelTTF.h"
#include "scene/Sprite.h"

using namespace glen;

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
    // The requested keyboard is dropped for a password box, so a caller may pass the same
    // `textMode` for every field of a form.
    box->setInputMode(password ? EditBox::InputMode::SingleLine : textMode);
    if (password) box->setInputFlag(EditBox::InputFlag::Password);
    box->setReturnType(EditBox::ReturnType::Done);
    box->setTouchPriority(kTouchPriority);
    box->setDelegate(delegate);
    page->addChild(box.get(), 8);
    return box;
}

bool AccountForm::buildRegisterPage(Node* page, const RegisterLayout& layout, std::function<void()> onRegister,
                                    std::function<void()> onBack, EditBoxDelegate* delegate, RegisterPage& out) {
    const float rows[3] = {622, 564, 506};
    const char* labels[3] = {"Install/dengluz1.png", "Install/dengluz2.png", "Install/dengluz14.png"};
    for (int i = 0; i < 3; ++i) {
        // Each row gets its own caption at x 113 and the shared frame at x 388; row 0 puts
        // dengluz1 and dengluz6 at y 622.
        for (auto [file, x] : {std::pair{labels[i], 113.f}, std::pair{"Install/dengluz6.png", 388.f}}) {
            if (auto sprite = Sprite::create(file)) {
                sprite->setPosition(x, rows[i]);
                page->addChild(sprite.get(), layout.pictureZ);
            }
        }
    }
    if (auto hint = LabelTTF::create("请输入正确的邮箱,以便领取奖励.", "bb1519.ttf", 28)) {
        hint->setColor({255, 86, 89});
        hint->setPosition(235, 448);
        page->addChild(hint.get(), 2);
    }
    auto doRegister = screens::pressButton("Install/dengluz9.png", [onRegister](MenuItem*) { onRegister(); });
    auto back = screens::pressButton("Install/dengluz9_2.png", [onBack](MenuItem*) { onBack(); });
    // On this return the pictures and the hint are already on the page, but `out` has not been
    // touched.
    if (!doRegister || !back) return false;
    doRegister->setPosition(layout.panelWidth / 2, 332);
    back->setPosition(layout.panelWidth / 2, 216);
    auto menu = Menu::create({doRegister.get(), back.get()});
    menu->setPosition(0, 0);
    menu->setHandlerPriority(kTouchPriority);
    page->addChild(menu.get(), 5);
    // The local Ptr ends with this function, so the plain pointer relies on the page keeping its
    // child.
    out.menu = menu.get();

    const EditBox::InputMode mode = layout.emailMode;
    out.email = makeBox(page, {layout.boxX, 622}, layout.emailPlaceholder, kEmailMaxLength, false, mode, delegate);
    out.password = makeBox(page, {layout.boxX, 562}, "", kPasswordMaxLength, true, mode, delegate);
    out.confirm = makeBox(page, {layout.boxX, 508}, "", kPasswordMaxLength, true, mode, delegate);
    return out.email && out.password && out.confirm;
}
