// A picture shown filled to a percentage, and the action that moves the fill.
// A horizontal bar is cut from its left edge; a vertical one keeps its
// picture and only carries the percentage.
#pragma once

#include <string>

#include "actions/ActionInterval.h"
#include "scene/Sprite.h"

class FillBar : public glen::Sprite {
public:
    static glen::Ptr<FillBar> create(const std::string& file, bool horizontal);
    void setPercentage(float percent);
    float getPercentage() const { return percent_; }

private:
    glen::Rect full_;
    bool horizontal_ = true;
    float percent_ = 100;
};

// Progress to a percentage over a duration. A run that starts at 100 starts again from 0.
class FillTo : public glen::ActionInterval {
public:
    static glen::Ptr<FillTo> create(double duration, float percent);
    void startWithTarget(glen::Node* target) override;
    void applyProgress(double progress) override;
    glen::Ptr<glen::Action> clone() const override { return create(duration_, to_); }

private:
    explicit FillTo(double duration) : glen::ActionInterval(duration) {}
    float from_ = 0, to_ = 0;
};
