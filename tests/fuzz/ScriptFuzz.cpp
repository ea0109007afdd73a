// The automation script parser: any text either parses or names its bad line.
#include "FuzzSupport.h"
#include "automation/Script.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    std::string error;
    const auto script = glen::Script::parse(fuzz::text(data, size), &error);
    if (!script && error.empty()) std::abort();
    return 0;
}
