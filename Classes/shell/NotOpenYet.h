// Buttons whose screens are not part of the game yet stay where they are and,
// when pressed, tell the player so with a host toast; nothing else changes.
#pragma once

namespace notOpenYet {


// Logs which screen was asked for and shows the toast.
void tell(const char* screen, const char* toast);

} // namespace notOpenYet
