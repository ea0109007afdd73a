// Straight-line moves of a node's position.
//
// MoveBy is relative: every step adds the part of the offset that the step
// covers, so two moves running on one node at once (a spawn of an upward and a
// sideways move, or a move started while another is under way) add up, and a
// move that runs alone still ends exactly on start + offset. MoveTo is
// absolute: it interpolates from the position the node has when the action
// starts and ends exactly on its destination.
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
    // Captured at start. For a relative move base_ is the start position plus
    // everything other movers have added since; lastSet_ is the position this
    // move put the node at on its previous step.
    Vec2 start_, delta_, end_;
    double baseX_ = 0, baseY_ = 0;
    Vec2 lastSet_;
    bool relative_ = true;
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
    MoveTo(double duration, Vec2 position) : MoveBy(duration, {}), destination_(position) { relative_ = false; }
    Vec2 destination_;
};

} // namespace glen
