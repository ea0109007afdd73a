// Keys that are not touches: the Back key, delivered to the one top-most
// layer that has switched its Back-key handling on (or, during a modal wait,
// to the wait alone), and text entry for the focused edit box.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace glen {

class Ref;

// What a focused text field receives from the keyboard.
class TextInputSink {
public:
    virtual ~TextInputSink() = default;
    virtual void insertText(const std::string& utf8) = 0;
    virtual void deleteBackward() = 0;
    virtual void returnPressed() = 0;
    // Focus moved elsewhere.
    virtual void focusLost() = 0;
};

class KeyDispatcher {
public:
    // Where a listener is drawn: compared lexicographically, the greater one
    // is drawn later, that is, on top.
    using DrawRank = std::vector<uint64_t>;

    // The owner is a node: it hears the key only while it is running, and only
    // when no other running listener is drawn above it. The dispatcher sits
    // below the node tree, so it asks through `running` and `rank`.
    template <typename Owner>
    void addBackListener(Owner* owner, std::function<void()> onBack) {
        addBackListener(
            owner, [](const Ref* o) { return static_cast<const Owner*>(o)->isRunning(); },
            [](const Ref* o) { return static_cast<const Owner*>(o)->drawRank(); }, std::move(onBack));
    }
    void addBackListener(Ref* owner, bool (*running)(const Ref*), DrawRank (*rank)(const Ref*),
                         std::function<void()> onBack);
    void removeBackListener(const Ref* owner);
    bool hasBackListener(const Ref* owner) const;
    // Host: the Back key (Escape on the desktop) was released. One press
    // reaches one listener: the top-most screen closes, never the one beneath
    // it as well.
    void backPressed();

    // A modal wait (a loading dialog): while held, the Back key reaches
    // `onBackWhileHeld` and no listener. A new hold replaces the old one.
    void holdBack(std::function<void()> onBackWhileHeld);
    void releaseBack();
    bool backHeld() const { return held_; }

    // The focused text field, or none.
    void setTextFocus(TextInputSink* sink);
    TextInputSink* textFocus() const { return focus_; }
    // Host: keyboard text and editing keys, for the focused field.
    void text(const std::string& utf8);
    void backspace();
    void returnKey();

    // Host hook: the window host starts and stops SDL text input with the focus.
    void setFocusObserver(std::function<void(bool focused)> fn) { focusObserver_ = std::move(fn); }

private:
    struct Listener {
        Ref* owner;
        bool (*running)(const Ref*);
        DrawRank (*rank)(const Ref*);
        std::function<void()> onBack;
    };
    std::vector<Listener> back_;
    bool held_ = false;
    std::function<void()> onBackWhileHeld_;
    TextInputSink* focus_ = nullptr;
    std::function<void(bool)> focusObserver_;
};

} // namespace glen
