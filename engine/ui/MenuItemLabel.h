// A text button: any label node (TrueType or atlas). Pressed, the label grows
// by a fifth; disabled, it turns grey.
#pragma once

#include "ui/MenuItem.h"

namespace glen {

class MenuItemLabel : public MenuItem {
public:
    static Ptr<MenuItemLabel> create(Node* label, Callback callback = {});
    bool init(Node* label, Callback callback);

    Node* getLabel() const { return label_.get(); }
    void setDisabledColor(Color3B c) { disabledColor_ = c; }

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;
    std::string text() const override { return label_ ? label_->text() : std::string(); }

private:
    Ptr<Node> label_;
    float labelScale_ = 1;
    Color3B labelColor_;
    Color3B disabledColor_{126, 126, 126};
};

} // namespace glen
