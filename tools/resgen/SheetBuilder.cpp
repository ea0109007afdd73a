/*
 * Turns a table of frame runs into sprite sheets. Loading groups consecutive rows into sheet
 * specs; building paints a spec's frames, packs them into one texture, then writes that texture
 * and a plist of frame rectangles. Frame naming is shared, so the names a spec lists match the
 * keys in the plist.
 */
#include "SheetBuilder.h"

#include <cstdio>
#include <fstream>

#include "EffectPainter.h"
#include "PictureTable.h"
#include "TableReader.h"

namespace resgen {

namespace {
std::string frameName(const FrameRun& r, int i) {
    if (r.pattern.find('%') == std::string::npos) return r.pattern;
    char buf[256];
    std::snprintf(buf, sizeof buf, r.pattern.c_str(), i);
    return buf;
}
} // namespace

std::vector<std::string> SheetSpec::frameNames() const {
    std::vector<std::string> names;
    for (const FrameRun& r : runs)
        for (int i = r.first; i <= r.last; ++i) names.push_back(frameName(r, i));
    return names;
}

// On failure out keeps the rows already added, so use it only when this returns true.
bool loadSheetTable(const std::string& path, std::vector<SheetSpec>& out, std::string& error) {
    TableReader table(path);
    if (!table.open(error)) return false;
    for (std::string line; table.next(line);) {
        auto f = splitFields(line, '\t');
        if (f.size() != 8) {
            error = table.where("expected 8 tab-separated fields");
            return false;
        }
        FrameRun r;
        try {
            r = {f[2], std::stoi(f[3]), std::stoi(f[4]), std::stoi(f[5]), std::stoi(f[6]), f[7]};
        } catch (...) {
            error = table.where("bad number");
            return false;
        }
        size_t percents = 0;
        for (char ch : r.pattern) percents += ch == '%';
        if (percents > 1 || r.first > r.last || r.width <= 0 || r.height <= 0) {
            error = table.where("bad frame run");
            return false;
        }
        // Only the last spec is compared, so a sheet's rows must stand together, and the texture
        // name is taken from the first of them.
        if (out.empty() || out.back().plist != f[0]) out.push_back({f[0], f[1], {}});
        out.back().runs.push_back(r);
    }
    return true;
}

bool buildSheet(const SheetSpec& sheet, const Outputs& out, std::string& error) {
    // Shelf packing in table order: deterministic and tight enough for these sizes.
    const int maxWidth = 1024, pad = 2;
    struct Placed {
        std::string name;
        int x, y, w, h;
        Canvas pic;
    };
    std::vector<Placed> placed;
    int x = 0, y = 0, shelf = 0, used = 0;
    for (const FrameRun& r : sheet.runs)
        for (int i = r.first; i <= r.last; ++i) {
            Canvas pic(r.width, r.height);
            if (!paintFrame(r.painter, i, r.first, r.last, pic)) {
                error = sheet.plist + ": no painter named " + r.painter;
                return false;
            }
            // y must move by the old shelf height before that is reset. Frames 500, 500 and 100
            // wide, all 50 high: the first two land at x 0 and 502, then 1004 + 100 passes 1024,
            // so the third starts a shelf at y 52.
            if (x + r.width > maxWidth) x = 0, y += shelf + pad, shelf = 0;
            placed.push_back({frameName(r, i), x, y, r.width, r.height, std::move(pic)});
            x += r.width + pad;
            used = std::max(used, x);
            shelf = std::max(shelf, r.height);
        }
    // used still counts the gap after the last frame of the widest shelf, so it is taken off: 1004
    // becomes 1002.
    Canvas texture(std::max(1, used - pad), y + shelf);
    glen::PlistValue::Dictionary frames;
    for (const Placed& p : placed) {
        texture.draw(p.pic, p.x, p.y);
        // Names must be unique within a sheet, since a repeated one replaces the earlier
        // rectangle.
        frames[p.name] = glen::PlistValue(glen::PlistValue::Dictionary{{"x", glen::PlistValue(p.x)},
                                                                       {"y", glen::PlistValue(p.y)},
                                                                       {"w", glen::PlistValue(p.w)},
                                                                       {"h", glen::PlistValue(p.h)}});
    }
    glen::PlistValue::Dictionary root{{"texture", glen::PlistValue(sheet.texture)},
                                      {"frames", glen::PlistValue(std::move(frames))}};
    return out.writePng(sheet.texture, texture, error) && out.writePlist(sheet.plist, root, error);
}

} // namespace resgen
