#include "actions/Delay.h"

namespace glen {

Ptr<Delay> Delay::create(double duration) { return Ptr<Delay>::adopt(new Delay(duration)); }

} // namespace glen
