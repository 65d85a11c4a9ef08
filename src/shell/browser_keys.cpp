#include "shell/browser_keys.hpp"

#include <cctype>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tovren::shell {
namespace {

// The key by its position where that is known (Alt and Shift change the character typed, not
// the key), else the character in lower case, else the key's name.
std::string key_name(const KeyPress& p) {
  std::string_view code = p.code;
  if (code.size() == 4 && code.starts_with("Key") && std::isupper(static_cast<unsigned char>(code[3]))) {
    return std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(code[3]))));
  }
  if (code.size() == 6 && code.starts_with("Digit") && std::isdigit(static_cast<unsigned char>(code[5]))) {
    return std::string(1, code[5]);
  }
  if (code == "BracketLeft") return "[";
  if (code == "BracketRight") return "]";
  if (p.key.size() == 1) return std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(p.key[0]))));
  return p.key;
}

bool one_of(const std::string& k, std::string_view set) { return k.size() == 1 && set.find(k[0]) != set.npos; }

}  // namespace

KeyOwner owner_of(const KeyPress& p) {
  const bool ctrl = p.ctrl || p.meta;
  const std::string k = key_name(p);
  if (p.alt && p.shift && k == "t") return KeyOwner::Browser;
  if (p.alt && !p.shift && (k == "[" || k == "]")) return KeyOwner::Browser;
  if (ctrl && !p.alt) {
    if (k == "Tab") return KeyOwner::Browser;
    if (!p.shift && one_of(k, "kljtwf123456789")) return KeyOwner::Browser;
    if (p.shift && one_of(k, "asdt")) return KeyOwner::Browser;
    // Zoom: Ctrl with +/= or - and Ctrl+0, on the main keys or the keypad.
    if (k == "+" || k == "=" || (!p.shift && (k == "-" || k == "0"))) return KeyOwner::BrowserKeepFocus;
    return KeyOwner::Page;
  }
  if (p.alt && !ctrl && !p.shift && one_of(k, "twfm1234")) return KeyOwner::Browser;
  return KeyOwner::Page;
}

std::string keydown_script(const KeyPress& p) {
  nlohmann::json init = {{"key", p.key},        {"code", p.code},    {"ctrlKey", p.ctrl}, {"altKey", p.alt},
                         {"shiftKey", p.shift}, {"metaKey", p.meta}, {"bubbles", true},   {"cancelable", true}};
  return "window.dispatchEvent(new KeyboardEvent(\"keydown\"," +
         init.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) + "));";
}

}  // namespace tovren::shell
