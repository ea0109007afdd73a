// The e-mail rule of the login and registration forms (and of the account
// panel): what the game accepts as an address before it sends anything.
#pragma once

#include <string_view>

// True when `text` is acceptable: it starts with an ASCII letter or digit;
// every other character is an ASCII letter, a digit, "_", ".", "-" or "@";
// there is exactly one "@"; one to three "." follow the "@" (dots before it
// are not counted); it does not end in "-" or "."; and none of "@.", ".@",
// "..", "--", "-@", "@-" occurs in it.
bool legalEmail(std::string_view text);
