// The result and prompt screens' buttons: a picture that scales while pressed
// and clicks on touch-down, inside an engine menu. (The shared scaling button
// of the widgets folder replaces this once it has landed.)
#pragma once

#include <functional>
#include <string>

#include "ui/MenuItem.h"

namespace glen {
class Sprite;
}

class PressButton : public glen::MenuItem {
public:
    static glen::Ptr<PressButton> create(const std::string& picture, std::function<void()> onPress,
                                         float pressedScale = 0.95f);
    bool initButton(const std::string& picture, std::function<void()> onPress, float pressedScale);

    void selected() override;
    void unselected() override;
    glen::Sprite* face() const { return face_; }

private:
    glen::Sprite* face_ = nullptr;
    float pressedScale_ = 0.95f;
};
