// Keys and modifiers as the toolkit sees them; the window maps its platform's codes to these.
#pragma once

namespace tk {

enum class Key {
  Unknown,
  Tab,
  Space,
  Enter,
  Left,
  Right,
  Up,
  Down,
  PageUp,
  PageDown,
  Home,
  End,
};

struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

}  // namespace tk
