// The battle screen's buttons: items that a press selects, a release inside
// activates and sliding off unselects, held by a menu that answers touches
// at the menus' priority and swallows the touches it claims.
#pragma once

#include <functional>

#include "core/Geometry.h"
#include "scene/Layer.h"

class ButtonItem : public glen::Node {
public:
    static glen::Ptr<ButtonItem> create(glen::Node* face, std::function<void()> callback, float pressedScale = 0.95f);
    virtual void selected();
    virtual void unselected();
    virtual void activate();
    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }
    void setCallback(std::function<void()> fn) { callback_ = std::move(fn); }
    // The touch area in the parent's space: the item's content centred on its position.
    bool hits(glen::Vec2 world) const;

protected:
    std::function<void()> callback_;
    glen::Node* face_ = nullptr;
    float pressedScale_ = 0.95f;
    bool enabled_ = true;
};

class ButtonMenu : public glen::Layer {
public:
    static glen::Ptr<ButtonMenu> create(int priority = -128);
    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }
    bool touchBegan(const glen::Touch& touch) override;
    void touchMoved(const glen::Touch& touch) override;
    void touchEnded(const glen::Touch& touch) override;
    void touchCancelled(const glen::Touch& touch) override;
    void onEnter() override;
    void onExit() override;

private:
    ButtonItem* itemAt(glen::Vec2 world) const;
    int priority_ = -128;
    bool enabled_ = true;
    ButtonItem* tracked_ = nullptr;
};
