#pragma once
// The table of pictures (tools/data/pictures.tsv) expanded into one entry per file.
#include <string>
#include <vector>

#include "Canvas.h"

namespace resgen {

struct PictureSpec {
    std::string name; // path under the resource root
    int width = 0, height = 0;
    std::string style;
    bool hasColour = false;
    Rgba colour;
    std::string caption; // already picked from a "|" list and with %d filled in
    int index = -1;      // the range number, -1 outside a range
};

// Reads and expands the table; false with a message naming the line on bad input.
bool loadPictureTable(const std::string& path, std::vector<PictureSpec>& out, std::string& error);

// Splits on a single character, keeping empty fields.
std::vector<std::string> splitFields(const std::string& line, char sep);

} // namespace resgen
