// The game's popup panel: a dimming colour layer added over a screen, built
// around a panel that pops in, blocking every touch and the Back key of the
// screen beneath while it is open, and closing with the panel shrinking away.
//
// Use: derive from PopupLayer, call initPopup(options) first in init(), add
// the panel with setPanel() and the popup's other children, and add the popup
// to the screen's layer. The opening runs when it enters the running scene.
// Close buttons call closePopup(); the Back key does the same. Override
// popupDidClose() to tell the screen beneath (resume a fight, refresh a list).
#pragma once

#include <cstdint>

#include <vector>

#include "input/TouchDispatcher.h"
#include "scene/Layer.h"
#include "ui/Menu.h"

class PopupLayer : public glen::ColorLayer {
public:
    struct Options {
        // Priority of the popup's swallowing touch handler (ordinary popups).
        int touchPriority = glen::TouchDispatcher::kMenuPriority;
        // Priority for the popup's own menus: served before the blocker.
        int menuPriority = -165;
        // While open, clear the hub's g_noPopup (which gates the Back key of the
        // battle, the title and the map), and set it again on close.
        bool clearsNoPopup = false;
        // Switch the Back key of the layer beneath off while open (one press
        // reaches only the top-most screen anyway); on close it is switched
        // on again if it was on when the popup opened.
        bool silencesParentBack = true;
        uint8_t dimAlpha = 200;
    };

    static constexpr float kFadeInSeconds = 0.5f;
    static constexpr float kFadeOutSeconds = 0.4f;
    static constexpr float kRemoveAfterSeconds = 0.2f;

    // A bare popup for screens that assemble theirs from outside.
    static glen::Ptr<PopupLayer> create(const Options& options);
    static glen::Ptr<PopupLayer> create() { return create(Options{}); }

    bool initPopup(const Options& options);
    bool init() override { return initPopup(Options{}); }

    // The node that pops in and out (usually the centred background picture).
    void setPanel(glen::Node* panel);
    glen::Node* getPanel() const { return panel_; }
    const Options& options() const { return options_; }
    // A menu of the popup's buttons at the popup's menu priority, so that its
    // buttons answer before the popup's blocker takes the touch.
    glen::Menu* addMenu(const std::vector<glen::MenuItem*>& items, int zOrder = 1);

    // Starts the close sequence; later calls while closing do nothing.
    void closePopup();
    bool isOpen() const { return opened_ && !closing_; }
    bool isClosing() const { return closing_; }

    void keyBackClicked() override { closePopup(); }
    // Modal: every touch that reaches the popup's priority stops here.
    bool touchBegan(const glen::Touch&) override { return true; }

    void onEnter() override;

protected:
    // Hooks for the screen: the close has started / the popup is about to be
    // removed (the parent's Back key is already back on).
    virtual void popupWillClose() {}
    virtual void popupDidClose() {}

private:
    void open();
    void finishClose();

    Options options_;
    glen::Node* panel_ = nullptr; // a child of this layer
    bool opened_ = false;
    bool closing_ = false;
    bool clearedNoPopup_ = false;
    bool parentListened_ = false; // the layer beneath had its Back key on when this opened
};
