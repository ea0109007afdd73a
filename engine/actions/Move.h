// Straight-line moves of a node's position. Both interpolate from the position
// the node has when the action starts, so the end position is exact.
#pragma once

#include "actions/ActionInterval.h"
#include "core/Geometry.h"

namespace glen {

class MoveBy : public ActionInterval {
public:
    static Ptr<MoveBy> create(double duration, Vec2 offset);

    void startWithTarget(Node* target) override;
    void applyProgress(double progress) override;
    Ptr<Action> clone() const override;
    // A move by the negated offset over the same time.
    Ptr<Action> reverse() const override;

protected:
    template <typename T, typename... Args>
    friend Ptr<T> makePtr(Args&&... args);
    MoveBy(double duration, Vec2 offset) : ActionInterval(duration), offset_(offset) {}
    Vec2 offset_;
    // Captured at start; the last frame lands on end_ exactly.
    Vec2 start_, delta_, end_;
};

// Moves to an absolute position (in the parent's space). It has no reverse:
// where it came from is only known once it runs.
class MoveTo : public MoveBy {
public:
    static Ptr<MoveTo> create(double duration, Vec2 position);

    void startWithTarget(Node* target) override;
    Ptr<Action> clone() const override;
    Ptr<Action> reverse() const override { return {}; }

private:
    template <typename T, typename... Args>
    friend Ptr<T> makePtr(Args&&... args);
    MoveTo(double duration, Vec2 position) : MoveBy(duration, {}), destination_(position) {}
    Vec2 destination_;
};

} // namespace glen
