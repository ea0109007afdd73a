/*
 * Loads up to three picture files as sprites and hands them to MenuItemSprite, which does the rest
 * of the button's work.
 */
#include "ui/MenuItemImage.h"

#include "scene/Sprite.h"

namespace glen {

Ptr<MenuItemImage> MenuItemImage::create(const std::string& normal, const std::string& selected,
                                         const std::string& disabled, Callback callback) {
    return makeRef<MenuItemImage>(normal, selected, disabled, std::move(callback));
}

bool MenuItemImage::init(const std::string& normal, const std::string& selected, const std::string& disabled,
                         Callback callback) {
    normalFile_ = normal;
    auto load = [](const std::string& file) { return file.empty() ? Ptr<Sprite>() : Sprite::create(file); };
    auto n = load(normal), s = load(selected), d = load(disabled);
    // n, s and d keep the new sprites alive until the base has stored its own references to them.
    return MenuItemSprite::init(n.get(), s.get(), d.get(), std::move(callback));
}

} // namespace glen
