// Which key presses in a tab's page belong to the browser: its shortcuts (new tab, close, the
// address field, find, zoom...) are taken from the page and handed to the main view's own
// shortcut handling; everything else (typing, the page's own Ctrl+C/Ctrl+A...) stays with the
// page. Free of toolkit types.
#pragma once

#include <string>

namespace tovren::shell {

// A key press described as the page's keyboard events describe it.
struct KeyPress {
  std::string key;   // the character typed ("t", "T", "+") or the key's name ("Tab")
  std::string code;  // the physical key ("KeyT", "Digit1", "Equal", "NumpadAdd"), or empty
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool meta = false;
};

enum class KeyOwner {
  Page,             // the page keeps it
  Browser,          // the browser takes it; the keyboard moves to the browser's own page
  BrowserKeepFocus  // the browser takes it; the page keeps the keyboard (zoom)
};

KeyOwner owner_of(const KeyPress& press);

// A script for the main view: the same keydown its own shortcut handling listens for.
std::string keydown_script(const KeyPress& press);

}  // namespace tovren::shell
