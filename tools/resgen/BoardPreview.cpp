/*
 * Composes a still picture of the battle screen from image files in a directory and writes it as a
 * PNG. Each picture is loaded into a Canvas and drawn onto one 640 by 1136 screen, back to front:
 * backgrounds, stones, icon plates, pets, their bars and finally the buttons and captions. A
 * shared ok flag chains the steps, so the first failed load stops the drawing and its error text
 * reaches the caller.
 */
#include "BoardPreview.h"

#include <SDL.h>
#include <SDL_image.h>

#include "Canvas.h"
#include "Outputs.h"

namespace resgen {

namespace {
bool load(const std::string& dir, const std::string& name, Canvas& out, std::string& error) {
    SDL_Surface* raw = IMG_Load((dir + "/" + name).c_str());
    if (!raw) {
        error = name + ": " + IMG_GetError();
        return false;
    }
    // A fixed byte order lets the loop read red, green, blue and alpha as p[0] to p[3], whatever
    // format the file had.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    out = Canvas(s->w, s->h);
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
            // Blending onto an empty canvas stores the colour and alpha unchanged, so partly
            // transparent edges survive the load.
            if (p[3]) out.blend(x, y, Rgba{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f}, 1);
        }
    SDL_FreeSurface(s);
    return true;
}
} // namespace

bool writeBoardPreview(const std::string& dir, const std::string& outPng, std::string& error) {
    const int W = 640, H = 1136;
    Canvas screen(W, H);
    // Positions are in design units with the origin at the bottom left; flip for the picture.
    auto put = [&](const std::string& name, float x, float y, float ax, float ay, bool mirror = false) {
        // Anchors ax and ay are fractions of the picture, with ay counted from its bottom. A 180
        // pixel high picture at y 915 with ay 0.5 starts at row 1136 - 915 - 90 = 131.
        Canvas c(1, 1);
        if (!load(dir, name, c, error)) return false;
        screen.draw(c, int(x - ax * c.width()), int(H - y - (1 - ay) * c.height()), mirror);
        return true;
    };
    bool ok = put("gameBG_changj1.png", 0, H / 2 + 200, 0, 0) && put("gameBG.png", 0, 0, 0, 0);
    Canvas atlas(1, 1);
    ok = ok && load(dir, "StarsAtlas.png", atlas, error);
    // Top left corner of each stone's cell in the atlas, indexed by the values in layout.
    const int cuts[5][2] = {{2, 183}, {2, 92}, {103, 92}, {103, 2}, {103, 184}};
    // A board with a selected group of three red stones in the middle.
    const int layout[7][6] = {{0, 3, 2, 4, 1, 0}, {2, 1, 1, 3, 0, 4}, {4, 1, 0, 2, 3, 1}, {3, 2, 4, 1, 0, 2},
                              {1, 0, 3, 2, 4, 3}, {0, 4, 2, 0, 1, 2}, {2, 3, 1, 4, 0, 1}};
    for (int c = 0; ok && c < 7; ++c)
        for (int r = 5; r >= 0; --r) {
            int t = layout[c][r];
            // Row 0 is the bottom one, and odd columns sit 49 higher, about half the row step of
            // 99. Column 1, row 1 is centred at x 143, y 220.
            float x = c * 86 + 30 + 27, y = (r + 1) * 99 - 27 + (c % 2 ? 49 : 0);
            screen.draw(atlas.crop(cuts[t][0], cuts[t][1], 100, 90), int(x - 50), int(H - y - 45));
            bool selected = (c == 1 && (r == 1 || r == 2)) || (c == 2 && r == 1);
            if (selected) screen.draw(atlas.crop(2, 2, 100, 89), int(x - 50), int(H - y - 45));
        }
    float h2 = H / 2.0f;
    ok = ok && put("pugong.png", 0, h2 + 110, 0, 0.5f);
    const float plates[7][2] = {{65, 160}, {145, 220}, {227, 160}, {405, 160}, {490, 220}, {571, 160}, {320, 220}};
    const char* icons[7] = {"pets1.png", "pets3.png", "pets5.png", "s6.png", "s5.png", "s4.png", "catch_s_100.png"};
    for (int i = 0; ok && i < 7; ++i)
        ok = put("petsk.png", plates[i][0], h2 + plates[i][1], 0.5f, 0.5f) &&
             put(icons[i], plates[i][0] - 4, h2 + plates[i][1] + 3, 0.5f, 0.5f);
    ok = ok && put("pet_shadow.png", 120, 915 - 55, 0.5f, 0.5f) && put("pet_shadow.png", 520, 915 - 55, 0.5f, 0.5f) &&
         put("pet0.png", 120, 915, 0.5f, 0.5f, true) && put("pet19.png", 520, 915, 0.5f, 0.5f);
    for (float fx : {120.0f, 520.0f}) {
        ok = ok && put("xuetiao1.png", fx + 20, 1015, 0.5f, 0.5f) &&
             put("xuetiao2.png", fx + 20 - 52 + 2, 1015 - 7 + 5, 0, 0.5f) &&
             put("xuetiao3.png", fx + 20 - 52 + 50, 1015 - 7 + 5, 0.5f, 0.5f);
        // The stars step 15 to the right from fx - 22, so the left bar has them at 98, 113, 128
        // and 143.
        for (int s = 0; ok && s < 4; ++s)
            ok = put(s < 3 ? "game_xingxing1.png" : "game_xingxing2.png", fx + 20 - 52 + 10 + 15 * s, 1015 - 7 - 10,
                     0.5f, 0.5f);
    }
    ok = ok && put("pauseBtnNormal.png", 320, H - 85, 0.5f, 0.5f) &&
         put("level_diamond.png", 120, H - 30, 0.5f, 0.5f) && put("level_zodou.png", 525, H - 30, 0.5f, 0.5f) &&
         put("kyt_great.png", 320, 560, 0.5f, 0.5f) && put("searchgo.png", 320, 470, 0.5f, 0.5f);
    if (!ok) return false;
    // Splits the path at its last slash: out/a.png gives folder out and file a.png, while a bare
    // a.png is written to the current folder.
    std::string folder = outPng.substr(0, outPng.find_last_of('/') == std::string::npos ? 0 : outPng.find_last_of('/'));
    std::string file = outPng.substr(folder.empty() ? 0 : folder.size() + 1);
    return Outputs(folder.empty() ? "." : folder).writePng(file, screen, error);
}

} // namespace resgen
