// What an edit box tells its owner. Calls come in this order: begin when the
// box takes the keyboard focus, changed after each edit by the player (typed
// text or a deleted character), end when it loses the focus, and, when the
// player pressed the return key, return right after end.
#pragma once

#include <string>

namespace glen {

class EditBox;

class EditBoxDelegate {
public:
    virtual ~EditBoxDelegate() = default;
    virtual void editBoxEditingDidBegin(EditBox* box) {}
    virtual void editBoxEditingDidEnd(EditBox* box) {}
    virtual void editBoxTextChanged(EditBox* box, const std::string& text) {}
    virtual void editBoxReturn(EditBox* box) {}
};

} // namespace glen
