#include "render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "render/Texture.h"

namespace glen {

Renderer::Renderer(SDL_Renderer* renderer, bool owns) : renderer_(renderer), owns_(owns) {
    vertices_.resize(4 * 512);
    indices_.resize(6 * 512);
    SDL_RendererInfo info{};
    software_ = renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 && info.name &&
                std::string_view(info.name) == "software";
}

Renderer::~Renderer() {
    if (owns_ && renderer_) SDL_DestroyRenderer(renderer_);
}

void Renderer::reserveBatch(size_t vertices, size_t indices) {
    if (vertexCount_ + vertices > vertices_.size())
        vertices_.resize(std::max(2 * vertices_.size(), vertexCount_ + vertices));
    if (indexCount_ + indices > indices_.size()) indices_.resize(std::max(2 * indices_.size(), indexCount_ + indices));
}

void Renderer::beginFrame() {
    quads_ = calls_ = rotatedQuads_ = 0;
    rotatedPixels_ = 0;
    clips_.clear();
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    applyClip();
}

void Renderer::endFrame(bool present) {
    flush();
    if (present) SDL_RenderPresent(renderer_);
}

void Renderer::flush() {
    if (indexCount_ == 0) return;
    const SDL_BlendMode mode = batchBlend_ == BlendMode::Additive ? SDL_BLENDMODE_ADD
                               : batchBlend_ == BlendMode::Opaque ? SDL_BLENDMODE_NONE
                                                                  : SDL_BLENDMODE_BLEND;
    // SDL reads the blend mode of textured geometry from the texture, and that of untextured
    // geometry from the renderer's draw state.
    if (batchTexture_) {
        SDL_SetTextureBlendMode(batchTexture_, mode);
    } else {
        SDL_SetRenderDrawBlendMode(renderer_, mode);
    }
    SDL_RenderGeometry(renderer_, batchTexture_, vertices_.data(), int(vertexCount_), indices_.data(),
                       int(indexCount_));
    ++calls_;
    vertexCount_ = indexCount_ = 0;
}

void Renderer::useBatch(SDL_Texture* tex, BlendMode blend) {
    if (tex != batchTexture_ || blend != batchBlend_) {
        // The flush must come before the switch: the pending vertices still need the old texture
        // and blend mode.
        flush();
        batchTexture_ = tex;
        batchBlend_ = blend;
    }
}

void Renderer::appendQuad(SDL_Texture* tex, BlendMode blend, const QuadCorners& c, Color4B color, float u0, float v0,
                          float u1, float v1) {
    useBatch(tex, blend);
    reserveBatch(4, 6);
    const SDL_Color col{color.r, color.g, color.b, color.a};
    const int base = int(vertexCount_);
    // v0 is the top of the picture, drawn at the quad's top edge. The corners
    // go top-left, top-right, bottom-right, bottom-left: SDL's software
    // renderer recognises an upright rectangle given in this order and copies
    // it as a block instead of filling two triangles pixel by pixel (about
    // twenty times faster); other orders miss that path.
    const SDL_FPoint tl = toPixel(c.tl), tr = toPixel(c.tr), br = toPixel(c.br), bl = toPixel(c.bl);
    if (tl.y != tr.y || tl.x != bl.x || br.x != tr.x || br.y != bl.y) {
        ++rotatedQuads_;
        rotatedPixels_ += std::abs((tr.x - tl.x) * (bl.y - tl.y) - (tr.y - tl.y) * (bl.x - tl.x));
    }
    SDL_Vertex* v = &vertices_[vertexCount_];
    v[0] = {tl, col, {u0, v0}};
    v[1] = {tr, col, {u1, v0}};
    v[2] = {br, col, {u1, v1}};
    v[3] = {bl, col, {u0, v1}};
    int* i = &indices_[indexCount_];
    i[0] = base;
    i[1] = base + 1;
    i[2] = base + 2;
    i[3] = base;
    i[4] = base + 2;
    i[5] = base + 3;
    vertexCount_ += 4;
    indexCount_ += 6;
    ++quads_;
}

void Renderer::drawQuad(Texture* texture, const Rect& src, const QuadCorners& corners, Color4B tint, BlendMode blend,
                        bool flipX) {
    if (!texture || !texture->handle() || tint.a == 0) return;
    const float w = float(texture->pixelsWide()), h = float(texture->pixelsHigh());
    float u0 = src.minX() / w, u1 = src.maxX() / w;
    const float v0 = src.minY() / h, v1 = src.maxY() / h;
    if (flipX) std::swap(u0, u1);
    if (drawTurnedCopy(texture, src, corners, tint, blend, flipX)) return;
    if (blend == BlendMode::Normal && tint.a == 255 && texture->isOpaque()) blend = BlendMode::Opaque;
    appendQuad(texture->handle(), blend, corners, tint, u0, v0, u1, v1);
}

bool Renderer::drawTurnedCopy(Texture* texture, const Rect& src, const QuadCorners& corners, Color4B tint,
                              BlendMode blend, bool flipX) {
    if (!software_) return false;
    SDL_FPoint tl = toPixel(corners.tl), tr = toPixel(corners.tr), br = toPixel(corners.br), bl = toPixel(corners.bl);
    // Upright quads are block copies already (see appendQuad).
    if (tl.y == tr.y && tl.x == bl.x && br.x == tr.x && br.y == bl.y) return false;
    // Only whole texture pixels can be cut by a copy.
    const SDL_Rect cut{int(std::lround(src.minX())), int(std::lround(src.minY())), int(std::lround(src.size.width)),
                       int(std::lround(src.size.height))};
    if (cut.w <= 0 || cut.h <= 0 || std::abs(float(cut.x) - src.minX()) > 1e-3f ||
        std::abs(float(cut.y) - src.minY()) > 1e-3f || std::abs(float(cut.w) - src.size.width) > 1e-3f ||
        std::abs(float(cut.h) - src.size.height) > 1e-3f)
        return false;
    bool mirrored = flipX;
    // A quad mirrored by its transform is the same rectangle seen from its
    // other side: its corners swap left for right and the copy flips.
    const float cross = (tr.x - tl.x) * (bl.y - tl.y) - (tr.y - tl.y) * (bl.x - tl.x);
    if (cross < 0) {
        std::swap(tl, tr);
        std::swap(bl, br);
        mirrored = !mirrored;
    }
    const float ax = tr.x - tl.x, ay = tr.y - tl.y, bx = bl.x - tl.x, by = bl.y - tl.y;
    const float width = std::sqrt(ax * ax + ay * ay), height = std::sqrt(bx * bx + by * by);
    // Each copy allocates two surfaces of its size: worth it for large
    // pictures, not for sparks and glyphs, whose triangles are cheap.
    if (width * height < 4096) return false;
    // Skewed quads are no rectangle: their sides meet at another angle, or the fourth corner is off.
    const float tolerance = 0.01f * std::max(width, height);
    if (std::abs(ax * bx + ay * by) > tolerance * std::min(width, height) ||
        std::abs(tl.x + ax + bx - br.x) > tolerance || std::abs(tl.y + ay + by - br.y) > tolerance)
        return false;
    flush();
    const float cx = tl.x + (ax + bx) / 2, cy = tl.y + (ay + by) / 2;
    // The copy places its rectangle on whole pixels: rounded, so the picture
    // stays within half a pixel of where the triangles would draw it.
    const SDL_FRect dst{std::round(cx - width / 2), std::round(cy - height / 2), std::round(width), std::round(height)};
    const SDL_FPoint centre{dst.w / 2, dst.h / 2};
    const double degrees = std::atan2(double(ay), double(ax)) * 180.0 / 3.14159265358979323846;
    // A turned copy leaves the corners of its bounding box to show through, so
    // even an opaque picture is blended.
    SDL_Texture* tex = texture->handle();
    SDL_SetTextureBlendMode(tex, blend == BlendMode::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(tex, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(tex, tint.a);
    SDL_RenderCopyExF(renderer_, tex, &cut, &dst, degrees, &centre, mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
    // The copy took the modulation with it; the triangles carry theirs in their vertices.
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    ++calls_;
    ++quads_;
    ++rotatedQuads_;
    rotatedPixels_ += double(std::abs(cross));
    return true;
}

void Renderer::drawQuad(Texture* texture, const Rect& src, const Rect& local, const AffineTransform& toWorld,
                        Color4B tint, BlendMode blend, bool flipX) {
    QuadCorners c{toWorld.apply({local.minX(), local.minY()}), toWorld.apply({local.maxX(), local.minY()}),
                  toWorld.apply({local.minX(), local.maxY()}), toWorld.apply({local.maxX(), local.maxY()})};
    drawQuad(texture, src, c, tint, blend, flipX);
}

void Renderer::drawTriangles(Texture* texture, const TexturedPoint* points, size_t count, Color4B tint,
                             BlendMode blend) {
    if (!texture || !texture->handle() || tint.a == 0 || count < 3) return;
    useBatch(texture->handle(), blend);
    const float w = float(texture->pixelsWide()), h = float(texture->pixelsHigh());
    const SDL_Color col{tint.r, tint.g, tint.b, tint.a};
    count -= count % 3;
    reserveBatch(count, count);
    const int base = int(vertexCount_);
    for (size_t i = 0; i < count; ++i) {
        vertices_[vertexCount_ + i] = {
            toPixel(points[i].position), col, {points[i].texel.x / w, points[i].texel.y / h}};
        indices_[indexCount_ + i] = base + int(i);
    }
    vertexCount_ += count;
    indexCount_ += count;
}

void Renderer::drawSolid(const QuadCorners& corners, Color4B color) {
    if (color.a == 0) return;
    // Colour travels with each vertex, so solid quads of different colours share a batch.
    appendQuad(nullptr, BlendMode::Normal, corners, color, 0, 0, 0, 0);
}

void Renderer::drawSolid(const Rect& local, const AffineTransform& toWorld, Color4B color) {
    QuadCorners c{toWorld.apply({local.minX(), local.minY()}), toWorld.apply({local.maxX(), local.minY()}),
                  toWorld.apply({local.minX(), local.maxY()}), toWorld.apply({local.maxX(), local.maxY()})};
    drawSolid(c, color);
}

void Renderer::pushClip(const Rect& world) {
    flush();
    // World y runs up and pixel y runs down, so maxY gives the top edge. Rounding goes outwards to
    // keep partly covered pixels: 10.3 to 20.2 becomes x 10, width 11.
    SDL_FPoint a = toPixel({world.minX(), world.maxY()});
    SDL_FPoint b = toPixel({world.maxX(), world.minY()});
    SDL_Rect r{int(std::floor(a.x)), int(std::floor(a.y)), int(std::ceil(b.x) - std::floor(a.x)),
               int(std::ceil(b.y) - std::floor(a.y))};
    const SDL_Rect outer = clips_.empty() ? designArea() : clips_.back();
    SDL_Rect out;
    // An empty entry is still pushed, so pops stay paired and clips nested inside it come out
    // empty too.
    if (!SDL_IntersectRect(&r, &outer, &out)) out = {r.x, r.y, 0, 0};
    clips_.push_back(out);
    applyClip();
}

void Renderer::popClip() {
    flush();
    if (!clips_.empty()) clips_.pop_back();
    applyClip();
}

SDL_Rect Renderer::designArea() const {
    const SDL_FPoint a = toPixel({0, fit_.design.height});
    const SDL_FPoint b = toPixel({fit_.design.width, 0});
    const int x = int(std::lround(a.x)), y = int(std::lround(a.y));
    // The size comes from the rounded edges: 10.4 to 110.7 gives 10 to 111, width 101, where
    // rounding the width 100.3 alone would lose a column.
    return {x, y, int(std::lround(b.x)) - x, int(std::lround(b.y)) - y};
}

void Renderer::applyClip() {
    if (clips_.empty()) {
        // The show-all bars stay empty: nothing outside the design area is drawn.
        const SDL_Rect area = designArea();
        SDL_RenderSetClipRect(renderer_, &area);
    } else if (clips_.back().w <= 0 || clips_.back().h <= 0) {
        // SDL treats an empty rectangle as "no clip"; clip to a point off screen instead.
        SDL_Rect none{-2, -2, 1, 1};
        SDL_RenderSetClipRect(renderer_, &none);
    } else {
        SDL_RenderSetClipRect(renderer_, &clips_.back());
    }
}

} // namespace glen
