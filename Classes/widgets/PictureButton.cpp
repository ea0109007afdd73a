/*
 * Loads the picture first and wraps it in a button only if that worked, so callers must check for
 * an empty pointer. The second overload adapts a callback without arguments and passes through the
 * first.
 */
#include "widgets/PictureButton.h"

#include "core/Log.h"
#include "scene/Sprite.h"

namespace widgets {

glen::Ptr<MenuScale> pictureButton(const std::string& picture, glen::MenuItem::Callback callback, bool plain) {
    auto face = glen::Sprite::create(picture);
    if (!face) {
        glen::log("button picture %s is missing", picture.c_str());
        return {};
    }
    if (plain) return MenuScale::create(face.get(), nullptr, std::move(callback), true);
    return MenuScaleItem::create(face.get(), nullptr, std::move(callback), true);
}

glen::Ptr<MenuScaleItem> pictureButton(const std::string& picture, std::function<void()> onPress) {
    auto button = pictureButton(
        picture,
        [fn = std::move(onPress)](glen::MenuItem*) {
            if (fn) fn();
        },
        false);
    // The cast holds because plain is false above, which leads to MenuScaleItem; an empty result
    // stays empty.
    return glen::Ptr<MenuScaleItem>(static_cast<MenuScaleItem*>(button.get()));
}

} // namespace widgets
