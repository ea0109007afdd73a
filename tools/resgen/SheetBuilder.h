#pragma once
// Sprite sheets from tools/data/sheets.tsv: frames painted, packed into one texture,
// and described in a property list (keys documented in docs/formats.md).
#include <string>
#include <vector>

#include "Outputs.h"

namespace resgen {

struct FrameRun {
    std::string pattern; // printf form with one %d, or a plain name
    int first = 0, last = 0, width = 0, height = 0;
    std::string painter;
};
struct SheetSpec {
    std::string plist, texture;
    std::vector<FrameRun> runs;
    std::vector<std::string> frameNames() const;
};

bool loadSheetTable(const std::string& path, std::vector<SheetSpec>& out, std::string& error);
bool buildSheet(const SheetSpec& sheet, const Outputs& out, std::string& error);

} // namespace resgen
