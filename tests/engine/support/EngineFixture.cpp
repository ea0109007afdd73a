/*
 * Builds and tears down the engine around each test: paths first, then the headless host, then a
 * running scene, with release in the reverse order.
 */
#include "support/EngineFixture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <random>

#include "director/Director.h"
#include "render/SpriteFrameCache.h"
#include "render/TextureCache.h"
#include "resources/FileUtils.h"

namespace glen::test {

void EngineFixture::SetUp() {
    std::random_device rd;
    // A random number in the name keeps fixtures of concurrent processes out of each other's
    // folder.
    dir_ = std::filesystem::temp_directory_path() / ("glen-test-" + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
    FileUtils::instance().setSearchPaths({dir_.string()});
    FileUtils::instance().setWritablePath(dir_.string());
    host_ = std::make_unique<HeadlessHost>(true); // engine tests probe the frames they step
    scene_ = Scene::create();
    Director::getInstance()->runWithScene(scene_.get());
}

void EngineFixture::TearDown() {
    scene_.reset();
    host_.reset(); // the scenes, textures and sprite frames go with its surface
    // Passing an error code makes a failed cleanup go unreported instead of throwing out of
    // TearDown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::string EngineFixture::writePicture(const std::string& name, int w, int h, Color4B c) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
    // The name may contain subfolders, so the parent is created before saving.
    const auto file = dir_ / name;
    std::filesystem::create_directories(file.parent_path());
    IMG_SavePNG(s, file.string().c_str());
    SDL_FreeSurface(s);
    return name;
}

} // namespace glen::test
