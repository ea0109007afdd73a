/*
 * Shows a percentage by narrowing the part of the texture that is drawn, and moves that percentage
 * over time through setPercentage.
 */
#include "board/FillBar.h"

#include <algorithm>

glen::Ptr<FillBar> FillBar::create(const std::string& file, bool horizontal) {
    auto bar = glen::Ptr<FillBar>::adopt(new FillBar());
    auto probe = glen::Sprite::create(file);
    if (!probe || !bar->initWithTexture(probe->getTexture(), probe->getTextureRect())) return {};
    bar->full_ = probe->getTextureRect();
    bar->horizontal_ = horizontal;
    return bar;
}

void FillBar::setPercentage(float percent) {
    percent_ = std::clamp(percent, 0.0f, 100.0f);
    if (!horizontal_) return;
    // Cut from the full rectangle, not the current one, or repeated cuts would multiply: a width
    // of 200 at 50 percent is 100 each time.
    glen::Rect cut = full_;
    cut.size.width = full_.size.width * percent_ / 100;
    setTextureRect(cut);
}

glen::Ptr<FillTo> FillTo::create(double duration, float percent) {
    auto action = glen::Ptr<FillTo>::adopt(new FillTo(duration));
    action->to_ = percent;
    return action;
}

void FillTo::startWithTarget(glen::Node* target) {
    glen::ActionInterval::startWithTarget(target);
    auto* bar = dynamic_cast<FillBar*>(target);
    from_ = bar ? bar->getPercentage() : 0;
    // From a full bar, a run to 60 therefore climbs from 0 to 60 instead of falling.
    if (from_ >= 100) from_ = 0;
}

void FillTo::applyProgress(double progress) {
    if (auto* bar = dynamic_cast<FillBar*>(target_)) bar->setPercentage(float(from_ + (to_ - from_) * progress));
}
