/*
 * Lays text out as soon as it changes, but makes its pixels only when the texture is asked for. A
 * change of text, font, box, alignment or outline goes through render, which breaks the text into
 * lines_ and sets the content size; a colour change only drops the texture. getTexture then has
 * rasterise paint those lines onto one picture, which goes to the texture cache under a key of the
 * label's own. The stale_ flag joins the two halves: dropTexture sets it and rasterise clears it.
 */
#include "scene/LabelTTF.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "core/Utf8.h"
#include "render/Renderer.h"
#include "render/TextureCache.h"
#include "scene/LabelFontCache.h"

namespace glen {
namespace {
// Gives each label its own cache key, so labels with equal text do not share a texture and one can
// drop its own without taking another's.
uint64_t nextLabelId = 1;

// Scripts written without spaces: a line may break between any two of their characters.
bool breaksAnywhere(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x3000 && c <= 0x303F);
}

// Punctuation that must not start a line.
bool closesLine(char32_t c) {
    switch (c) {
    case U'，':
    case U'。':
    case U'、':
    case U'！':
    case U'？':
    case U'；':
    case U'：':
    case U'）':
    case U'」':
    case U'』':
    case U'》':
    case U'】':
    case U',':
    case U'.':
    case U'!':
    case U'?':
    case U')': return true;
    default: return false;
    }
}

// An empty line or a failed measurement counts as 0 wide, so callers need no error path.
int textWidth(TTF_Font* font, const std::string& s) {
    int w = 0, h = 0;
    if (s.empty() || TTF_SizeUTF8(font, s.c_str(), &w, &h) != 0) return 0;
    return w;
}

// Greedy line breaking of one paragraph (no "\n") at `width` pixels.
void wrapParagraph(TTF_Font* font, std::string_view para, int width, std::vector<std::string>& out) {
    // Each round takes at least one byte off the front, because a break is only accepted after a
    // character and hard is at least 1. The loop therefore ends even when the width is too small
    // for a single character.
    while (!para.empty()) {
        int extent = 0, fitting = 0;
        const std::string rest(para);
        // Width 0 means no wrapping, and a failed measurement keeps the rest as one line. SDL_ttf
        // reports how many characters fit, not bytes, hence the comparison with the character
        // count.
        if (width <= 0 || TTF_MeasureUTF8(font, rest.c_str(), width, &extent, &fitting) != 0 ||
            size_t(fitting) >= utf8::count(para)) {
            out.emplace_back(para);
            return;
        }
        const size_t hard = std::max<size_t>(utf8::offsetOf(para, std::max(fitting, 1)), 1);
        // Look back from the hard limit for a space or a break between wide characters.
        size_t cut = 0, resume = 0;
        // For "hello world" with 8 characters fitting, hard is 8; the walk goes back to the space,
        // giving cut 5 and resume 6, so "hello" is put out and "world" is left for the next round.
        for (size_t pos = hard; pos > 0;) {
            const size_t prev = utf8::previous(para, pos);
            char32_t before, after = 0;
            utf8::next(para, prev, before);
            if (pos < para.size()) utf8::next(para, pos, after);
            if (before == U' ') {
                cut = prev, resume = pos;
                break;
            }
            // If only two characters of "你好，" fit, a break before the comma is refused and the one
            // before 好 is taken, so the comma moves down together with its character.
            if (pos < para.size() && (breaksAnywhere(before) || breaksAnywhere(after)) && !closesLine(after)) {
                cut = resume = pos;
                break;
            }
            pos = prev;
        }
        if (cut == 0 && resume == 0) cut = resume = hard; // one long word: break inside it
        // A break at a leading space has cut 0 and resume 1: the space is dropped without adding
        // an empty line.
        if (cut > 0) out.emplace_back(para.substr(0, cut));
        para.remove_prefix(resume);
        while (!para.empty() && para.front() == ' ') para.remove_prefix(1);
    }
}

// Takes over the surface and frees it even when the conversion fails. Null passes through, so a
// render call can be nested directly and its result checked once.
SDL_Surface* toRGBA(SDL_Surface* s) {
    if (!s) return nullptr;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    return c;
}

// Source-over compositing with straight alpha (SDL's blit would darken the
// anti-aliased edges when drawing onto a transparent picture).
void compositeOver(SDL_Surface* src, SDL_Surface* dst, int dx, int dy) {
    for (int y = 0; y < src->h; ++y) {
        const int ty = dy + y;
        if (ty < 0 || ty >= dst->h) continue;
        const auto* s = static_cast<const uint8_t*>(src->pixels) + y * src->pitch;
        auto* d = static_cast<uint8_t*>(dst->pixels) + ty * dst->pitch;
        for (int x = 0; x < src->w; ++x) {
            const int tx = dx + x;
            if (tx < 0 || tx >= dst->w) continue;
            const uint8_t* sp = s + 4 * x;
            uint8_t* dp = d + 4 * tx;
            const float sa = sp[3] / 255.f, da = dp[3] / 255.f;
            // A white source pixel with alpha 128 stays white with alpha 128 over a clear pixel,
            // and becomes grey 128 with alpha 255 over opaque black. Where both are clear, the
            // division by oa would be by zero, so the pixel is skipped.
            const float oa = sa + da * (1 - sa);
            if (oa <= 0) continue;
            for (int k = 0; k < 3; ++k) dp[k] = uint8_t(std::lround((sp[k] * sa + dp[k] * da * (1 - sa)) / oa));
            dp[3] = uint8_t(std::lround(oa * 255));
        }
    }
}
} // namespace

Ptr<LabelTTF> LabelTTF::create(const std::string& text, const std::string& fontName, float fontSize, Size dimensions,
                               TextAlignment alignment) {
    return makeRef<LabelTTF>(text, fontName, fontSize, dimensions, alignment);
}

bool LabelTTF::init(const std::string& text, const std::string& fontName, float fontSize, Size dimensions,
                    TextAlignment alignment) {
    anchor_ = {0.5f, 0.5f};
    text_ = text;
    fontName_ = fontName;
    fontSize_ = fontSize;
    dimensions_ = dimensions;
    alignment_ = alignment;
    textureKey_ = "label:" + std::to_string(nextLabelId++);
    // Must be set before the call below, as render does nothing until then.
    initialised_ = true;
    render();
    return true;
}

LabelTTF::~LabelTTF() {
    if (texture_) TextureCache::instance().removeTexture(textureKey_);
}

void LabelTTF::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    render();
}

void LabelTTF::setFontName(const std::string& name) {
    if (name == fontName_) return;
    fontName_ = name;
    render();
}

void LabelTTF::setFontSize(float size) {
    if (size == fontSize_) return;
    fontSize_ = size;
    render();
}

void LabelTTF::setDimensions(Size dimensions) {
    if (dimensions == dimensions_) return;
    dimensions_ = dimensions;
    render();
}

void LabelTTF::setHorizontalAlignment(TextAlignment alignment) {
    if (alignment == alignment_) return;
    alignment_ = alignment;
    render();
}

void LabelTTF::setColor(Color3B color) {
    if (color == color_) return;
    color_ = color;
    // The layout does not change with the colour: only the pixels do.
    dropTexture();
}

void LabelTTF::enableOutline(Color4B color, int thickness) {
    // A negative width means no outline; clamping it before the comparison lets it match a stored
    // 0.
    thickness = std::max(thickness, 0);
    if (color == outlineColor_ && thickness == outline_) return;
    outlineColor_ = color;
    outline_ = thickness;
    render();
}

void LabelTTF::disableOutline() { enableOutline(outlineColor_, 0); }

void LabelTTF::dropTexture() {
    // Set even when there is no texture, so that a label whose last picture could not be made gets
    // another try after a change.
    stale_ = true;
    if (texture_) {
        TextureCache::instance().removeTexture(textureKey_);
        texture_.reset();
    }
}

void LabelTTF::render() {
    if (!initialised_) return;
    dropTexture();
    lines_.clear();
    TTF_Font* font = LabelFontCache::instance().font(fontName_, int(std::lround(fontSize_)));
    const int boxWidth = int(std::lround(dimensions_.width));
    // The outline takes room on both sides: a 200-pixel box with outline 2 wraps at 196. The
    // minimum is 1 because 0 would turn wrapping off.
    const int wrapWidth = boxWidth > 0 ? std::max(boxWidth - 2 * outline_, 1) : 0;
    if (font) {
        size_t start = 0;
        // The test is <= so that a final newline still yields its empty last line: "a\n" gives "a"
        // and "". Empty text would also give one empty line, which is cleared after the loop to
        // make the height 0.
        while (start <= text_.size()) {
            size_t nl = text_.find('\n', start);
            if (nl == std::string::npos) nl = text_.size();
            std::string_view para(text_.data() + start, nl - start);
            if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
            if (para.empty()) {
                lines_.emplace_back();
            } else {
                wrapParagraph(font, para, wrapWidth, lines_);
            }
            start = nl + 1;
        }
        if (text_.empty()) lines_.clear();
    }

    int widest = 0;
    if (font)
        for (auto& l : lines_) widest = std::max(widest, textWidth(font, l));
    const int skip = font ? TTF_FontLineSkip(font) : 0;
    const int lineHeight = font ? TTF_FontHeight(font) : 0;
    const int textW = (boxWidth > 0 ? boxWidth : widest + 2 * outline_);
    // The last line needs the font's full height instead of the line skip: 3 lines with skip 30,
    // height 28 and outline 2 give 60 + 28 + 4 = 92.
    const int textH = lines_.empty() ? 0 : skip * int(lines_.size() - 1) + lineHeight + 2 * outline_;
    setContentSize({float(textW), dimensions_.height > 0 ? dimensions_.height : float(textH)});
    // Kept apart from the content size, since a fixed box height may differ from the height of the
    // text that rasterise has to paint.
    textSize_ = {float(textW), float(textH)};
}

Texture* LabelTTF::getTexture() const {
    // Pixels are made when first needed, not on every change: a label that
    // changes many times between two frames, or is never drawn, costs its
    // layout only.
    if (stale_) const_cast<LabelTTF*>(this)->rasterise();
    return texture_.get();
}

void LabelTTF::rasterise() {
    // Cleared before anything can fail, so a picture that cannot be made is not attempted again at
    // every draw, only after the next change.
    stale_ = false;
    const int textW = int(textSize_.width), textH = int(textSize_.height);
    const int fontSize = int(std::lround(fontSize_));
    TTF_Font* font = LabelFontCache::instance().font(fontName_, fontSize);
    if (!font || lines_.empty() || textW <= 0 || textH <= 0) return;
    ++renders_;
    // The outline is a face of its own, so the plain face is never switched back and forth.
    TTF_Font* outlined = outline_ > 0 ? LabelFontCache::instance().font(fontName_, fontSize, outline_) : nullptr;
    const int skip = TTF_FontLineSkip(font);

    SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, textW, textH, 32, SDL_PIXELFORMAT_RGBA32);
    if (!canvas) {
        log("label: cannot make a %dx%d picture: %s", textW, textH, SDL_GetError());
        return;
    }
    SDL_FillRect(canvas, nullptr, 0);
    // The fill is opaque because the node's opacity is applied in draw, so changing it needs no
    // new pixels.
    const SDL_Color fill{color_.r, color_.g, color_.b, 255};
    const SDL_Color edge{outlineColor_.r, outlineColor_.g, outlineColor_.b, outlineColor_.a};
    int y = outline_;
    for (auto& line : lines_) {
        if (!line.empty()) {
            const int w = textWidth(font, line);
            int x = outline_;
            if (alignment_ == TextAlignment::Center) x = (textW - w) / 2;
            if (alignment_ == TextAlignment::Right) x = textW - outline_ - w;
            if (outlined) {
                if (SDL_Surface* o = toRGBA(TTF_RenderUTF8_Blended(outlined, line.c_str(), edge))) {
                    // The outlined face's picture extends by the outline width around the plain
                    // glyphs, so it is shifted back by that much to line up. It goes down first,
                    // with the fill on top.
                    compositeOver(o, canvas, x - outline_, y - outline_);
                    SDL_FreeSurface(o);
                }
            }
            if (SDL_Surface* g = toRGBA(TTF_RenderUTF8_Blended(font, line.c_str(), fill))) {
                compositeOver(g, canvas, x, y);
                SDL_FreeSurface(g);
            } else {
                log("label: cannot render \"%s\": %s", line.c_str(), TTF_GetError());
            }
        }
        // Empty lines and lines that failed to render advance too, which keeps the later ones in
        // their places.
        y += skip;
    }
    texture_ = Ptr<Texture>(TextureCache::instance().addSurface(textureKey_, canvas));
    SDL_FreeSurface(canvas);
}

void LabelTTF::draw(Renderer& renderer, const AffineTransform& toWorld, uint8_t opacity) {
    if (!getTexture()) return;
    const float texW = float(texture_->pixelsWide()), texH = float(texture_->pixelsHigh());
    // The text hangs from the top of the box; a fixed box cuts what is below it.
    const float shownH = std::min(texH, contentSize_.height);
    if (shownH <= 0) return;
    const Rect src{0, 0, texW, shownH};
    // Source rows count from the top while local y points up: an 80-pixel text in a box 100 high
    // sits at y 20, and in a box 50 high its top 50 rows are drawn at y 0.
    const Rect local{0, contentSize_.height - shownH, texW, shownH};
    // The tint is white because the text and outline colours are already in the pixels.
    renderer.drawQuad(texture_.get(), src, local, toWorld, {255, 255, 255, opacity});
}

} // namespace glen
