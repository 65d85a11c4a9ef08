/*
 * Tests owner_of, which decides whether a key press goes to the browser, to the browser while
 * focus stays in the page, or to the page itself. It also tests keydown_script, which turns a
 * press into a script that re-dispatches it as a keydown event. press builds each KeyPress from
 * the key text, the physical key code and a string of modifier letters.
 */
#include "shell/browser_keys.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace tovren::shell {
namespace {

// The modifier letters are c for ctrl, a for alt, s for shift and m for meta. They may come in any
// order, and other letters are ignored.
KeyPress press(std::string key, std::string code, std::string_view mods) {
  KeyPress p{std::move(key), std::move(code)};
  p.ctrl = mods.find('c') != mods.npos;
  p.alt = mods.find('a') != mods.npos;
  p.shift = mods.find('s') != mods.npos;
  p.meta = mods.find('m') != mods.npos;
  return p;
}

TEST(BrowserKeys, TakesTheBrowsersShortcutsAndLeavesThePageItsOwnKeys) {
  struct Case {
    const char* what;
    KeyPress p;
    KeyOwner owner;
  };
  // Alt+T still counts with an unusual key text, because the decision follows the physical code.
  // Meta acts as Ctrl. Zoom keys keep focus. Alt+3 belongs to the browser but Alt+5 does not.
  // Ctrl+Alt+T goes to the page, yet adding Shift makes it the browser's.
  const Case cases[] = {
      {"Ctrl+T new tab", press("t", "KeyT", "c"), KeyOwner::Browser},
      {"Ctrl+W close", press("w", "KeyW", "c"), KeyOwner::Browser},
      {"Ctrl+Tab", press("Tab", "Tab", "c"), KeyOwner::Browser},
      {"Ctrl+Shift+Tab", press("Tab", "Tab", "cs"), KeyOwner::Browser},
      {"Ctrl+L address", press("l", "KeyL", "c"), KeyOwner::Browser},
      {"Ctrl+F find", press("f", "KeyF", "c"), KeyOwner::Browser},
      {"Ctrl+Shift+T reopen", press("T", "KeyT", "cs"), KeyOwner::Browser},
      {"Ctrl+9 jump", press("9", "Digit9", "c"), KeyOwner::Browser},
      {"Cmd+T as Ctrl+T", press("t", "KeyT", "m"), KeyOwner::Browser},
      {"Alt+F find", press("f", "KeyF", "a"), KeyOwner::Browser},
      {"Alt+T typed as another character", press("\xE2\x80\xA0", "KeyT", "a"), KeyOwner::Browser},
      {"Alt+3 workspace", press("3", "Digit3", "a"), KeyOwner::Browser},
      {"Alt+] next tab", press("]", "BracketRight", "a"), KeyOwner::Browser},
      {"Ctrl+Alt+Shift+T reopen", press("T", "KeyT", "cas"), KeyOwner::Browser},
      {"Ctrl+plus zoom", press("+", "Equal", "cs"), KeyOwner::BrowserKeepFocus},
      {"Ctrl+= zoom", press("=", "Equal", "c"), KeyOwner::BrowserKeepFocus},
      {"Ctrl+keypad minus zoom", press("-", "NumpadSubtract", "c"), KeyOwner::BrowserKeepFocus},
      {"Ctrl+0 zoom reset", press("0", "Digit0", "c"), KeyOwner::BrowserKeepFocus},
      // The page keeps these.
      {"Ctrl+C copy", press("c", "KeyC", "c"), KeyOwner::Page},
      {"Ctrl+A select all", press("a", "KeyA", "c"), KeyOwner::Page},
      {"Ctrl+Z undo", press("z", "KeyZ", "c"), KeyOwner::Page},
      {"plain t", press("t", "KeyT", ""), KeyOwner::Page},
      {"Shift+T", press("T", "KeyT", "s"), KeyOwner::Page},
      {"Escape", press("Escape", "Escape", ""), KeyOwner::Page},
      {"Alt+5 is no workspace", press("5", "Digit5", "a"), KeyOwner::Page},
      {"Alt+Shift+F", press("F", "KeyF", "as"), KeyOwner::Page},
      {"Ctrl+Alt+T", press("t", "KeyT", "ca"), KeyOwner::Page},
      {"Ctrl+Shift+0", press(")", "Digit0", "cs"), KeyOwner::Page},
  };
  // The case description is streamed after the check, so a failure names the shortcut that went
  // wrong.
  for (const auto& c : cases) EXPECT_EQ(owner_of(c.p), c.owner) << c.what;
}

TEST(BrowserKeys, TheKeydownScriptCarriesTheKeyAsData) {
  // The key text holds a quote and script syntax. If it is encoded properly, it parses back below
  // as one plain string value.
  const std::string script = keydown_script(press("\");alert(1);//", "KeyT", "cs"));
  const std::string prefix = "window.dispatchEvent(new KeyboardEvent(\"keydown\",";
  // rfind with position 0 returns 0 only when the script starts with the prefix.
  ASSERT_EQ(script.rfind(prefix, 0), 0u);
  ASSERT_EQ(script.substr(script.size() - 3), "));");
  // The text between the prefix and the closing "));" must be a valid JSON object, namely the
  // event's init dictionary.
  const auto init = nlohmann::json::parse(script.substr(prefix.size(), script.size() - prefix.size() - 3));
  EXPECT_EQ(init["key"], "\");alert(1);//");
  EXPECT_EQ(init["code"], "KeyT");
  EXPECT_EQ(init["ctrlKey"], true);
  EXPECT_EQ(init["shiftKey"], true);
  // The "cs" press sets no alt, so altKey must be present and false rather than merely absent.
  EXPECT_EQ(init["altKey"], false);
  EXPECT_EQ(init["cancelable"], true);
}

}  // namespace
}  // namespace tovren::shell
