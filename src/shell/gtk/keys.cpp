#include <gdk/gdkkeysyms.h>

#include "shell/browser_keys.hpp"
#include "shell/gtk/gtk_shell_impl.hpp"

namespace tovren::shell::gtk {
namespace {

// The physical key as the page's events name it, from the key's position (X and Wayland key
// codes are the kernel's plus 8), else from the key's symbol without modifiers.
std::string code_of(const GdkEventKey* event) {
  const guint16 hw = event->hardware_keycode;
  static constexpr const char* kLetters[] = {
      // 24..33, 38..46, 52..58: the three letter rows
      "Q",     "W",     "E",     "R",     "T", "Y", "U", "I", "O", "P", nullptr, nullptr,
      nullptr, nullptr, "A",     "S",     "D", "F", "G", "H", "J", "K", "L",     nullptr,
      nullptr, nullptr, nullptr, nullptr, "Z", "X", "C", "V", "B", "N", "M"};
  if (hw >= 24 && hw <= 58 && kLetters[hw - 24] != nullptr) return std::string("Key") + kLetters[hw - 24];
  if (hw >= 10 && hw <= 19) return "Digit" + std::to_string((hw - 9) % 10);
  switch (hw) {
    case 9:
      return "Escape";
    case 20:
      return "Minus";
    case 21:
      return "Equal";
    case 23:
      return "Tab";
    case 34:
      return "BracketLeft";
    case 35:
      return "BracketRight";
    case 82:
      return "NumpadSubtract";
    case 86:
      return "NumpadAdd";
    case 90:
      return "Numpad0";
    default:
      break;
  }
  guint base = 0;
  if (!gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(gdk_display_get_default()), hw,
                                           GdkModifierType(0), event->group, &base, nullptr, nullptr, nullptr)) {
    return {};
  }
  if (base >= GDK_KEY_a && base <= GDK_KEY_z) return std::string("Key") + static_cast<char>('A' + (base - GDK_KEY_a));
  if (base >= GDK_KEY_0 && base <= GDK_KEY_9) return "Digit" + std::to_string(base - GDK_KEY_0);
  return {};
}

std::string key_of(const GdkEventKey* event) {
  switch (event->keyval) {
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
    case GDK_KEY_KP_Tab:
      return "Tab";
    case GDK_KEY_Escape:
      return "Escape";
    case GDK_KEY_KP_Add:
      return "+";
    case GDK_KEY_KP_Subtract:
      return "-";
    case GDK_KEY_KP_0:
    case GDK_KEY_KP_Insert:
      return "0";
    default:
      break;
  }
  const gunichar c = gdk_keyval_to_unicode(event->keyval);
  if (c != 0 && g_unichar_isprint(c)) {
    char utf8[8] = {};
    g_unichar_to_utf8(c, utf8);
    return utf8;
  }
  const char* name = gdk_keyval_name(event->keyval);
  return name != nullptr ? name : "";
}

}  // namespace

// The browser's shortcuts pressed while a tab's page has the keyboard: the page never sees
// them, the main view's shortcut handling gets them as if pressed there.
gboolean GtkShell::on_tab_key(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* hook = static_cast<Hook*>(data);
  GtkShell* self = hook->shell;
  if (event->is_modifier) return FALSE;
  KeyPress press;
  press.ctrl = (event->state & GDK_CONTROL_MASK) != 0;
  press.alt = (event->state & GDK_MOD1_MASK) != 0;
  press.shift = (event->state & GDK_SHIFT_MASK) != 0;
  press.meta = (event->state & (GDK_META_MASK | GDK_SUPER_MASK)) != 0;
  if (!press.ctrl && !press.alt && !press.meta) return FALSE;  // typing stays with the page
  press.code = code_of(event);
  press.key = key_of(event);
  const KeyOwner owner = owner_of(press);
  if (owner == KeyOwner::Page) return FALSE;
  if (owner == KeyOwner::Browser) gtk_widget_grab_focus(GTK_WIDGET(self->main_view_));
  const std::string script = keydown_script(press);
  webkit_web_view_evaluate_javascript(self->main_view_, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
  return TRUE;
}

// Ctrl+Tab and Ctrl+Shift+Tab in the browser's own page: the toolkit takes them for moving the
// keyboard on to the next widget (a tab's view, even one about to be hidden, after which the
// next press reaches no shortcut at all), so the page's shortcut handling gets them from here
// and nothing else does.
gboolean GtkShell::on_main_key(GtkWidget*, GdkEventKey* event, gpointer self_ptr) {
  auto* self = static_cast<GtkShell*>(self_ptr);
  if (key_of(event) != "Tab" || (event->state & GDK_CONTROL_MASK) == 0) return FALSE;
  KeyPress press{"Tab",
                 "Tab",
                 true,
                 (event->state & GDK_MOD1_MASK) != 0,
                 event->keyval == GDK_KEY_ISO_Left_Tab || (event->state & GDK_SHIFT_MASK) != 0,
                 (event->state & (GDK_META_MASK | GDK_SUPER_MASK)) != 0};
  const std::string script = keydown_script(press);
  webkit_web_view_evaluate_javascript(self->main_view_, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
  return TRUE;
}

// A tab's view that has the keyboard is about to be hidden or closed: the keyboard goes to the
// browser's own page, never to no widget at all (the window would then hand the next key to the
// toolkit's focus moving, not to the browser's shortcuts).
void GtkShell::keyboard_leaves(GtkWidget* view) {
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window_));
  if (focus == nullptr || (focus != view && !gtk_widget_is_ancestor(focus, view))) return;
  gtk_widget_grab_focus(GTK_WIDGET(main_view_));
}

}  // namespace tovren::shell::gtk
