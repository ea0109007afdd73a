// The game's lively button: like MenuScale, but a press also sets off a short
// jelly wobble of the picture.
#pragma once

#include "widgets/MenuScale.h"

class MenuScaleItem : public MenuScale {
public:
    static constexpr int kJellyTag = 0x3e11;

    static glen::Ptr<MenuScaleItem> create(glen::Sprite* sprite, glen::Node* target, Callback handler, bool flag);
    static glen::Ptr<MenuScaleItem> create(glen::Sprite* sprite, bool flag);
    template <typename T, typename C>
    static glen::Ptr<MenuScaleItem> create(glen::Sprite* sprite, T* target, void (C::*handler)(glen::MenuItem*),
                                           bool flag) {
        return create(sprite, static_cast<glen::Node*>(nullptr), bindHandler(target, handler), flag);
    }
    template <typename T, typename C>
    static glen::Ptr<MenuScaleItem> create(glen::Sprite* sprite, T* target, void (C::*handler)(), bool flag) {
        return create(sprite, static_cast<glen::Node*>(nullptr), bindHandler(target, handler), flag);
    }

    void selected() override;
    // The face is back to full size at once; a wobble in progress plays out.
    void unselected() override;
};
