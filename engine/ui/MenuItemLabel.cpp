/*
 * Shows a button's state on its label, by scale when pressed and by colour when disabled. init
 * records the label's own scale and colour, and later changes start from those, so repeated
 * presses do not add up.
 */
#include "ui/MenuItemLabel.h"

namespace glen {

Ptr<MenuItemLabel> MenuItemLabel::create(Node* label, Callback callback) {
    return makeRef<MenuItemLabel>(label, std::move(callback));
}

bool MenuItemLabel::init(Node* label, Callback callback) {
    if (!label || !MenuItem::init(std::move(callback))) return false;
    label_ = Ptr<Node>(label);
    labelScale_ = label->getScale();
    labelColor_ = label->getColor();
    setContentSize(label->getContentSize());
    // The label grows about the item's centre.
    label->setAnchorPoint({0.5f, 0.5f});
    label->setPosition(contentSize_.width / 2, contentSize_.height / 2);
    addChild(label);
    return true;
}

void MenuItemLabel::selected() {
    MenuItem::selected();
    label_->setScale(labelScale_ * 1.2f);
}

void MenuItemLabel::unselected() {
    label_->setScale(labelScale_);
    MenuItem::unselected();
}

void MenuItemLabel::setEnabled(bool enabled) {
    // This must come before the base call, which overwrites the enabled_ it compares with.
    if (enabled != enabled_) label_->setColor(enabled ? labelColor_ : disabledColor_);
    MenuItem::setEnabled(enabled);
}

} // namespace glen
