// A sprite button built from picture files (normal, pressed, disabled); an
// empty name leaves that state on the normal picture.
#pragma once

#include <string>

#include "ui/MenuItemSprite.h"

namespace glen {

class MenuItemImage : public MenuItemSprite {
public:
    static Ptr<MenuItemImage> create(const std::string& normal, const std::string& selected = {},
                                     const std::string& disabled = {}, Callback callback = {});
    static Ptr<MenuItemImage> create(const std::string& normal, const std::string& selected, Callback callback) {
        return create(normal, selected, {}, std::move(callback));
    }
    bool init(const std::string& normal, const std::string& selected, const std::string& disabled, Callback callback);
    std::string textureName() const override { return normalFile_; }

private:
    std::string normalFile_;
};

} // namespace glen
