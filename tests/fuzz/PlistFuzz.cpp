// The property-list reader, which reads the record files, the sprite sheets and
// the particle descriptions. A document that parses must serialise to a text
// that parses back. The first write mends what XML cannot carry (broken UTF-8
// becomes U+FFFD, which can move a key in the byte order of the keys); from the
// second write on, the text no longer changes.
#include "FuzzSupport.h"
#include "resources/Plist.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    const auto parsed = glen::Plist::tryParse(fuzz::text(data, size), "fuzz input");
    if (!parsed) return 0;
    const auto once = glen::Plist::tryParse(glen::Plist::serialize(*parsed), "written once");
    if (!once) std::abort();
    const std::string written = glen::Plist::serialize(*once);
    const auto twice = glen::Plist::tryParse(written, "written twice");
    if (!twice || glen::Plist::serialize(*twice) != written) std::abort();
    return 0;
}
