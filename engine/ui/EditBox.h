// A one-line text field. Tapping it takes the keyboard focus (the window
// host then starts SDL text input); tapping anywhere else, the return key or
// leaving the stage gives the focus up. Typed UTF-8 text is appended up to a
// maximum length counted in characters (code points), never bytes; control
// characters are dropped. A password box shows one mask character per
// character. An empty box shows its placeholder in the placeholder colour.
// The background is a nine-slice picture stretched to the box's size; text
// wider than the box scrolls so that its end stays in view.
//
// The delegate (not owned) must outlive the box or be cleared first.
#pragma once

#include <string>

#include "input/KeyDispatcher.h"
#include "input/Touch.h"
#include "input/TouchDispatcher.h"
#include "scene/LabelTTF.h"
#include "scene/NineSliceSprite.h"
#include "scene/Node.h"
#include "ui/EditBoxDelegate.h"

namespace glen {

class EditBox : public Node, private TextInputSink {
public:
    // The keyboard a platform with an on-screen keyboard shows; the desktop takes any text.
    enum class InputMode { SingleLine, EmailAddress, Numeric, Url };
    enum class InputFlag { None, Password };
    enum class ReturnType { Default, Done, Send, Search, Go };

    // A dot per character.
    static constexpr const char* kMask = "\xe2\x97\x8f";
    static constexpr float kPadding = 6;

    static Ptr<EditBox> create(Size size, NineSliceSprite* background);
    static Ptr<EditBox> create(Size size, const std::string& backgroundFile);
    bool init(Size size, NineSliceSprite* background);
    ~EditBox() override;

    // Replaces the text (cut to the maximum length); no delegate call.
    void setText(const std::string& utf8);
    const std::string& getText() const { return text_; }
    void setPlaceHolder(const std::string& utf8);
    const std::string& getPlaceHolder() const { return placeholder_; }

    void setFont(const std::string& name, float size);
    void setFontColor(Color3B color);
    void setPlaceholderFontColor(Color3B color);
    const std::string& getFontName() const { return fontName_; }
    float getFontSize() const { return fontSize_; }

    // In characters; 0 or less: no limit.
    void setMaxLength(int characters);
    int getMaxLength() const { return maxLength_; }
    void setInputMode(InputMode mode) { inputMode_ = mode; }
    InputMode getInputMode() const { return inputMode_; }
    void setInputFlag(InputFlag flag);
    InputFlag getInputFlag() const { return inputFlag_; }
    void setReturnType(ReturnType type) { returnType_ = type; }
    ReturnType getReturnType() const { return returnType_; }

    void setDelegate(EditBoxDelegate* delegate) { delegate_ = delegate; }
    EditBoxDelegate* getDelegate() const { return delegate_; }
    void setTouchPriority(int priority);
    int getTouchPriority() const { return priority_; }
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }

    // Takes or gives up the keyboard focus (as a tap or the return key would).
    void focus();
    void unfocus();
    bool isFocused() const { return focused_; }

    // What the box shows: the text (masked in a password box) or the placeholder.
    std::string displayedText() const;
    LabelTTF* getLabel() const { return label_.get(); }
    NineSliceSprite* getBackground() const { return background_.get(); }

    void setContentSize(Size size) override;
    void onEnter() override;
    void onExit() override;
    void visit(Renderer& renderer, const AffineTransform& parentToWorld, uint8_t parentOpacity) override;
    std::string text() const override { return displayedText(); }

private:
    void insertText(const std::string& utf8) override;
    void deleteBackward() override;
    void returnPressed() override;
    void focusLost() override;

    bool touchBegan(const Touch& touch);
    void touchEnded(const Touch& touch);
    bool contains(Vec2 world) const;
    bool shownInTree() const;
    void refresh();
    void layoutLabel();

    std::string text_, placeholder_;
    std::string fontName_ = "Arial";
    float fontSize_ = 20;
    Color3B fontColor_ = Color3B::white();
    Color3B placeholderColor_{160, 160, 160};
    int maxLength_ = 0;
    InputMode inputMode_ = InputMode::SingleLine;
    InputFlag inputFlag_ = InputFlag::None;
    ReturnType returnType_ = ReturnType::Default;
    EditBoxDelegate* delegate_ = nullptr;
    int priority_ = TouchDispatcher::kMenuPriority;
    int handler_ = 0, watcher_ = 0;
    bool enabled_ = true, focused_ = false, destroying_ = false;
    Ptr<NineSliceSprite> background_;
    Ptr<LabelTTF> label_;
};

} // namespace glen
