// The engine a test runs on. The test main makes a fresh one before each test
// and destroys it after; a test that needs another fresh engine midway (or one
// with a pinned clock) restarts it. References to the old engine's services
// are dead afterwards.
#pragma once

#include <memory>

#include "core/Clock.h"
#include "director/Engine.h"

namespace glen::test {

Engine& restartEngine(std::unique_ptr<WallClock> clock = nullptr);
// Destroys the test's engine; the test main makes the next test a new one.
void destroyEngine();

} // namespace glen::test
