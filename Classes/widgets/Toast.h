// A short message over a screen: a backing picture and a black text that fade
// out together over 2 s and then remove themselves. Toasts do not replace one
// another; a new one is drawn over an older one.
#pragma once

#include <string>

#include "scene/LabelTTF.h"
#include "scene/Sprite.h"

struct Toast {
    glen::Sprite* background = nullptr; // "tipbg.png", z 200
    glen::LabelTTF* label = nullptr;    // "Arial" 32 black, z 290
};

constexpr float kToastSeconds = 2.0f;
// Wider messages wrap at this width; the plate keeps this margin round the text.
constexpr float kToastTextWidth = 540.0f;
constexpr glen::Size kToastPadding{56.0f, 26.0f};

// Shows `text` on `layer` at (W / 2, H - 300), W and H the window size.
// The nodes returned belong to the layer and live until their fade ends.
Toast showToast(glen::Node* layer, const std::string& text);
