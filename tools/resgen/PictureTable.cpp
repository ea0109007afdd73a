/*
 * Turns the tab-separated picture table into a flat list of specs. Each row passes through
 * splitFields, has its size checked, and yields one spec, or one per number when its name holds a
 * range such as {1..3}. Rows are appended as they are read, so after a failure the list keeps the
 * entries from earlier rows.
 */
#include "PictureTable.h"
#include "TableReader.h"

#include <fstream>
#include <regex>

namespace resgen {

// An empty line gives one empty field, and a trailing separator adds an empty last field.
std::vector<std::string> splitFields(const std::string& line, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t p = line.find(sep, start);
        out.push_back(line.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) break;
        start = p + 1;
    }
    return out;
}

namespace {
std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    // Resumes after the inserted text, so a replacement that contains the search text is not
    // expanded again.
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
    return s;
}
} // namespace

bool loadPictureTable(const std::string& path, std::vector<PictureSpec>& out, std::string& error) {
    TableReader table(path);
    if (!table.open(error)) return false;
    static const std::regex range(R"(\{(\d+)\.\.(\d+)\})");
    for (std::string line; table.next(line);) {
        auto f = splitFields(line, '\t');
        if (f.size() != 6) {
            error = table.where("expected 6 tab-separated fields");
            return false;
        }
        PictureSpec base;
        try {
            base.width = std::stoi(f[1]);
            base.height = std::stoi(f[2]);
        } catch (...) {
            error = table.where("bad size");
            return false;
        }
        if (base.width <= 0 || base.height <= 0 || base.width > 4096 || base.height > 4096) {
            error = table.where("size out of range");
            return false;
        }
        base.style = f[3];
        if (f[4] != "-") {
            base.hasColour = true;
            base.colour = Rgba::hex(uint32_t(std::stoul(f[4], nullptr, 16)));
        }
        std::string caption = f[5] == "-" ? "" : f[5];
        std::smatch m;
        if (std::regex_search(f[0], m, range)) {
            int a = std::stoi(m[1]), b = std::stoi(m[2]);
            auto choices = splitFields(caption, '|');
            for (int i = a; i <= b; ++i) {
                PictureSpec p = base;
                p.name = m.prefix().str() + std::to_string(i) + m.suffix().str();
                p.index = i;
                // With caption "A|B" and {3..5}, 3 gets A, 4 gets B and 5 gets an empty caption. A
                // caption without | is shared by the whole range.
                std::string c = choices.size() > 1 ? (size_t(i - a) < choices.size() ? choices[i - a] : "") : caption;
                p.caption = replaceAll(c, "%d", std::to_string(i));
                out.push_back(p);
            }
        } else {
            base.name = f[0];
            // Outside a range the caption is kept literally, including | and %d.
            base.caption = caption;
            out.push_back(base);
        }
    }
    return true;
}

} // namespace resgen
