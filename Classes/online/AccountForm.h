// What the login screen and the settings panel's account corner build alike:
// the edit boxes of their forms and the registration page (three captioned
// boxes, the hint about the e-mail address, register and back).
#pragma once

#include <functional>

#include "scene/Node.h"
#include "ui/EditBox.h"
#include "ui/Menu.h"

class AccountForm {
public:
    static constexpr int kTouchPriority = -165;
    static constexpr int kEmailMaxLength = 32;
    static constexpr int kPasswordMaxLength = 14;
    static constexpr const char* kRemembering = "denglu_jzzh_d.png";
    static constexpr const char* kNotRemembering = "denglu_jzzh.png";
    // The registration page's box frames, and so its boxes, stand on this column.
    static constexpr float kFrameX = 388;
    // 找回密码: the service keeps no way to reset a password; the link says what to do.
    static constexpr const char* kForgotPassword = "暂不支持找回密码，请用注册邮箱联系客服，或用微信、微博登录";
    // A tappable 找回密码 on `page` at `at` that answers with kForgotPassword.
    static glen::Menu* addForgotPassword(glen::Node* page, glen::Vec2 at, int menuPriority);

    // An account box on `page` (z 8): a password box hides what is typed; the
    // other kind takes `textMode` (the keyboard the platform offers).
    static glen::Ptr<glen::EditBox> makeBox(glen::Node* page, glen::Vec2 at, const char* placeholder, int maxLength,
                                            bool password, glen::EditBox::InputMode textMode,
                                            glen::EditBoxDelegate* delegate);

    // Where the two screens' registration pages differ.
    struct RegisterLayout {
        float panelWidth = 0; // the buttons stand on the panel's middle
        int pictureZ = 0;     // the captions and box frames
        const char* emailPlaceholder = "";
        glen::EditBox::InputMode emailMode = glen::EditBox::InputMode::SingleLine;
    };
    struct RegisterPage {
        glen::Ptr<glen::EditBox> email, password, confirm;
        glen::Menu* menu = nullptr;
    };
    // Builds the registration page on `page`; false when a picture of a button
    // or a box is missing.
    static bool buildRegisterPage(glen::Node* page, const RegisterLayout& layout, std::function<void()> onRegister,
                                  std::function<void()> onBack, glen::EditBoxDelegate* delegate, RegisterPage& out);
};
