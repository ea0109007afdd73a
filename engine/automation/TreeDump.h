// The running scene's node tree as JSON, for scripts and tests: each node an
// object with "type", "tag", "name" (when set), "x", "y" (world position of its anchor point),
// "width", "height" (content size scaled to world units), "z", "visible" (false
// when it or an ancestor is hidden), "opacity" (as drawn), "texture", "text"
// and "children". Hosts may add top-level keys (the desktop bridge adds its
// on-screen messages under "overlays").
#pragma once

#include <functional>
#include <string>

#include <json/value.h>

namespace glen {

class Node;

class TreeDump {
public:
    static Json::Value dumpNode(const Node& node);
    // The running scene (an empty object when none runs) plus the extra keys.
    static Json::Value dumpScene();
    static bool writeFile(const std::string& path);

    // Extra top-level keys, set by whoever owns on-screen state outside the tree.
    using Extra = std::function<void(Json::Value& root)>;
    static void setExtra(Extra extra);
};

} // namespace glen
