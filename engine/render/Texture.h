// A picture uploaded to the renderer. The cache keeps one per file name; a
// texture keeps its identity when the drawing surface is re-created and the
// cache reloads it.
#pragma once

#include <string>

#include "core/Geometry.h"
#include "core/Ref.h"

struct SDL_Surface;
struct SDL_Texture;

namespace glen {

class Texture : public Ref {
public:
    // Uploads the surface (which stays the caller's). None when the upload fails.
    static Ptr<Texture> createFromSurface(SDL_Surface* surface, const std::string& name);
    ~Texture() override;

    // Replaces the picture in place (surface re-created, file reloaded).
    bool replaceWithSurface(SDL_Surface* surface);

    SDL_Texture* handle() const { return handle_; }
    int pixelsWide() const { return width_; }
    int pixelsHigh() const { return height_; }
    Size contentSize() const { return {float(width_), float(height_)}; }
    const std::string& name() const { return name_; }
    // Every pixel fully opaque: drawn without blending when not faded (much
    // cheaper on the software renderer).
    bool isOpaque() const { return opaque_; }
    // True for the stand-in drawn where a picture could not be loaded.
    bool isPlaceholder() const { return placeholder_; }
    void setPlaceholder(bool p) { placeholder_ = p; }

private:
    SDL_Texture* handle_ = nullptr;
    int width_ = 0, height_ = 0;
    std::string name_;
    bool placeholder_ = false;
    bool opaque_ = false;
};

} // namespace glen
