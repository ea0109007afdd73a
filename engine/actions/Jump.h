// Parabolic hops. The node travels the offset in a straight line while making
// `jumps` hops of `height` units on top of it; each hop lands back on the line,
// and the last frame lands exactly on the end point.
#pragma once

#include "actions/ActionInterval.h"
#include "core/Geometry.h"

namespace glen {

class JumpBy : public ActionInterval {
public:
    static Ptr<JumpBy> create(double duration, Vec2 offset, float height, int jumps);

    void startWithTarget(Node* target) override;
    void applyProgress(double progress) override;
    Ptr<Action> clone() const override;
    Ptr<Action> reverse() const override;

protected:
    template <typename T, typename... Args>
    friend Ptr<T> makePtr(Args&&... args);
    JumpBy(double duration, Vec2 offset, float height, int jumps)
        : ActionInterval(duration), offset_(offset), height_(height), jumps_(jumps < 1 ? 1 : jumps) {}
    Vec2 offset_;
    float height_;
    int jumps_;
    Vec2 start_, delta_, end_;
};

class JumpTo : public JumpBy {
public:
    static Ptr<JumpTo> create(double duration, Vec2 position, float height, int jumps);

    void startWithTarget(Node* target) override;
    Ptr<Action> clone() const override;
    Ptr<Action> reverse() const override { return {}; }

private:
    template <typename T, typename... Args>
    friend Ptr<T> makePtr(Args&&... args);
    JumpTo(double duration, Vec2 position, float height, int jumps)
        : JumpBy(duration, {}, height, jumps), destination_(position) {}
    Vec2 destination_;
};

} // namespace glen
