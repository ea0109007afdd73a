// Draws its children only inside (or, inverted, only outside) the shape of a
// stencil node. The stencil is placed in this node's space like a child but is
// never drawn; it only gives the shape.
//
// The backend has no per-pixel masks, so the shape is the stencil's world
// bounding rectangle: the union of the rectangles of the stencil and of its
// visible descendants that have a size. An inverted node draws its content
// everywhere except inside that rectangle (the hole), by drawing the content
// clipped to the (up to) four rectangles around it. The alpha threshold is
// kept for callers that set it, but a pixel's alpha never changes the shape.
#pragma once

#include "scene/Node.h"

namespace glen {

class ClippingNode : public Node {
public:
    static Ptr<ClippingNode> create();
    static Ptr<ClippingNode> create(Node* stencil);
    bool init() override { return true; }
    bool init(Node* stencil);

    void setStencil(Node* stencil);
    Node* getStencil() const { return stencil_.get(); }
    void setInverted(bool inverted) { inverted_ = inverted; }
    bool isInverted() const { return inverted_; }
    // 0..1; stencil pixels at or below it would lie outside the shape on a
    // backend with masks. Stored only (see above).
    void setAlphaThreshold(float threshold) { alphaThreshold_ = threshold; }
    float getAlphaThreshold() const { return alphaThreshold_; }

    // The stencil's shape in world units under this node's world transform
    // `toWorld`; empty (zero size) when the stencil has no area.
    Rect stencilWorldRect(const AffineTransform& toWorld) const;

    void visit(Renderer& renderer, const AffineTransform& parentToWorld, uint8_t parentOpacity) override;

    // The stencil lives outside the child list but its actions and timers
    // follow this node's life cycle.
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void cleanup() override;

private:
    Ptr<Node> stencil_;
    bool inverted_ = false;
    float alphaThreshold_ = 1;
};

} // namespace glen
