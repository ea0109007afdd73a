/*
 * Evaluates a curve through points_ and puts the node at origin_ plus the result. Both variants
 * share pointAt and applyProgress; they differ in origin_, which is zero for absolute points and
 * the node's start position for offsets, and in how reverse builds its list.
 */
#include "actions/CardinalSpline.h"

#include <algorithm>
#include <cmath>

#include "scene/Node.h"

namespace glen {

Ptr<CardinalSplineTo> CardinalSplineTo::create(double duration, std::vector<Vec2> points, float tension) {
    if (points.empty()) return {};
    return makePtr<CardinalSplineTo>(duration, std::move(points), tension);
}

void CardinalSplineTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    origin_ = {};
}

Vec2 CardinalSplineTo::pointAt(double t) const {
    const size_t n = points_.size();
    // A single point has to leave here, since n - 2 below would wrap around as an unsigned value.
    // Progress outside 0 to 1 stays on an end point.
    if (n == 1 || t <= 0) return points_.front();
    if (t >= 1) return points_.back();
    const double position = t * double(n - 1);
    // With 5 points, t = 0.6 gives position 2.4, so i = 2 and u = 0.4. The cap keeps points_[i +
    // 1] in range if position rounds up to n - 1.
    const size_t i = std::min(n - 2, static_cast<size_t>(std::floor(position)));
    const double u = position - double(i);
    const Vec2& p0 = points_[i == 0 ? 0 : i - 1];
    const Vec2& p1 = points_[i];
    const Vec2& p2 = points_[i + 1];
    const Vec2& p3 = points_[std::min(n - 1, i + 2)];
    // Hermite form: the tangent at each point is the chord of its neighbours
    // scaled by (1 - tension) / 2.
    const double s = (1 - double(tension_)) / 2;
    const double u2 = u * u, u3 = u2 * u;
    const double h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u, h01 = -2 * u3 + 3 * u2, h11 = u3 - u2;
    auto axis = [&](float a0, float a1, float a2, float a3) {
        const double m1 = s * (double(a2) - a0), m2 = s * (double(a3) - a1);
        return float(h00 * a1 + h10 * m1 + h01 * a2 + h11 * m2);
    };
    return {axis(p0.x, p1.x, p2.x, p3.x), axis(p0.y, p1.y, p2.y, p3.y)};
}

void CardinalSplineTo::applyProgress(double t) {
    if (!target_) return;
    target_->setPosition(origin_ + pointAt(t));
}

Ptr<Action> CardinalSplineTo::clone() const { return create(duration_, points_, tension_); }

Ptr<Action> CardinalSplineTo::reverse() const {
    return create(duration_, std::vector<Vec2>(points_.rbegin(), points_.rend()), tension_);
}

Ptr<CardinalSplineBy> CardinalSplineBy::create(double duration, std::vector<Vec2> points, float tension) {
    if (points.empty()) return {};
    return makePtr<CardinalSplineBy>(duration, std::move(points), tension);
}

void CardinalSplineBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Read at every start, so a second run continues from where the node stands then.
    origin_ = target->getPosition();
}

Ptr<Action> CardinalSplineBy::clone() const { return create(duration_, points_, tension_); }

Ptr<Action> CardinalSplineBy::reverse() const {
    // Re-based on the last point, where the forward path leaves the node.
    std::vector<Vec2> back;
    // Offsets (0, 0), (10, 0), (10, 5) become (0, 0), (0, -5), (-10, -5).
    const Vec2 last = points_.back();
    for (auto it = points_.rbegin(); it != points_.rend(); ++it) back.push_back(*it - last);
    return create(duration_, std::move(back), tension_);
}

} // namespace glen
