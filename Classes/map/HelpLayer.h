// The tutorial overlay: darkens the screen except for a hole over the control
// to press, shows hint pictures, and goes away when the player taps inside the
// hole (resuming the director, which the pages that open it pause).
#pragma once

#include <string>

#include "scene/Layer.h"

namespace glen {
class ClippingNode;
}

class HelpLayer : public glen::Layer {
public:
    static constexpr int kTouchPriority = -1280;

    static glen::Ptr<HelpLayer> create(int x, int y, const std::string& stencil, int extraWidth, int extraHeight,
                                       bool swallows, bool inverted);
    bool initHelp(int x, int y, const std::string& stencil, int extraWidth, int extraHeight, bool swallows,
                  bool inverted);
    void setpicture(const std::string& path, float x, float y, float scale);
    // Dims the screen around `area` and rings it in gold, so the eye finds the
    // control a page talks about. Only a picture: the rectangle a tap must hit
    // to close the overlay stays holeRect().
    void addSpotlight(const glen::Rect& area);
    static constexpr int kSpotlightTag = 1285;

    void onEnter() override;
    void onExit() override;
    bool touchBegan(const glen::Touch& touch) override;

    // The rectangle a tap must hit to close the overlay.
    glen::Rect holeRect() const;

    int holeX = 0, holeY = 0;
    int holeWidth = 0, holeHeight = 0;
    bool swallows = true;
    glen::ClippingNode* clipper = nullptr;

private:
    bool closed_ = false;
};
