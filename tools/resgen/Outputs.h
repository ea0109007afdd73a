#pragma once
// Writing finished files under the output root: atomically (a temporary file
// renamed into place), so an interrupted run never leaves a half file behind.
#include <cstdint>
#include <string>
#include <vector>

#include <resources/PlistValue.h>

#include "Canvas.h"

namespace resgen {

class Outputs {
public:
    explicit Outputs(std::string root) : root_(std::move(root)) {}
    const std::string& root() const { return root_; }
    std::string path(const std::string& name) const { return root_ + "/" + name; }

    bool writeBytes(const std::string& name, const std::vector<uint8_t>& bytes, std::string& error) const;
    bool writeText(const std::string& name, const std::string& text, std::string& error) const;
    bool writePng(const std::string& name, const Canvas& canvas, std::string& error) const;
    bool writePlist(const std::string& name, const glen::PlistValue::Dictionary& root, std::string& error) const;

private:
    bool prepare(const std::string& name, std::string& error) const;
    std::string root_;
};

} // namespace resgen
