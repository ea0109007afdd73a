// Scale changes, uniform or per axis. ScaleTo ends on the given scale; ScaleBy
// multiplies the scale the node has when the action starts.
#pragma once

#include "actions/ActionInterval.h"

namespace glen {

class ScaleTo : public ActionInterval {
public:
    static Ptr<ScaleTo> create(double duration, float scale) { return create(duration, scale, scale); }
    static Ptr<ScaleTo> create(double duration, float scaleX, float scaleY);

    void startWithTarget(Node* target) override;
    void applyProgress(double progress) override;
    Ptr<Action> clone() const override;

protected:
    template <typename T, typename... Args>
    friend Ptr<T> makePtr(Args&&... args);
    ScaleTo(double duration, float x, float y) : ActionInterval(duration), x_(x), y_(y) {}
    // The end scale, or for ScaleBy the factors.
    float x_, y_;
    float startX_ = 1, startY_ = 1, endX_ = 1, endY_ = 1;
};

class ScaleBy : public ScaleTo {
public:
    static Ptr<ScaleBy> create(double duration, float factor) { return create(duration, factor, factor); }
    static Ptr<ScaleBy> create(double duration, float factorX, float factorY);

    void startWithTarget(Node* target) override;
    Ptr<Action> clone() const override;
    // Scales by the inverse factors; none when a factor is 0.
    Ptr<Action> reverse() const override;

private:
    template <typename T, typename... Args>
    friend Ptr<T> makePtr(Args&&... args);
    ScaleBy(double duration, float x, float y) : ScaleTo(duration, x, y) {}
};

} // namespace glen
