// The sprite-sheet description reader: a property list turned into a texture
// name and named frames.
#include "FuzzSupport.h"
#include "render/SpriteSheet.h"
#include "resources/Plist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    const auto root = glen::Plist::tryParse(fuzz::text(data, size), "fuzz sheet");
    if (root) glen::SpriteSheet::fromDictionary(*root, "fuzz sheet");
    return 0;
}
