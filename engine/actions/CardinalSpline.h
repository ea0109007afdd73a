// Moves a node along a cardinal spline through control points. The curve
// passes through every point; `tension` 0 gives the Catmull-Rom curve, 1
// straight lines between the points. Each segment between two neighbouring
// points takes the same share of the duration. The end points count as their
// own outer neighbours, so the path starts on the first point and ends
// exactly on the last.
#pragma once

#include <vector>

#include "actions/ActionInterval.h"
#include "core/Geometry.h"

namespace glen {

// Points are positions in the parent's space. The node is placed on the first
// point when the action starts.
class CardinalSplineTo : public ActionInterval {
public:
    // None without points.
    static Ptr<CardinalSplineTo> create(double duration, std::vector<Vec2> points, float tension);

    void startWithTarget(Node* target) override;
    void applyProgress(double progress) override;
    Ptr<Action> clone() const override;
    // The same path run from its last point to its first.
    Ptr<Action> reverse() const override;

    const std::vector<Vec2>& points() const { return points_; }
    // The point of the path at `progress`, before any offset is added.
    Vec2 pointAt(double progress) const;

protected:
    template <typename T, typename... Args>
    friend Ptr<T> makePtr(Args&&... args);
    CardinalSplineTo(double duration, std::vector<Vec2> points, float tension)
        : ActionInterval(duration), points_(std::move(points)), tension_(tension) {}
    std::vector<Vec2> points_;
    float tension_;
    // Added to every point (the start position for the relative variant).
    Vec2 origin_;
};

// Points are offsets from the position the node has when the action starts
// (the first is usually (0, 0)).
class CardinalSplineBy : public CardinalSplineTo {
public:
    static Ptr<CardinalSplineBy> create(double duration, std::vector<Vec2> points, float tension);

    void startWithTarget(Node* target) override;
    Ptr<Action> clone() const override;
    // Back along the same path to where the node started.
    Ptr<Action> reverse() const override;

private:
    template <typename T, typename... Args>
    friend Ptr<T> makePtr(Args&&... args);
    CardinalSplineBy(double duration, std::vector<Vec2> points, float tension)
        : CardinalSplineTo(duration, std::move(points), tension) {}
};

} // namespace glen
