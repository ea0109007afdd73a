// Draws textured and solid quads through SDL_RenderGeometry, so any affine
// transform, opacity and tint render correctly. Positions come in design
// units (origin bottom-left); the renderer maps them through the screen fit.
// Consecutive quads with the same texture and blending go out in one call.
#pragma once

#include <vector>

#include <SDL.h>

#include "core/Color.h"
#include "core/Geometry.h"
#include "render/ScreenFit.h"

namespace glen {

class Texture;

// Opaque is chosen by the renderer itself for opaque pictures drawn unfaded.
enum class BlendMode { Normal, Additive, Opaque };

struct QuadCorners {
    Vec2 bl, br, tl, tr; // world design units
};

// A corner of a textured triangle.
struct TexturedPoint {
    Vec2 position; // world design units
    Vec2 texel;    // texture pixels, y from the top of the picture
};

class Renderer {
public:
    // Wraps an SDL renderer (owned when `owns`).
    Renderer(SDL_Renderer* renderer, bool owns);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    SDL_Renderer* sdl() const { return renderer_; }
    // SDL's software renderer, which blends on the processor.
    bool isSoftware() const { return software_; }
    void setScreenFit(const ScreenFit& fit) { fit_ = fit; }
    const ScreenFit& screenFit() const { return fit_; }

    // Clears the whole target (bars included) to black.
    void beginFrame();
    // Flushes and, unless told otherwise, shows the frame.
    void endFrame(bool present = true);

    // `src` is in texture pixels with y from the top of the picture.
    void drawQuad(Texture* texture, const Rect& src, const QuadCorners& corners, Color4B tint,
                  BlendMode blend = BlendMode::Normal, bool flipX = false);
    // The texture's whole picture on the quad `local` (node space) under `toWorld`.
    void drawQuad(Texture* texture, const Rect& src, const Rect& local, const AffineTransform& toWorld, Color4B tint,
                  BlendMode blend = BlendMode::Normal, bool flipX = false);
    // Every three points make one triangle (shapes that are not rectangles).
    void drawTriangles(Texture* texture, const TexturedPoint* points, size_t count, Color4B tint,
                       BlendMode blend = BlendMode::Normal);
    void drawSolid(const QuadCorners& corners, Color4B color);
    void drawSolid(const Rect& local, const AffineTransform& toWorld, Color4B color);

    // Restricts drawing to a world rectangle (intersected with any outer clip).
    void pushClip(const Rect& world);
    void popClip();

    void flush();

    // Counters for the frame in progress.
    size_t quadsThisFrame() const { return quads_; }
    size_t callsThisFrame() const { return calls_; }
    // Quads not upright on the target (rotated or skewed): the software
    // renderer fills these triangle by triangle, many times the cost of a copy.
    size_t rotatedQuadsThisFrame() const { return rotatedQuads_; }
    double rotatedPixelsThisFrame() const { return rotatedPixels_; }

private:
    SDL_FPoint toPixel(Vec2 p) const {
        return {fit_.offset.x + p.x * fit_.scale, fit_.offset.y + (fit_.design.height - p.y) * fit_.scale};
    }
    // Room for `vertices` more vertices and `indices` more indices of the
    // batch; the buffers only grow, so a frame fills them without allocating
    // and without a capacity check for every value.
    void reserveBatch(size_t vertices, size_t indices);
    void appendQuad(SDL_Texture* tex, BlendMode blend, const QuadCorners& c, Color4B color, float u0, float v0,
                    float u1, float v1);
    void useBatch(SDL_Texture* tex, BlendMode blend);
    // Draws a turned rectangle (no skew) in one rotated copy, as the software
    // renderer does several times faster than its two triangles. False when
    // the quad is no such rectangle or the target is no software renderer.
    bool drawTurnedCopy(Texture* texture, const Rect& src, const QuadCorners& corners, Color4B tint, BlendMode blend,
                        bool flipX);
    void applyClip();
    // The design area in target pixels (the whole target unless the fit leaves bars).
    SDL_Rect designArea() const;

    SDL_Renderer* renderer_;
    bool owns_;
    bool software_ = false;
    ScreenFit fit_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    size_t vertexCount_ = 0; // of vertices_ in the batch
    size_t indexCount_ = 0;
    SDL_Texture* batchTexture_ = nullptr;
    BlendMode batchBlend_ = BlendMode::Normal;
    std::vector<SDL_Rect> clips_;
    size_t quads_ = 0;
    size_t calls_ = 0;
    size_t rotatedQuads_ = 0;
    double rotatedPixels_ = 0;
};

} // namespace glen
