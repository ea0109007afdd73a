// Rotation in degrees, clockwise on screen.
#pragma once

#include "actions/ActionInterval.h"

namespace glen {

class RotateBy : public ActionInterval {
public:
    static Ptr<RotateBy> create(double duration, float degrees);

    void startWithTarget(Node* target) override;
    void applyProgress(double progress) override;
    Ptr<Action> clone() const override;
    Ptr<Action> reverse() const override;

protected:
    template <typename T, typename... Args>
    friend Ptr<T> makePtr(Args&&... args);
    RotateBy(double duration, float degrees) : ActionInterval(duration), degrees_(degrees) {}
    float degrees_;
    float start_ = 0, end_ = 0;
};

// Turns to the given angle. The starting angle is first reduced modulo 360
// (keeping its sign), and the turn then goes the literal way to the target, not
// the shortest: rotate-to 720 turns twice, and repeating it keeps the node
// spinning, because each run starts again from the reduced angle.
class RotateTo : public RotateBy {
public:
    static Ptr<RotateTo> create(double duration, float degrees);

    void startWithTarget(Node* target) override;
    Ptr<Action> clone() const override;
    Ptr<Action> reverse() const override { return {}; }

private:
    template <typename T, typename... Args>
    friend Ptr<T> makePtr(Args&&... args);
    RotateTo(double duration, float degrees) : RotateBy(duration, degrees) {}
};

} // namespace glen
