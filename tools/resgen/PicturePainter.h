#pragma once
// Paints one picture of the table by its style.
#include "Canvas.h"
#include "PictureTable.h"

namespace resgen {

// Returns false for a style nobody paints (the table and the painter disagree).
bool paintPicture(const PictureSpec& picture, Canvas& out);

} // namespace resgen
