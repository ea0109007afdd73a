// A label drawn from a character picture: the picture is a grid of cells of
// one size, read left to right and top to bottom, holding consecutive
// characters from `startChar` on (typically digits). Each character of the
// string is drawn as its cell, side by side. A character outside the grid
// keeps its place in the row but draws nothing.
#pragma once

#include <string>

#include "render/Texture.h"
#include "scene/Node.h"

namespace glen {

class LabelAtlas : public Node {
public:
    static Ptr<LabelAtlas> create(const std::string& text, const std::string& charMapFile, int itemWidth,
                                  int itemHeight, char startChar);
    bool init(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight, char startChar);

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }

    // The cell of a character in texture pixels (y from the top), or false when
    // the character is not in the picture.
    bool cellFor(char c, Rect& cell) const;
    Texture* getTexture() const { return texture_.get(); }

    void draw(Renderer& renderer, const AffineTransform& toWorld, uint8_t opacity) override;
    std::string text() const override { return text_; }
    std::string textureName() const override { return file_; }

private:
    std::string text_;
    std::string file_;
    Ptr<Texture> texture_;
    int itemWidth_ = 0, itemHeight_ = 0;
    unsigned char startChar_ = '0';
};

} // namespace glen
