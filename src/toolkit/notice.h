// Telling the user the window cannot open, where a window program can: a message box on
// Windows (the program has no console there), standard error elsewhere.
#pragma once

#include <string>

namespace tk::detail {

// `why` is the window library's own reason; `title` is the window's.
void tellCannotOpen(const std::string& title, const std::string& why);

}  // namespace tk::detail
