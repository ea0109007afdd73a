// The root of a running tree. Scenes fill the design area.
#pragma once

#include "scene/Node.h"

namespace glen {

class Scene : public Node {
public:
    static Ptr<Scene> create();
    bool init() override;

    // Transitions: a scene that takes the outgoing scene over (and ends its
    // life itself) answers true, and one that tells the incoming scene when
    // its entrance is over answers true to the second question.
    virtual bool adoptsOutgoingScene(Scene* outgoing) { return false; }
    virtual bool deliversTransitionFinished() const { return false; }
};

} // namespace glen
