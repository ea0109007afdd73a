#pragma once
// The one way resgen reads its tables in tools/data: line by line, with LF or
// CRLF endings (a checkout on any platform reads the same), skipping blank
// lines and lines that start with '#'. Errors name the file and the line.
#include <fstream>
#include <string>
#include <vector>

namespace resgen {

class TableReader {
public:
    explicit TableReader(std::string path);

    // False with "cannot read <path>" when the file cannot be opened.
    bool open(std::string& error);
    // The next line with content, without its line ending; false at the end.
    bool next(std::string& line);
    // "<path>:<line>: <why>" for the line last returned.
    std::string where(const std::string& why) const;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::ifstream in_;
    int lineNo_ = 0;
};

// Every content line of a table of `fields` tab-separated fields.
bool readTabRows(const std::string& path, size_t fields, std::vector<std::vector<std::string>>& rows,
                 std::string& error);

} // namespace resgen
