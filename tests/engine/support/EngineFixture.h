// A headless engine for one test: a fresh director and caches, a temporary
// resource folder (also the writable directory) that the test fills with the
// pictures it needs, and a running empty scene to add nodes to.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/Color.h"
#include "desktop/HeadlessHost.h"
#include "scene/Scene.h"

namespace glen::test {

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a solid-colour PNG under the resource folder and returns its name.
    std::string writePicture(const std::string& name, int w, int h, Color4B color);
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    HeadlessHost& host() { return *host_; }
    Scene* scene() { return scene_.get(); }
    void frames(int n) { host_->stepFrames(n); }

    std::filesystem::path dir_;
    std::unique_ptr<HeadlessHost> host_;
    Ptr<Scene> scene_;
};

} // namespace glen::test
