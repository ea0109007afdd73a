// A question before an action that cannot be undone (evolving eats a pet,
// logging out clears this device): the prompt panel with the question and
// 确定 / 取消. 确定 closes it and runs the action; 取消 and the Back key only
// close it.
#pragma once

#include <functional>
#include <string>

#include "scene/LabelTTF.h"
#include "ui/MenuItem.h"
#include "widgets/PopupLayer.h"

class ConfirmPopup : public PopupLayer {
public:
    // Served ahead of the squad panels' lists and buttons beneath it.
    static constexpr int kTouchPriority = -300;
    static constexpr int kMenuPriority = -310;

    // Opens the question over `screen` at z 1000; none when it cannot be built.
    static ConfirmPopup* ask(glen::Node* screen, const std::string& question, std::function<void()> onConfirm);

    bool initConfirm(const std::string& question, std::function<void()> onConfirm);

private:
    std::function<void()> onConfirm_;
    glen::MenuItem* confirm_ = nullptr;
    glen::MenuItem* cancel_ = nullptr;
    glen::LabelTTF* question_ = nullptr;
};
