// A named rectangle of a texture, as sprite sheets describe them.
#pragma once

#include <string>

#include "core/Geometry.h"
#include "render/Texture.h"

namespace glen {

class SpriteFrame : public Ref {
public:
    // `rect` in texture pixels, y from the top of the picture.
    static Ptr<SpriteFrame> create(Texture* texture, const Rect& rect, const std::string& name = {});

    Texture* texture() const { return texture_.get(); }
    const Rect& rect() const { return rect_; }
    const std::string& name() const { return name_; }

private:
    Ptr<Texture> texture_;
    Rect rect_;
    std::string name_;
};

} // namespace glen
