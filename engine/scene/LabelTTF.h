// A text label drawn with a TrueType font (UTF-8, Chinese included). The text
// is laid out into lines (wrapped at the box width when one is given, and at
// every "\n"), aligned horizontally inside the box, optionally outlined, and
// rendered into a texture the label owns when it is next drawn (or its
// texture asked for) after the text, font, size, colours, outline or box
// changed: the layout, and so the content size, follows each change at once.
// The node's colour is the text colour. Font names resolve as described in
// LabelFontCache.h.
#pragma once

#include <string>
#include <vector>

#include "render/Texture.h"
#include "scene/Node.h"

namespace glen {

enum class TextAlignment { Left, Center, Right };

class LabelTTF : public Node {
public:
    // `dimensions`: width 0 = one line per paragraph, as wide as the text;
    // height 0 = as tall as the text. A fixed height keeps the text at its top
    // and cuts what does not fit.
    static Ptr<LabelTTF> create(const std::string& text, const std::string& fontName, float fontSize,
                                Size dimensions = {}, TextAlignment alignment = TextAlignment::Left);

    bool init(const std::string& text, const std::string& fontName, float fontSize, Size dimensions,
              TextAlignment alignment);
    ~LabelTTF() override;

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return fontName_; }
    void setFontSize(float size);
    float getFontSize() const { return fontSize_; }
    void setDimensions(Size dimensions);
    Size getDimensions() const { return dimensions_; }
    void setHorizontalAlignment(TextAlignment alignment);
    TextAlignment getHorizontalAlignment() const { return alignment_; }
    void setColor(Color3B color) override;
    // An outline of `thickness` pixels around every glyph.
    void enableOutline(Color4B color, int thickness);
    void disableOutline();

    // The lines the text was laid out in (after wrapping).
    const std::vector<std::string>& lines() const { return lines_; }
    // How many times the texture has been rendered (once for all the changes
    // made since it was last drawn).
    unsigned renderCount() const { return renders_; }
    // The rendered text, made now when a change is still to be drawn; none for empty text.
    Texture* getTexture() const;

    void draw(Renderer& renderer, const AffineTransform& toWorld, uint8_t opacity) override;
    std::string text() const override { return text_; }

protected:
    // Lays the text out again and leaves the pixels to be made when drawn.
    void render();
    void dropTexture();
    void rasterise();

    std::string text_;
    std::string fontName_;
    float fontSize_ = 12;
    Size dimensions_;
    TextAlignment alignment_ = TextAlignment::Left;
    Color4B outlineColor_{0, 0, 0, 255};
    int outline_ = 0;
    std::vector<std::string> lines_;
    Ptr<Texture> texture_;
    std::string textureKey_;
    Size textSize_; // the laid-out text's pixels, outline included
    bool stale_ = false;
    unsigned renders_ = 0;
    bool initialised_ = false;
};

} // namespace glen
