/*
 * Each step works out the turn angle from the progress, reduces it to a factor and hands that to
 * the node. The angles come from the constructor, not from the node, so there is nothing to
 * capture at start.
 */
#include "actions/OrbitCamera.h"

#include <cmath>
#include <numbers>

#include "scene/Node.h"

namespace glen {

Ptr<OrbitCamera> OrbitCamera::create(double duration, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                     float angleX, float deltaAngleX) {
    // The constructor is private and makePtr is no friend here, so the object is built in place
    // and adopted.
    return Ptr<OrbitCamera>::adopt(
        new OrbitCamera(duration, radius, deltaRadius, angleZ, deltaAngleZ, angleX, deltaAngleX));
}

float OrbitCamera::turnFactor(double degrees) {
    // fmod keeps the sign: -90 stays -90, then becomes 270 and gives exactly 0.
    double reduced = std::fmod(degrees, 360.0);
    if (reduced < 0) reduced += 360;
    // cos of these in radians is only close to 0 or -1; edge-on must be exact.
    if (reduced == 0) return 1;
    if (reduced == 90 || reduced == 270) return 0;
    if (reduced == 180) return -1;
    return float(std::cos(reduced * std::numbers::pi / 180));
}

void OrbitCamera::applyProgress(double t) {
    if (!target_) return;
    const double z = t == 1 ? double(angleZ_) + deltaAngleZ_ : angleZ_ + deltaAngleZ_ * t;
    target_->setTurnScaleX(turnFactor(z));
}

Ptr<Action> OrbitCamera::clone() const {
    return create(duration_, radius_, deltaRadius_, angleZ_, deltaAngleZ_, angleX_, deltaAngleX_);
}

Ptr<Action> OrbitCamera::reverse() const {
    // An orbit from 30 by 60 turns back from 90 by -60.
    return create(duration_, radius_ + deltaRadius_, -deltaRadius_, angleZ_ + deltaAngleZ_, -deltaAngleZ_,
                  angleX_ + deltaAngleX_, -deltaAngleX_);
}

} // namespace glen
