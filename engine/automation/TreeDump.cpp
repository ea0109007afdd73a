/*
 * Turns a node tree into JSON and writes it to a file. writeFile() calls dumpScene(), which picks
 * the scene and passes it to dumpNode(); that gathers what the ancestors contribute, and the
 * recursive dump() carries transform, visibility and opacity down to the children. The function
 * kept by setExtra() then adds its keys to the root.
 */
#include "automation/TreeDump.h"

#include <json/writer.h>

#include <cmath>

#include "core/Log.h"
#include "director/Director.h"
#include "director/TransitionFade.h"
#include "resources/FileUtils.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace glen {
namespace {
TreeDump::Extra extraKeys;

// Rounds to two decimals: 12.346 becomes 1234.6, then 1235, then 12.35.
double rounded(float v) { return std::round(double(v) * 100) / 100; }

Json::Value dump(const Node& n, const AffineTransform& parentToWorld, bool visible, unsigned opacity) {
    const AffineTransform toWorld = parentToWorld * n.nodeToParentTransform();
    const bool shown = visible && n.isVisible();
    // Integer arithmetic on a 0-255 scale, rounding down: 128 under 128 gives 16384 / 255 = 64.
    const unsigned drawn = opacity * n.getOpacity() / 255;
    const Size cs = n.getContentSize();
    const Vec2 anchor{n.getAnchorPoint().x * cs.width, n.getAnchorPoint().y * cs.height};
    const Vec2 at = toWorld.apply(anchor);
    // Scaled size: the lengths of the transformed content edges.
    const float sx = std::sqrt(toWorld.a * toWorld.a + toWorld.b * toWorld.b);
    const float sy = std::sqrt(toWorld.c * toWorld.c + toWorld.d * toWorld.d);

    Json::Value v(Json::objectValue);
    v["type"] = n.typeName();
    v["tag"] = n.getTag();
    if (!n.getName().empty()) v["name"] = n.getName();
    v["x"] = rounded(at.x);
    v["y"] = rounded(at.y);
    v["width"] = rounded(cs.width * sx);
    v["height"] = rounded(cs.height * sy);
    v["z"] = n.getZOrder();
    v["visible"] = shown;
    v["opacity"] = drawn;
    const std::string texture = n.textureName();
    if (!texture.empty()) v["texture"] = texture;
    const std::string text = n.text();
    if (!text.empty()) v["text"] = text;
    Json::Value children(Json::arrayValue);
    // With cascading off, the children get the opacity this node was given, so its own opacity
    // affects only itself.
    const unsigned passed = n.isCascadeOpacityEnabled() ? drawn : opacity;
    for (const auto& c : n.getChildren()) children.append(dump(*c, toWorld, shown, passed));
    v["children"] = std::move(children);
    return v;
}
} // namespace

Json::Value TreeDump::dumpNode(const Node& node) {
    AffineTransform parent;
    bool visible = true;
    unsigned opacity = 255;
    if (const Node* p = node.getParent()) {
        parent = p->nodeToWorldTransform();
        // One hidden ancestor is enough to make the whole dumped subtree report as not visible.
        for (const Node* q = p; q; q = q->getParent()) visible = visible && q->isVisible();
        opacity = p->displayedOpacity();
        if (!p->isCascadeOpacityEnabled()) opacity = p->getParent() ? p->getParent()->displayedOpacity() : 255;
    }
    return dump(node, parent, visible, opacity);
}

Json::Value TreeDump::dumpScene() {
    Scene* scene = Director::getInstance()->getRunningScene();
    // During a fade the tree that matters is the scene coming in.
    if (auto* fade = dynamic_cast<TransitionFade*>(scene)) scene = fade->incomingScene();
    Json::Value root = scene ? dumpNode(*scene) : Json::Value(Json::objectValue);
    // Runs even when there is no scene, so the extra keys then land in an otherwise empty object.
    if (extraKeys) extraKeys(root);
    return root;
}

bool TreeDump::writeFile(const std::string& path) {
    Json::StreamWriterBuilder b;
    b["indentation"] = " ";
    // A failure is logged here and also returned, which lets ScriptRunner report the script line.
    if (!FileUtils::writeFileAtomically(path, Json::writeString(b, dumpScene()) + "\n")) {
        log("cannot write the node dump %s", path.c_str());
        return false;
    }
    return true;
}

// Replaces the earlier function; an empty one turns the extra keys off.
void TreeDump::setExtra(Extra extra) { extraKeys = std::move(extra); }

} // namespace glen
