#pragma once
// Caption drawing with SDL_ttf and the bundled Chinese-capable font. FreeType
// faces are not safe to share between threads, so every call takes one lock;
// text is a small part of the generator's work.
#include <string>

#include "Canvas.h"

namespace resgen {

struct TextStyle {
    int size = 32;
    Rgba fill{1, 1, 1, 1};
    Rgba fillBottom{1, 1, 1, 1}; // vertical gradient across the glyphs
    bool gradient = false;
    Rgba outline{0, 0, 0, 1};
    int outlinePx = 0;
    bool shadow = false;
};

class Text {
public:
    // Opens the font once for the whole run; false with a message when it cannot.
    static bool init(const std::string& fontPath, std::string& error);
    static void shutdown();
    // Draws centred on (cx, cy); shrinks the size until the text fits maxWidth.
    static void draw(Canvas& canvas, const std::string& utf8, float cx, float cy, TextStyle style,
                     float maxWidth = 1e9f);
    static int width(const std::string& utf8, int size);
};

} // namespace resgen
