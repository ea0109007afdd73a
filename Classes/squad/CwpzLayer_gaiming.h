// The naming dialog of the pet panel: an edit box of at most six characters
// pre-filled with the pet's name, confirmed or cancelled.
#pragma once

#include "widgets/PopupLayer.h"

#include "scene/Sprite.h"
#include "ui/EditBox.h"

class CwpzLayer_gaiming : public PopupLayer {
public:
    static constexpr int kMaxNameLength = 6;

    static glen::Ptr<CwpzLayer_gaiming> create();
    bool init() override;

    // The pet to rename; fills the box with its current name.
    void choicepet(int n);
    void gaiming_enterCallBack(glen::MenuItem* sender);
    void gaiming_cancelCallBack(glen::MenuItem* sender);

private:
    int pet = 0;
    bool done = false;
    glen::Ptr<glen::Sprite> panel;
    glen::Ptr<glen::EditBox> editBox;
    glen::Ptr<glen::MenuItem> confirmButton, cancelButton;
};
