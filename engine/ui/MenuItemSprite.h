// A button made of up to three pictures (any nodes, usually sprites): the
// normal one, the one shown while pressed and the one shown while disabled.
// A missing selected or disabled picture falls back to the normal one. The
// item takes the normal picture's size.
#pragma once

#include "ui/MenuItem.h"

namespace glen {

class MenuItemSprite : public MenuItem {
public:
    static Ptr<MenuItemSprite> create(Node* normal, Node* selected = nullptr, Node* disabled = nullptr,
                                      Callback callback = {});
    static Ptr<MenuItemSprite> create(Node* normal, Node* selected, Callback callback) {
        return create(normal, selected, nullptr, std::move(callback));
    }
    bool init(Node* normal, Node* selected, Node* disabled, Callback callback);

    void setNormalImage(Node* image);
    void setSelectedImage(Node* image);
    void setDisabledImage(Node* image);
    Node* getNormalImage() const { return normal_.get(); }
    Node* getSelectedImage() const { return selectedImage_.get(); }
    Node* getDisabledImage() const { return disabled_.get(); }

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

protected:
    void replaceImage(Ptr<Node>& slot, Node* image);
    void updateImages();

    Ptr<Node> normal_, selectedImage_, disabled_;
};

} // namespace glen
