// The game's picture button, made from a picture file, with the 0.95 press
// scale: a MenuScaleItem (press, jelly wobble, click) or, when `plain`, a
// MenuScale (press and click only). None, with a log line, when the picture is
// missing. The callback may take the pressed item or nothing.
#pragma once

#include <functional>
#include <string>

#include "core/Ref.h"
#include "ui/MenuItem.h"
#include "widgets/MenuScale.h"
#include "widgets/MenuScaleItem.h"

namespace widgets {

glen::Ptr<MenuScale> pictureButton(const std::string& picture, glen::MenuItem::Callback callback, bool plain = false);
glen::Ptr<MenuScaleItem> pictureButton(const std::string& picture, std::function<void()> onPress);

} // namespace widgets
