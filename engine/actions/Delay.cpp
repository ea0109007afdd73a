/*
 * Creates a wait that takes time and leaves its target untouched.
 */
#include "actions/Delay.h"

namespace glen {

Ptr<Delay> Delay::create(double duration) { return makePtr<Delay>(duration); }

} // namespace glen
