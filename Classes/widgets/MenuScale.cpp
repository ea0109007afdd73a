/*
 * Builds a menu item around a picture and scales that picture, not the item, on press and release.
 * Both factories end in initWithFace, which sizes the item to the picture and makes it a child. A
 * null picture is logged and yields an empty pointer.
 */
#include "widgets/MenuScale.h"

#include "core/Log.h"
#include "render/TextureCache.h"
#include "shell/Audio.h"

using namespace glen;

bool MenuScale::checkFace(Sprite* sprite) {
    if (sprite) return true;
    log("The MenuItem BackGround don't be null");
    return false;
}

Ptr<MenuScale> MenuScale::create(Sprite* sprite, Node* target, Callback handler, bool flag) {
    if (!checkFace(sprite)) return {};
    auto item = makePtr<MenuScale>();
    if (!item->initWithFace(sprite, std::move(handler), flag)) return {};
    return item;
}

Ptr<MenuScale> MenuScale::create(Sprite* sprite, bool flag) { return create(sprite, nullptr, Callback{}, flag); }

bool MenuScale::initWithFace(Sprite* sprite, Callback handler, bool flag) {
    // Tested again here because this method is public and can be called without the factory.
    if (!checkFace(sprite) || !MenuItem::init(std::move(handler))) return false;
    face = sprite;
    pressedScale = flag ? kPressedScaleDown : kPressedScaleUp;
    const Size size = sprite->getContentSize();
    setContentSize(size);
    // The centre anchor makes the picture scale about its middle, so it stays centred in the item.
    sprite->setAnchorPoint({0.5f, 0.5f});
    sprite->setPosition(size.width / 2, size.height / 2);
    addChild(sprite);
    return true;
}

void MenuScale::selected() {
    MenuItem::selected();
    face->setScale(pressedScale);
    Audio::sharedAudio()->playEffect(kClickSound);
}

void MenuScale::unselected() {
    face->setScale(1.0f);
    MenuItem::unselected();
}

void MenuScale::setTexture(const std::string& path) {
    Texture* texture = TextureCache::instance().textureForKey(path);
    if (!texture) {
        // Loaded at start-up; a miss is a packaging fault worth seeing, not a crash.
        log("MenuScale: texture %s is not loaded; loading it now", path.c_str());
        texture = TextureCache::instance().addImage(path);
    }
    // Only the picture changes; the item keeps the content size taken from its first face.
    face->setTexture(texture);
}
