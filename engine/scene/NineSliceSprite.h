// A picture stretched to any size without distorting its border: cap insets
// cut it into 3 x 3 pieces; the corners keep their pixel size, the edges
// stretch along one axis and the centre along both. When the preferred size
// is smaller than the corners, the corners shrink in proportion.
#pragma once

#include <string>

#include "render/Texture.h"
#include "scene/Node.h"

namespace glen {

class NineSliceSprite : public Node {
public:
    // `capInsets`: the centre piece in picture pixels (y from the top). An empty
    // rectangle takes the middle third each way.
    static Ptr<NineSliceSprite> create(const std::string& file, Rect capInsets = {});
    static Ptr<NineSliceSprite> createWithTexture(Texture* texture, Rect textureRect, Rect capInsets = {});
    bool init(Texture* texture, Rect textureRect, Rect capInsets, std::string name);

    void setPreferredSize(Size size) { setContentSize(size); }
    Size getPreferredSize() const { return contentSize_; }
    void setCapInsets(Rect insets);
    const Rect& getCapInsets() const { return insets_; }
    Size getOriginalSize() const { return rect_.size; }

    void draw(Renderer& renderer, const AffineTransform& toWorld, uint8_t opacity) override;
    std::string textureName() const override { return name_; }

private:
    Ptr<Texture> texture_;
    Rect rect_;   // the picture inside its texture
    Rect insets_; // relative to rect_
    std::string name_;
};

} // namespace glen
