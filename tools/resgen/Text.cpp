/*
 * Draws text by rendering it white with SDL_ttf and using only the alpha of the result as coverage
 * for the colours of a TextStyle. Fonts are opened on first use and kept in one map shared by all
 * threads, guarded with the path by a single lock. Text::init must come before drawing and
 * Text::shutdown after the last draw, since it closes the cached fonts.
 */
#include "Text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <map>
#include <mutex>

namespace resgen {
namespace {
std::mutex g_lock;
std::string g_path;
std::map<std::pair<int, int>, TTF_Font*> g_fonts;

// The caller must hold g_lock. The outline width is part of the key because TTF_SetFontOutline
// changes the font object itself, so plain and outlined text need separate ones. A failed open is
// cached as null and not tried again.
TTF_Font* font(int size, int outline) {
    auto key = std::make_pair(size, outline);
    auto it = g_fonts.find(key);
    if (it != g_fonts.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(g_path.c_str(), size);
    if (f && outline > 0) TTF_SetFontOutline(f, outline);
    g_fonts[key] = f;
    return f;
}

// Blends the alpha of a rendered glyph run onto the canvas, tinted.
void stamp(Canvas& canvas, SDL_Surface* s, int dx, int dy, const TextStyle& st, bool useOutline, float top,
           float bottom) {
    SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    if (!conv) return;
    SDL_LockSurface(conv);
    for (int y = 0; y < conv->h; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(conv->pixels) + y * conv->pitch;
        for (int x = 0; x < conv->w; ++x) {
            float a = row[x * 4 + 3] / 255.0f;
            if (a <= 0) continue;
            Rgba c = st.outline;
            if (!useOutline) {
                // Position between top and bottom, clamped so ink outside that band takes the end
                // colours. With top 108 and bottom 134, row 121 gives 0.5, an even mix.
                float t = std::clamp((dy + y - top) / std::max(1.0f, bottom - top), 0.0f, 1.0f);
                c = st.gradient ? st.fill.mixed(st.fillBottom, t) : st.fill;
            }
            canvas.blend(dx + x, dy + y, c, a);
        }
    }
    SDL_UnlockSurface(conv);
    SDL_FreeSurface(conv);
}
} // namespace

bool Text::init(const std::string& fontPath, std::string& error) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (TTF_WasInit() == 0 && TTF_Init() != 0) {
        error = std::string("cannot start SDL_ttf: ") + TTF_GetError();
        return false;
    }
    g_path = fontPath;
    // Opening one size now reports a bad font path at startup instead of during the first drawing.
    if (!font(24, 0)) {
        error = "cannot open font " + fontPath + ": " + TTF_GetError();
        return false;
    }
    return true;
}

void Text::shutdown() {
    std::lock_guard<std::mutex> hold(g_lock);
    for (auto& [k, f] : g_fonts)
        if (f) TTF_CloseFont(f);
    g_fonts.clear();
    TTF_Quit();
}

int Text::width(const std::string& utf8, int size) {
    std::lock_guard<std::mutex> hold(g_lock);
    int w = 0, h = 0;
    TTF_Font* f = font(size, 0);
    if (f) TTF_SizeUTF8(f, utf8.c_str(), &w, &h);
    return w;
}

void Text::draw(Canvas& canvas, const std::string& utf8, float cx, float cy, TextStyle st, float maxWidth) {
    if (utf8.empty()) return;
    while (st.size > 8 && Text::width(utf8, st.size) + 2 * st.outlinePx > maxWidth) st.size -= 1;
    // Taken only after the shrink loop: Text::width locks the same non-recursive mutex, so holding
    // it earlier would deadlock. The loop stops at size 8 even if the text is still too wide.
    std::lock_guard<std::mutex> hold(g_lock);
    TTF_Font* f = font(st.size, 0);
    if (!f) return;
    SDL_Color white{255, 255, 255, 255};
    SDL_Surface* body = TTF_RenderUTF8_Blended(f, utf8.c_str(), white);
    if (!body) return;
    // The glyph box includes ascent above capitals; centre on the visible ink.
    int dx = int(std::lround(cx - body->w / 2.0f));
    int dy = int(std::lround(cy - body->h / 2.0f + st.size * 0.04f));
    float top = dy + body->h * 0.2f, bottom = dy + body->h * 0.85f;
    if (st.shadow) {
        TextStyle sh = st;
        sh.outline = Rgba{0, 0, 0, 0.45f};
        // The shadow goes down first, then the rim, then the body, as each covers the one before.
        // At size 84 it is offset by 6 and 7 pixels.
        stamp(canvas, body, dx + std::max(2, st.size / 14), dy + std::max(2, st.size / 12), sh, true, top, bottom);
    }
    if (st.outlinePx > 0) {
        TTF_Font* fo = font(st.size, st.outlinePx);
        if (fo) {
            SDL_Surface* rim = TTF_RenderUTF8_Blended(fo, utf8.c_str(), white);
            if (rim) {
                // An outlined rendering is larger by outlinePx on each side, so it starts that
                // much further up and left to stay aligned with the body.
                stamp(canvas, rim, dx - st.outlinePx, dy - st.outlinePx, st, true, top, bottom);
                SDL_FreeSurface(rim);
            }
        }
    }
    stamp(canvas, body, dx, dy, st, false, top, bottom);
    SDL_FreeSurface(body);
}

} // namespace resgen
