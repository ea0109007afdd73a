/*
 * Keeps a string in step with a label child and ties it to the shared key and touch dispatchers.
 * Changes to the text, placeholder, colours or mask go through refresh(), which rewrites the label
 * and lays it out again. onEnter() registers two touch handlers, one that claims taps on the box
 * and one that only watches for touches elsewhere; onExit() removes both. Focus is recorded twice,
 * in the key dispatcher and in focused_, and focusLost() is where the flag is cleared. Edits by
 * the player are reported to the delegate.
 */
#include "ui/EditBox.h"

#include <climits>
#include <cmath>

#include "core/Utf8.h"
#include "director/Director.h"
#include "render/Renderer.h"

namespace glen {
namespace {
KeyDispatcher& keys() { return Director::getInstance()->getKeyDispatcher(); }
TouchDispatcher& touches() { return Director::getInstance()->getTouchDispatcher(); }
// Served before every other handler and never claiming: a touch anywhere
// outside a focused box takes its focus away, whoever then handles the touch.
constexpr int kWatcherPriority = INT_MIN;
} // namespace

Ptr<EditBox> EditBox::create(Size size, NineSliceSprite* background) { return makeRef<EditBox>(size, background); }

Ptr<EditBox> EditBox::create(Size size, const std::string& backgroundFile) {
    // bg holds the picture until the other create() has taken its own reference; an empty file
    // name makes a box without a background.
    auto bg = backgroundFile.empty() ? Ptr<NineSliceSprite>() : NineSliceSprite::create(backgroundFile);
    return create(size, bg.get());
}

bool EditBox::init(Size size, NineSliceSprite* background) {
    anchor_ = {0.5f, 0.5f};
    background_ = Ptr<NineSliceSprite>(background);
    if (background_) {
        background_->setAnchorPoint({0, 0});
        background_->setPosition(0, 0);
        addChild(background_.get(), -1);
    }
    label_ = LabelTTF::create("", fontName_, fontSize_);
    label_->setAnchorPoint({0, 0.5f});
    addChild(label_.get(), 1);
    // Comes after both children exist, so that this one call stretches the background and places
    // the label.
    setContentSize(size);
    refresh();
    return true;
}

EditBox::~EditBox() {
    if (focused_) {
        // Makes focusLost() return before it takes a Ptr to an object already being destroyed or
        // calls the delegate.
        destroying_ = true;
        keys().setTextFocus(nullptr);
    }
}

void EditBox::setContentSize(Size size) {
    Node::setContentSize(size);
    if (background_) background_->setPreferredSize(size);
    if (label_) layoutLabel();
}

void EditBox::setText(const std::string& utf8) {
    // Works on a copy, because setMaxLength() passes text_ itself. The cut below is a byte offset
    // found by counting characters: with a limit of 3, "héllo" keeps "hél", which is 4 bytes.
    std::string clean = utf8::sanitize(utf8);
    if (maxLength_ > 0) clean.resize(utf8::offsetOf(clean, size_t(maxLength_)));
    text_ = std::move(clean);
    refresh();
}

void EditBox::setPlaceHolder(const std::string& utf8) {
    placeholder_ = utf8::sanitize(utf8);
    refresh();
}

void EditBox::setFont(const std::string& name, float size) {
    fontName_ = name;
    fontSize_ = size;
    label_->setFontName(name);
    label_->setFontSize(size);
    layoutLabel();
}

void EditBox::setFontColor(Color3B color) {
    fontColor_ = color;
    refresh();
}

void EditBox::setPlaceholderFontColor(Color3B color) {
    placeholderColor_ = color;
    refresh();
}

void EditBox::setMaxLength(int characters) {
    maxLength_ = characters;
    // A text already longer is cut at once, as a later edit would.
    if (maxLength_ > 0 && utf8::count(text_) > size_t(maxLength_)) setText(text_);
}

void EditBox::setInputFlag(InputFlag flag) {
    inputFlag_ = flag;
    refresh();
}

void EditBox::setTouchPriority(int priority) {
    priority_ = priority;
    // With no handler the stored value is enough, since onEnter() registers with it.
    if (handler_) touches().setPriority(handler_, priority);
}

void EditBox::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled) unfocus();
}

std::string EditBox::displayedText() const {
    if (text_.empty()) return placeholder_;
    if (inputFlag_ != InputFlag::Password) return text_;
    std::string masked;
    for (size_t i = utf8::count(text_); i > 0; --i) masked += kMask;
    return masked;
}

void EditBox::refresh() {
    if (!label_) return;
    label_->setString(displayedText());
    label_->setColor(text_.empty() ? placeholderColor_ : fontColor_);
    layoutLabel();
}

void EditBox::layoutLabel() {
    // Text wider than the box slides left so that its end, where typing happens, stays in view.
    const float room = contentSize_.width - 2 * kPadding;
    // For a box 200 wide the room is 188; a label 230 wide overflows by 42 and starts at 6 - 42 =
    // -36, so its right end lies at 194, one padding inside the box.
    const float overflow = std::max(0.f, label_->getContentSize().width - room);
    label_->setPosition(kPadding - overflow, contentSize_.height / 2);
}

// --- Focus --------------------------------------------------------------------

void EditBox::focus() {
    if (focused_ || !enabled_) return;
    // Delegate calls may drop the last outside reference to the box; this one keeps it alive until
    // the method returns.
    Ptr<EditBox> keep(this);
    keys().setTextFocus(this); // the box that had the focus hears focusLost first
    focused_ = true;
    if (delegate_) delegate_->editBoxEditingDidBegin(this);
}

void EditBox::unfocus() {
    if (!focused_) return;
    // If the dispatcher no longer names this box, clearing its focus would take it from another
    // sink, so only this box's own state is ended.
    if (keys().textFocus() == this) {
        keys().setTextFocus(nullptr); // calls focusLost
    } else {
        focusLost();
    }
}

void EditBox::focusLost() {
    if (!focused_) return;
    // Cleared before the delegate is called, so an unfocus() from inside that call returns at once
    // and each loss is reported once.
    focused_ = false;
    if (destroying_) return;
    Ptr<EditBox> keep(this);
    if (delegate_) delegate_->editBoxEditingDidEnd(this);
}

// --- Keyboard -------------------------------------------------------------------

void EditBox::insertText(const std::string& utf8) {
    if (!focused_) return;
    size_t have = utf8::count(text_);
    bool changed = false;
    char32_t cp;
    for (size_t pos = 0; pos < utf8.size();) {
        const size_t after = utf8::next(utf8, pos, cp);
        // A bad byte decodes to the replacement character with one byte consumed. A replacement
        // character that was really typed takes three bytes and is kept.
        const bool malformed = cp == utf8::kReplacement && after == pos + 1;
        const bool control = cp < 0x20 || cp == 0x7F;
        if (!malformed && !control) {
            // The rest of the input is dropped: with a limit of 5 and 4 characters present, "ab"
            // adds only "a".
            if (maxLength_ > 0 && have >= size_t(maxLength_)) break;
            text_.append(utf8, pos, after - pos);
            ++have;
            changed = true;
        }
        pos = after;
    }
    if (!changed) return;
    refresh();
    Ptr<EditBox> keep(this);
    if (delegate_) delegate_->editBoxTextChanged(this, text_);
}

void EditBox::deleteBackward() {
    if (!focused_ || text_.empty()) return;
    // Erases from the start of the last character, so a character of several bytes goes as a
    // whole.
    text_.erase(utf8::previous(text_, text_.size()));
    refresh();
    Ptr<EditBox> keep(this);
    if (delegate_) delegate_->editBoxTextChanged(this, text_);
}

void EditBox::returnPressed() {
    if (!focused_) return;
    Ptr<EditBox> keep(this);
    // Gives the delegate its end call before the return call. delegate_ is read again afterwards,
    // so an end handler that clears it gets no return call.
    unfocus();
    if (delegate_) delegate_->editBoxReturn(this);
}

// --- Touches --------------------------------------------------------------------

void EditBox::onEnter() {
    Node::onEnter();
    if (handler_) return;
    TouchHandler h;
    h.began = [this](const Touch& t) { return touchBegan(t); };
    h.ended = [this](const Touch& t) { touchEnded(t); };
    handler_ = touches().addHandler(this, priority_, true, std::move(h));
    TouchHandler w;
    // Returning false leaves the touch to the other handlers; a touch inside the box keeps the
    // focus, so tapping a focused box does not end the editing.
    w.began = [this](const Touch& t) {
        if (focused_ && !contains(t.location)) unfocus();
        return false;
    };
    watcher_ = touches().addHandler(this, kWatcherPriority, false, std::move(w));
}

void EditBox::onExit() {
    // The delegate hears the end of editing before the node leaves the stage. Zeroing the ids
    // below lets a later onEnter() register again.
    unfocus();
    if (handler_) touches().removeHandler(handler_);
    if (watcher_) touches().removeHandler(watcher_);
    handler_ = watcher_ = 0;
    Node::onExit();
}

bool EditBox::shownInTree() const {
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

bool EditBox::contains(Vec2 world) const {
    return Rect(0, 0, contentSize_.width, contentSize_.height).containsPoint(convertToNodeSpace(world));
}

bool EditBox::touchBegan(const Touch& touch) { return enabled_ && shownInTree() && contains(touch.location); }

void EditBox::touchEnded(const Touch& touch) {
    // A finger that slid off before lifting does not focus the box.
    if (contains(touch.location)) focus();
}

// --- Drawing --------------------------------------------------------------------

void EditBox::visit(Renderer& renderer, const AffineTransform& parentToWorld, uint8_t parentOpacity) {
    if (!visible_) return;
    const AffineTransform toWorld = parentToWorld * nodeToParentTransform();
    const Rect box{0, 0, contentSize_.width, contentSize_.height};
    // Text longer than the box must not spill over its neighbours.
    renderer.pushClip(toWorld.applyToRect(box));
    // Takes the parent's transform, not toWorld, which already includes this node's own and serves
    // the clip and the caret.
    Node::visit(renderer, parentToWorld, parentOpacity);
    // A caret at the end of the text, blinking once a second of game time.
    if (focused_ && std::fmod(Director::getInstance()->elapsed(), 1.0) < 0.5) {
        // With no text the label shows the placeholder, whose width must not push the caret along.
        const float x = text_.empty() ? kPadding : label_->getPositionX() + label_->getContentSize().width;
        const float h = fontSize_;
        // Scales one opacity by the other: 128 under a parent at 128 gives 64.
        const uint8_t alpha = uint8_t(unsigned(opacity_) * parentOpacity / 255);
        renderer.drawSolid({x + 1, (contentSize_.height - h) / 2, 2, h}, toWorld,
                           {fontColor_.r, fontColor_.g, fontColor_.b, alpha});
    }
    renderer.popClip();
}

} // namespace glen
