#include "desktop/MemoryTuning.h"

#include <cstdlib> // defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace glen {

void tuneMemoryForPictures() {
#if defined(__GLIBC__)
    // 128 KiB: a 256 x 128 picture or larger gets its own mapping. Setting it
    // also stops glibc from raising the threshold as large blocks are freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

} // namespace glen
