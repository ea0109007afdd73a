// The main of every test binary: SDL's dummy video and audio drivers, so the
// tests need no display or sound card, whether ctest or a person starts them.
// Screens send their service requests to a loopback port where nothing
// listens, so a trailmark-service running on its default port (or wherever
// the shell points the game) never answers a test; the online tests name
// their own service.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("MARBLEGLEN_SERVICE_URL", "http://127.0.0.1:1/Service/TrailmarkService?wsdl", 1);
#ifdef MARBLEGLEN_SOURCE_DIR
    setenv("MARBLEGLEN_SOURCE_DIR", MARBLEGLEN_SOURCE_DIR, 0);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
