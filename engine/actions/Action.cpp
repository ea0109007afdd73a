/*
 * Binds an action to its target and unbinds it; stopping leaves done_ as it was.
 */
#include "actions/Action.h"

namespace glen {

void Action::startWithTarget(Node* target) {
    target_ = target;
    done_ = false;
}

void Action::stop() { target_ = nullptr; }

} // namespace glen
