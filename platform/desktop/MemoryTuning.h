// Start-up settings of the C library's allocator for a program that decodes
// many large pictures on worker threads.
#pragma once

namespace glen {

// Call once at start-up, before any thread starts. Decoded pictures (hundreds
// of kilobytes to several megabytes each) are freed on the main thread once
// uploaded; left to glibc's defaults, the threshold for giving such blocks
// their own mapping rises with every large free, after which they come from
// the decoder threads' arenas and stay resident there. A fixed threshold
// maps each large block on its own and returns it to the system when freed.
void tuneMemoryForPictures();

} // namespace glen
