/*
 * Shows one of up to three child nodes according to the enabled and selected flags kept by
 * MenuItem. Each change of a flag or a picture ends in updateImages(), which picks the node to
 * show and hides the others. The slots hold references, while the scene tree holds the same nodes
 * as children.
 */
#include "ui/MenuItemSprite.h"

namespace glen {

Ptr<MenuItemSprite> MenuItemSprite::create(Node* normal, Node* selected, Node* disabled, Callback callback) {
    return makeRef<MenuItemSprite>(normal, selected, disabled, std::move(callback));
}

bool MenuItemSprite::init(Node* normal, Node* selected, Node* disabled, Callback callback) {
    if (!MenuItem::init(std::move(callback))) return false;
    setNormalImage(normal);
    setSelectedImage(selected);
    setDisabledImage(disabled);
    return true;
}

void MenuItemSprite::replaceImage(Ptr<Node>& slot, Node* image) {
    // Setting the same picture again must not remove and clean up a child that stays in use.
    if (slot.get() == image) return;
    if (slot) removeChild(slot.get(), true);
    slot = Ptr<Node>(image);
    if (!image) return;
    // Pictures fill the item from its corner, whatever anchor they came with.
    image->setAnchorPoint({0, 0});
    image->setPosition(0, 0);
    addChild(image);
}

void MenuItemSprite::setNormalImage(Node* image) {
    replaceImage(normal_, image);
    // Clearing the normal picture leaves the item's last size, and so its touch area, in place.
    if (image) setContentSize(image->getContentSize());
    updateImages();
}

void MenuItemSprite::setSelectedImage(Node* image) {
    replaceImage(selectedImage_, image);
    updateImages();
}

void MenuItemSprite::setDisabledImage(Node* image) {
    replaceImage(disabled_, image);
    updateImages();
}

void MenuItemSprite::selected() {
    MenuItem::selected();
    updateImages();
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    updateImages();
}

void MenuItemSprite::setEnabled(bool enabled) {
    MenuItem::setEnabled(enabled);
    updateImages();
}

void MenuItemSprite::updateImages() {
    Node* shown = normal_.get();
    // Disabled wins over pressed: a disabled item without a picture for that state shows the
    // normal one even while selected_ is set.
    if (!enabled_ && disabled_)
        shown = disabled_.get();
    else if (enabled_ && selected_ && selectedImage_)
        shown = selectedImage_.get();
    for (Node* n : {normal_.get(), selectedImage_.get(), disabled_.get()})
        if (n) n->setVisible(n == shown);
}

} // namespace glen
