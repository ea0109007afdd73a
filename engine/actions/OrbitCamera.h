// The picture seen turning about its vertical axis, as a camera orbiting it
// would show it. Angle Z is the turn (0: facing the viewer, 90: edge-on, 180:
// from behind); it is drawn as the node's horizontal turn factor cos(Z), so
// past 90 degrees the picture shows mirrored. Angle X (the camera's height)
// and the radius (its distance) are kept for callers but do not change the
// flat drawing. The factor is exact at multiples of 90 degrees: a turn that
// ends at 90 leaves the picture exactly edge-on.
#pragma once

#include "actions/ActionInterval.h"

namespace glen {

class OrbitCamera : public ActionInterval {
public:
    static Ptr<OrbitCamera> create(double duration, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                   float angleX, float deltaAngleX);

    void applyProgress(double progress) override;
    Ptr<Action> clone() const override;
    // Turns back from the end angles to the start angles.
    Ptr<Action> reverse() const override;

    // The horizontal factor for a turn of `degrees`.
    static float turnFactor(double degrees);

private:
    OrbitCamera(double duration, float radius, float deltaRadius, float angleZ, float deltaAngleZ, float angleX,
                float deltaAngleX)
        : ActionInterval(duration), radius_(radius), deltaRadius_(deltaRadius), angleZ_(angleZ),
          deltaAngleZ_(deltaAngleZ), angleX_(angleX), deltaAngleX_(deltaAngleX) {}
    float radius_, deltaRadius_, angleZ_, deltaAngleZ_, angleX_, deltaAngleX_;
};

} // namespace glen
