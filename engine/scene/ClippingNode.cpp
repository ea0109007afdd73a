#include "scene/ClippingNode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "render/Renderer.h"

namespace glen {

namespace {

// Grows `bounds` by the world rectangles of `node` and its visible descendants.
void accumulateBounds(const Node& node, const AffineTransform& parentToWorld, std::optional<Rect>& bounds) {
    if (!node.isVisible()) return;
    const AffineTransform toWorld = parentToWorld * node.nodeToParentTransform();
    const Size s = node.getContentSize();
    if (s.width > 0 && s.height > 0) {
        const Rect r = toWorld.applyToRect({0, 0, s.width, s.height});
        if (!bounds) {
            bounds = r;
        } else {
            const float x0 = std::min(bounds->minX(), r.minX()), y0 = std::min(bounds->minY(), r.minY());
            const float x1 = std::max(bounds->maxX(), r.maxX()), y1 = std::max(bounds->maxY(), r.maxY());
            bounds = Rect{x0, y0, x1 - x0, y1 - y0};
        }
    }
    for (const auto& child : node.getChildren()) accumulateBounds(*child, toWorld, bounds);
}

// Moves the rectangle's edges onto whole target pixels, so that the bands
// drawn around a hole meet it (and each other) without gaps or overlaps.
Rect snapToPixels(const Rect& r, const ScreenFit& fit) {
    const float s = fit.scale > 0 ? fit.scale : 1;
    auto snapX = [&](float x) { return (std::round(fit.offset.x + x * s) - fit.offset.x) / s; };
    auto snapY = [&](float y) {
        const float py = std::round(fit.offset.y + (fit.design.height - y) * s);
        return fit.design.height - (py - fit.offset.y) / s;
    };
    const float x0 = snapX(r.minX()), x1 = snapX(r.maxX()), y0 = snapY(r.minY()), y1 = snapY(r.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

bool hasArea(const Rect& r) { return r.size.width > 0 && r.size.height > 0; }

} // namespace

Ptr<ClippingNode> ClippingNode::create() { return makeRef<ClippingNode>(); }

Ptr<ClippingNode> ClippingNode::create(Node* stencil) {
    auto node = makePtr<ClippingNode>();
    if (!node->init(stencil)) return {};
    return node;
}

bool ClippingNode::init(Node* stencil) {
    setStencil(stencil);
    return true;
}

void ClippingNode::setStencil(Node* stencil) {
    if (stencil_.get() == stencil) return;
    if (stencil_ && running_) stencil_->onExit();
    stencil_ = Ptr<Node>(stencil);
    if (stencil_ && running_) stencil_->onEnter();
}

Rect ClippingNode::stencilWorldRect(const AffineTransform& toWorld) const {
    std::optional<Rect> bounds;
    if (stencil_) accumulateBounds(*stencil_, toWorld, bounds);
    return bounds.value_or(Rect{});
}

void ClippingNode::visit(Renderer& renderer, const AffineTransform& parentToWorld, uint8_t parentOpacity) {
    if (!visible_) return;
    const AffineTransform toWorld = parentToWorld * nodeToParentTransform();
    const Rect shape = stencilWorldRect(toWorld);

    if (!inverted_) {
        if (!hasArea(shape)) return; // no shape: nothing shows through
        renderer.pushClip(shape);
        Node::visit(renderer, parentToWorld, parentOpacity);
        renderer.popClip();
        return;
    }

    if (!hasArea(shape)) {
        Node::visit(renderer, parentToWorld, parentOpacity);
        return;
    }
    // Four bands around the hole: full-width bands below and above it, and the
    // pieces left and right of it between them. The renderer rounds clip edges
    // outwards, so shared edges are pulled a quarter pixel away from each
    // other; with the hole on whole pixels the bands then tile exactly.
    const ScreenFit& fit = renderer.screenFit();
    const Rect hole = snapToPixels(shape, fit);
    const float q = 0.25f / (fit.scale > 0 ? fit.scale : 1);
    const Size design = fit.design;
    // Far enough out to cover the letterbox bars too.
    const float farX0 = -design.width, farX1 = 2 * design.width;
    const float farY0 = -design.height, farY1 = 2 * design.height;
    const std::array<Rect, 4> bands{
        Rect{farX0, farY0, farX1 - farX0, hole.minY() - q - farY0},
        Rect{farX0, hole.maxY() + q, farX1 - farX0, farY1 - hole.maxY() - q},
        Rect{farX0, hole.minY() + q, hole.minX() - q - farX0, hole.size.height - 2 * q},
        Rect{hole.maxX() + q, hole.minY() + q, farX1 - hole.maxX() - q, hole.size.height - 2 * q},
    };
    for (const Rect& band : bands) {
        if (!hasArea(band)) continue;
        renderer.pushClip(band);
        Node::visit(renderer, parentToWorld, parentOpacity);
        renderer.popClip();
    }
}

void ClippingNode::onEnter() {
    Node::onEnter();
    if (stencil_) stencil_->onEnter();
}

void ClippingNode::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    if (stencil_) stencil_->onEnterTransitionDidFinish();
}

void ClippingNode::onExitTransitionDidStart() {
    Node::onExitTransitionDidStart();
    if (stencil_) stencil_->onExitTransitionDidStart();
}

void ClippingNode::onExit() {
    if (stencil_) stencil_->onExit();
    Node::onExit();
}

void ClippingNode::cleanup() {
    if (stencil_) stencil_->cleanup();
    Node::cleanup();
}

} // namespace glen
