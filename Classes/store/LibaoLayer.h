// The gift window, opened by the map's gift button: the free packs the
// service offers at this launch above, the ZoBean reward cards below. Opening
// it drops this launch's automatic bulletin.
#pragma once

#include "ui/MenuItem.h"
#include "widgets/PopupLayer.h"

class LibaoScroll;

class LibaoLayer : public PopupLayer {
public:
    static glen::Ptr<LibaoLayer> create();
    bool init() override;

    void resumeCallback() { closePopup(); }
    LibaoScroll* scroll() const { return scroll_; }
    glen::MenuItem* closeButton() const { return closeButton_; }

private:
    LibaoScroll* scroll_ = nullptr;
    glen::MenuItem* closeButton_ = nullptr;
};
