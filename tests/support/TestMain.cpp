// The main of every test binary: SDL's dummy video and audio drivers, so the
// tests need no display or sound card, whether ctest or a person starts them.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
#ifdef MARBLEGLEN_SOURCE_DIR
    setenv("MARBLEGLEN_SOURCE_DIR", MARBLEGLEN_SOURCE_DIR, 0);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
