// The pet list in a real window (SDL's dummy video driver): the mouse wheel
// and a mouse drag scroll it, a click selects a card.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <random>

#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "data/RecordCodec.h"
#include "data/RecordFiles.h"
#include "desktop/WindowHost.h"
#include "director/Director.h"
#include "resources/FileUtils.h"
#include "resources/Plist.h"
#include "squad/ConfigScene.h"
#include "squad/CwpzLayer.h"
#include "storage/KeyValueStore.h"

namespace {

class WindowList : public ::testing::Test {
protected:
    // Fills a throwaway directory with twenty pets, opens a real window and starts the squad
    // screen on its pet list. A skip or a failed assertion in here keeps the test body from
    // running, but TearDown still runs, so it has to cope with members that were never set.
    void SetUp() override {
#ifndef MARBLEGLEN_RESOURCE_DIR
        GTEST_SKIP() << "the game's resource pack is not part of this build";
#else
        // The random suffix gives each run a directory of its own, so runs at the same time do not
        // share pet files.
        std::random_device rd;
        dir_ = std::filesystem::temp_directory_path() / ("squad-window-" + std::to_string(rd()));
        std::filesystem::create_directories(dir_);
        auto& files = glen::FileUtils::instance();
        files.setSearchPaths({dir_.string(), MARBLEGLEN_RESOURCE_DIR});
        files.setWritablePath(dir_.string());
        host_ = std::make_unique<glen::WindowHost>();
        if (!host_->open("squad")) GTEST_SKIP() << "no window can be opened here";
        auto& store = glen::KeyValueStore::shared();
        store.setBool(profile::first, true);
        store.setInt(profile::HEROLV, 2);
        store.setInt(profile::PETTYPE, 0);
        glen::PlistValue::Dictionary dict;
        // Twenty equal cards, pets 0 to 19, give the list something to scroll; only the names
        // differ.
        for (int i = 0; i < 20; ++i) {
            PetRecord pet;
            pet.type = 1;
            pet.level = 1;
            pet.picture = 1;
            pet.name = "宠" + std::to_string(i);
            dict[RecordFiles::petKey(i)] = RecordCodec::encode(pet);
        }
        ASSERT_TRUE(glen::Plist::writeFile(dict, RecordFiles::writablePath(RecordFiles::kPetFile)));
        // PETNUM holds the highest pet number, not the count: twenty pets, keys 0 to 19, give 19.
        store.setInt(profile::PETNUM, 19);
        // The tab is chosen before the scene is created; pets() relies on it, since its cast
        // expects the pet panel.
        GameData::shareGameData()->g_configTab = 2;
        scene_ = ConfigScene::scene();
        glen::Director::getInstance()->runWithScene(scene_.get());
        for (int i = 0; i < 3; ++i) host_->step();
        // SDL numbers windows from 1 and returns null for an unknown id, so the loop stops at the
        // first window that exists.
        for (uint32_t id = 1; id < 16 && !window_; ++id) window_ = SDL_GetWindowFromID(id);
        ASSERT_NE(window_, nullptr);
#endif
    }
    void TearDown() override {
        scene_.reset();
        host_.reset();
        // With an error code remove_all reports a failure instead of throwing, so a leftover file
        // cannot fail the test here.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // Returns null when the screen shows another panel than the pet list, or when the scene holds
    // no ConfigScene.
    CwpzLayer* pets() const {
        for (auto& c : scene_->getChildren())
            if (auto* screen = dynamic_cast<ConfigScene*>(c.get())) return dynamic_cast<CwpzLayer*>(screen->getPanel());
        return nullptr;
    }
    // A design point in window coordinates (what the mouse reports).
    SDL_Point toWindow(glen::Vec2 design) const {
        const glen::Vec2 pixel = glen::Director::getInstance()->screenFit().designToPixel(design);
        // The sizes start at 1 so that a failed query cannot cause a division by zero. On a dense
        // display the output has more pixels than the window has points: with 1280 pixels over 640
        // points, pixel 300 becomes point 150.
        int ww = 1, wh = 1, pw = 1, ph = 1;
        SDL_GetWindowSize(window_, &ww, &wh);
        SDL_GetRendererOutputSize(SDL_GetRenderer(window_), &pw, &ph);
        return {static_cast<int>(pixel.x * ww / pw), static_cast<int>(pixel.y * wh / ph)};
    }
    // Sends one left-button or motion event and runs one frame to have it handled. SDL_Event is a
    // union, so only the member that belongs to the type is filled in.
    void mouse(Uint32 type, glen::Vec2 design) {
        const SDL_Point p = toWindow(design);
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = p.x;
            e.motion.y = p.y;
            e.motion.windowID = SDL_GetWindowID(window_);
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = p.x;
            e.button.y = p.y;
            e.button.windowID = SDL_GetWindowID(window_);
        }
        SDL_PushEvent(&e);
        host_->step();
    }
    void wheel(glen::Vec2 design, float lines) {
        const SDL_Point p = toWindow(design);
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = SDL_GetWindowID(window_);
        // SDL carries the wheel amount both as a whole number and as a float; both are set so that
        // they agree.
        e.wheel.y = static_cast<Sint32>(lines);
        e.wheel.preciseY = lines;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        e.wheel.mouseX = p.x;
        e.wheel.mouseY = p.y;
        SDL_PushEvent(&e);
        host_->step();
    }

    std::filesystem::path dir_;
    std::unique_ptr<glen::WindowHost> host_;
    glen::Ptr<glen::Scene> scene_;
    SDL_Window* window_ = nullptr;
};

TEST_F(WindowList, WheelAndDragScrollAndAClickSelects) {
    CwpzLayer* panel = pets();
    ASSERT_NE(panel, nullptr);
    glen::ScrollView* list = panel->getPetList();
    const float top = list->getContentOffset().y;
    // Taken once from the list itself and not from its moving content, so the point stays valid
    // while the list scrolls.
    const glen::Vec2 inList = list->convertToWorldSpace({300, 170});

    wheel(inList, -2);
    // Window points round to whole pixels: the offset moves by two notches.
    EXPECT_FLOAT_EQ(list->getContentOffset().y, top + 2 * glen::ScrollView::kDefaultWheelStep);
    wheel(inList, 2);
    EXPECT_FLOAT_EQ(list->getContentOffset().y, top);

    // Without this the list could glide on after the release, and the offset would no longer match
    // the length of the drag.
    list->setDecelerationEnabled(false);
    mouse(SDL_MOUSEBUTTONDOWN, inList);
    // Six moves of 20 units make 120. The check below allows 3 units because toWindow cuts each
    // position to whole window points.
    for (int i = 1; i <= 6; ++i) mouse(SDL_MOUSEMOTION, inList + glen::Vec2{0, 20.f * i});
    mouse(SDL_MOUSEBUTTONUP, inList + glen::Vec2{0, 120});
    EXPECT_NEAR(list->getContentOffset().y, top + 120, 3);
    EXPECT_EQ(panel->getSelectedPet(), 0); // the drag clicked nothing

    // Finds a card to click after the drag: its point (300, 80) must lie inside the list's view,
    // at least 20 units from the upper and lower edge. The search runs down from 19, so pet 0,
    // which is selected already and would prove nothing, comes last. The result is -1 if no card
    // qualifies.
    const int shown = [&] {
        glen::Node* card = nullptr;
        for (int n = 19; n >= 0 && !card; --n) {
            glen::Node* c = panel->petCard(n);
            if (!c) continue;
            const glen::Vec2 mid = c->convertToWorldSpace({300, 80});
            const glen::Vec2 lo = list->convertToWorldSpace({0, 0});
            if (mid.y > lo.y + 20 && mid.y < lo.y + list->getViewSize().height - 20) card = c;
        }
        return card ? card->getTag() : -1;
    }();
    ASSERT_GE(shown, 0);
    const glen::Vec2 at = panel->petCard(shown)->convertToWorldSpace({300, 80});
    mouse(SDL_MOUSEBUTTONDOWN, at);
    mouse(SDL_MOUSEBUTTONUP, at);
    EXPECT_EQ(panel->getSelectedPet(), shown);
}

} // namespace
