/*
 * Turns a table file into content lines and then into rows: readTabRows opens a TableReader, pulls
 * lines through next until the end, and uses where to put the file and line into its message.
 */
#include "TableReader.h"

#include "PictureTable.h"

namespace resgen {

TableReader::TableReader(std::string path) : path_(std::move(path)) {}

bool TableReader::open(std::string& error) {
    in_.open(path_);
    if (!in_) {
        error = "cannot read " + path_;
        return false;
    }
    return true;
}

bool TableReader::next(std::string& line) {
    while (std::getline(in_, line)) {
        // Counted before the skip below, so blank and comment lines keep the reported number equal
        // to an editor's.
        ++lineNo_;
        // Must precede the blank test, or an empty CRLF line would pass as content.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        return true;
    }
    return false;
}

std::string TableReader::where(const std::string& why) const {
    return path_ + ":" + std::to_string(lineNo_) + ": " + why;
}

bool readTabRows(const std::string& path, size_t fields, std::vector<std::vector<std::string>>& rows,
                 std::string& error) {
    TableReader table(path);
    if (!table.open(error)) return false;
    for (std::string line; table.next(line);) {
        auto f = splitFields(line, '\t');
        if (f.size() != fields) {
            error = table.where("expected " + std::to_string(fields) + " tab-separated fields");
            return false;
        }
        // Rows are appended, and those read before a bad line stay in the vector.
        rows.push_back(std::move(f));
    }
    return true;
}

} // namespace resgen
