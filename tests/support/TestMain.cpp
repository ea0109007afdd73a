// The main of every test binary: SDL's dummy video and audio drivers, so the
// tests need no display or sound card, whether ctest or a person starts them.
// Screens send their service requests to a loopback port where nothing
// listens, so a trailmark-service running on its default port (or wherever
// the shell points the game) never answers a test; the online tests name
// their own service.
//
// Every test runs on an engine of its own, made before the test's fixture and
// destroyed after it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "TestEngine.h"

namespace glen::test {
namespace {
std::unique_ptr<Engine> testEngine;

class FreshEngine : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { restartEngine(); }
    void OnTestEnd(const ::testing::TestInfo&) override { destroyEngine(); }
};
} // namespace

void destroyEngine() { testEngine.reset(); }

Engine& restartEngine(std::unique_ptr<WallClock> clock) {
    testEngine.reset();
    testEngine = std::make_unique<Engine>(std::move(clock));
    return *testEngine;
}

} // namespace glen::test

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("MARBLEGLEN_SERVICE_URL", "http://127.0.0.1:1/Service/TrailmarkService?wsdl", 1);
#ifdef MARBLEGLEN_SOURCE_DIR
    setenv("MARBLEGLEN_SOURCE_DIR", MARBLEGLEN_SOURCE_DIR, 0);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new glen::test::FreshEngine);
    // Death tests run their statement in a child that hears no test events:
    // there is an engine from the start as well.
    glen::test::restartEngine();
    return RUN_ALL_TESTS();
}
