// A horizontal slider: the track picture gives its size, the progress
// picture fills it from the left up to the value, and the thumb sits at the
// value. A touch on the track (or the thumb) moves the value to the finger
// and drags it from there. The value-changed callback runs for each change
// the player makes, not for setValue().
#pragma once

#include <functional>
#include <string>

#include "input/Touch.h"
#include "input/TouchDispatcher.h"
#include "scene/Sprite.h"

namespace glen {

class Slider : public Node {
public:
    using Callback = std::function<void(Slider*, float value)>;

    static Ptr<Slider> create(const std::string& track, const std::string& progress, const std::string& thumb);
    static Ptr<Slider> create(Sprite* track, Sprite* progress, Sprite* thumb);
    bool init(Sprite* track, Sprite* progress, Sprite* thumb);

    void setMinimumValue(float v);
    void setMaximumValue(float v);
    float getMinimumValue() const { return min_; }
    float getMaximumValue() const { return max_; }
    // Clamped to the range.
    void setValue(float v);
    float getValue() const { return value_; }

    void setValueChangedCallback(Callback callback) { callback_ = std::move(callback); }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    void setTouchPriority(int priority);
    int getTouchPriority() const { return priority_; }

    Sprite* getThumb() const { return thumb_.get(); }
    Sprite* getProgress() const { return progress_.get(); }

    void onEnter() override;
    void onExit() override;

private:
    bool touchBegan(const Touch& touch);
    void follow(const Touch& touch);
    void layout();

    Ptr<Sprite> track_, progress_, thumb_;
    Rect progressRect_;
    Callback callback_;
    float min_ = 0, max_ = 1, value_ = 0;
    bool enabled_ = true, tracking_ = false;
    int priority_ = TouchDispatcher::kMenuPriority;
    int handler_ = 0;
};

} // namespace glen
