// An on/off switch: the "on" picture (left of the thumb) and the "off"
// picture (right of it) slide with the thumb inside the mask picture's
// rectangle, which gives the switch its size; everything outside that
// rectangle is cut off. Optional labels ride on the two halves. A tap toggles
// it; dragging the thumb and letting go sets it to the nearer side. The
// value-changed callback runs when the player changed the value, not for
// setOn().
#pragma once

#include <functional>
#include <string>

#include "input/Touch.h"
#include "input/TouchDispatcher.h"
#include "scene/Sprite.h"

namespace glen {

class Switch : public Node {
public:
    using Callback = std::function<void(Switch*, bool on)>;
    static constexpr float kSlideSeconds = 0.2f;

    static Ptr<Switch> create(const std::string& mask, const std::string& on, const std::string& off,
                              const std::string& thumb, Node* onLabel = nullptr, Node* offLabel = nullptr);
    static Ptr<Switch> create(Sprite* mask, Sprite* on, Sprite* off, Sprite* thumb, Node* onLabel = nullptr,
                              Node* offLabel = nullptr);
    bool init(Sprite* mask, Sprite* on, Sprite* off, Sprite* thumb, Node* onLabel, Node* offLabel);

    // `animated` slides the thumb over kSlideSeconds; otherwise it jumps.
    void setOn(bool on, bool animated = false);
    bool isOn() const { return on_; }
    void setValueChangedCallback(Callback callback) { callback_ = std::move(callback); }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    void setTouchPriority(int priority);
    int getTouchPriority() const { return priority_; }

    // Where the thumb is: 0 all the way off, 1 all the way on.
    float thumbPosition() const { return position_; }
    Sprite* getThumb() const { return thumb_.get(); }

    void onEnter() override;
    void onExit() override;
    void visit(Renderer& renderer, const AffineTransform& parentToWorld, uint8_t parentOpacity) override;

private:
    bool touchBegan(const Touch& touch);
    void touchMoved(const Touch& touch);
    void touchEnded(const Touch& touch);
    void touchCancelled(const Touch& touch);
    void layout();
    void slide(float dt);
    float travel() const;

    Ptr<Sprite> mask_, onPicture_, offPicture_, thumb_;
    Ptr<Node> onLabel_, offLabel_;
    Callback callback_;
    bool on_ = true;
    bool enabled_ = true;
    float position_ = 1, target_ = 1;
    int priority_ = TouchDispatcher::kMenuPriority;
    int handler_ = 0;
    bool tracking_ = false, dragged_ = false;
    float grab_ = 0; // finger x minus the thumb's x when the drag began
};

} // namespace glen
