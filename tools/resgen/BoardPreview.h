#pragma once
// A battle screen composed from the generated files, as the battle lays them out:
// for checking by eye that the pictures work together. Not part of the resources.
#include <string>

namespace resgen {

bool writeBoardPreview(const std::string& resourceDir, const std::string& outPng, std::string& error);

} // namespace resgen
