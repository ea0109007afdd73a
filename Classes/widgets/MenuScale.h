// The game's plain button: a picture that grows or shrinks while pressed and
// clicks on touch-down. It behaves like any menu item inside a menu: a press
// selects, a release inside runs the handler, sliding off unselects.
#pragma once

#include <functional>
#include <string>

#include "scene/Sprite.h"
#include "ui/MenuItem.h"

class MenuScale : public glen::MenuItem {
public:
    static constexpr float kPressedScaleDown = 0.95f; // flag true
    static constexpr float kPressedScaleUp = 1.1f;    // flag false
    static constexpr const char* kClickSound = "Sound/Button.mp3";

    // `flag` picks the pressed scale (true 0.95, false 1.1). A null face is a
    // programming error: it is logged as such and no item is made.
    static glen::Ptr<MenuScale> create(glen::Sprite* sprite, glen::Node* target, Callback handler, bool flag);
    // A button that only animates (no handler).
    static glen::Ptr<MenuScale> create(glen::Sprite* sprite, bool flag);
    // Handler as a member of the target (any class), with or without the item.
    template <typename T, typename C>
    static glen::Ptr<MenuScale> create(glen::Sprite* sprite, T* target, void (C::*handler)(glen::MenuItem*),
                                       bool flag) {
        return create(sprite, static_cast<glen::Node*>(nullptr), bindHandler(target, handler), flag);
    }
    template <typename T, typename C>
    static glen::Ptr<MenuScale> create(glen::Sprite* sprite, T* target, void (C::*handler)(), bool flag) {
        return create(sprite, static_cast<glen::Node*>(nullptr), bindHandler(target, handler), flag);
    }

    bool initWithFace(glen::Sprite* sprite, Callback handler, bool flag);

    void selected() override;
    void unselected() override;

    // The face takes the texture cached under `path` (loaded beforehand).
    void setTexture(const std::string& path);

    glen::Sprite* face = nullptr; // a child of the item, centred in it
    float pressedScale = kPressedScaleDown;

protected:
    template <typename T, typename C>
    static Callback bindHandler(T* target, void (C::*handler)(glen::MenuItem*)) {
        if (!target || !handler) return {};
        return [target, handler](glen::MenuItem* item) { (target->*handler)(item); };
    }
    template <typename T, typename C>
    static Callback bindHandler(T* target, void (C::*handler)()) {
        if (!target || !handler) return {};
        return [target, handler](glen::MenuItem*) { (target->*handler)(); };
    }
    static bool checkFace(glen::Sprite* sprite);
};
