#include "map/ScreenLinks.h"

#include "actions/Actions.h"
#include "core/Log.h"
#include "shell/Audio.h"
#include "director/Director.h"
#include "director/TransitionFade.h"
#include "scene/Sprite.h"
#include "ui/MenuItemSprite.h"

#if __has_include("board/GameMain.h")
#include "board/GameMain.h"
#define MARBLEGLEN_HAS_BATTLE 1
#endif
#if __has_include("scene/ParticleSystem.h")
#include "scene/ParticleSystem.h"
#define MARBLEGLEN_HAS_PARTICLES 1
#endif

namespace screens {

glen::Ptr<glen::Scene> battleScene() {
#ifdef MARBLEGLEN_HAS_BATTLE
    return GameMain::scene();
#else
    glen::log("the battle scene is not part of this build");
    return {};
#endif
}

void replaceWithFade(glen::Scene* next) {
    if (!next) return;
    auto fade = glen::TransitionFade::create(1.0f, next);
    glen::Director::getInstance()->replaceScene(fade.get());
}

namespace {

// The face is a child centred in the item, so scaling it leaves the touch
// area where it is.
class PressButton : public glen::MenuItem {
public:
    bool init(const std::string& picture, Callback callback, float pressedScale) {
        if (!glen::MenuItem::init(std::move(callback))) return false;
        face_ = glen::Sprite::create(picture);
        if (!face_) return false;
        pressedScale_ = pressedScale;
        const glen::Size size = face_->getContentSize();
        setContentSize(size);
        setAnchorPoint({0.5f, 0.5f});
        face_->setAnchorPoint({0.5f, 0.5f});
        face_->setPosition(size.width / 2, size.height / 2);
        addChild(face_.get());
        return true;
    }
    void selected() override {
        glen::MenuItem::selected();
        face_->setScale(pressedScale_);
        face_->runAction(glen::Sequence::create(glen::ScaleTo::create(0.1, 1.2f, 0.9f), glen::ScaleTo::create(0.1, 1.0f, 1.2f),
                                                glen::ScaleTo::create(0.1, 1.2f, 0.9f), glen::ScaleTo::create(0.1, 1.0f)));
        Audio::sharedAudio()->playEffect("Sound/Button.mp3");
    }
    void unselected() override {
        face_->setScale(1.0f);
        glen::MenuItem::unselected();
    }
    std::string textureName() const override { return face_->textureName(); }
    glen::Sprite* face() const { return face_.get(); }

private:
    glen::Ptr<glen::Sprite> face_;
    float pressedScale_ = 0.95f;
};

} // namespace

glen::Ptr<glen::MenuItem> pressButton(const std::string& picture, glen::MenuItem::Callback callback,
                                      float pressedScale) {
    return glen::makeRef<PressButton>(picture, std::move(callback), pressedScale);
}

glen::Sprite* buttonFace(glen::MenuItem* button) {
    auto* b = dynamic_cast<PressButton*>(button);
    return b ? b->face() : nullptr;
}

glen::Ptr<glen::Node> particles(const std::string& descriptionFile) {
#ifdef MARBLEGLEN_HAS_PARTICLES
    if (auto system = glen::ParticleSystem::create(descriptionFile)) return system;
#endif
    (void)descriptionFile;
    return glen::Node::create();
}

} // namespace screens
