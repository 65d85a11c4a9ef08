#!/usr/bin/python3
"""The browser's keyboard shortcuts while a tab's page has the keyboard, in the real executable
under an X server with a loopback page.

Usage: shortcuts_desktop.py PATH/TO/tovren-browser   (run under xvfb-run)

The page reports every keydown it sees and its width in CSS pixels to the loopback server. After
a click into the page: plain typing and the page's own Ctrl+A reach it; Ctrl+= / Ctrl+- / Ctrl+0
zoom its tab (its CSS width shrinks and comes back) without the page seeing them; Ctrl+L moves
the keyboard to the address field; Ctrl+T, Ctrl+Tab and Ctrl+W change tabs (the page's view
goes away and comes back on screen).
"""
import sys
import time

import desktop_session
from desktop_session import Browser, Checks, LoggedPages, Shot, find_window, origin, serve, type_text, wait_for

MAGENTA = (255, 0, 255)
CYAN = (0, 255, 255)

REPORTER = """<script>
function tell(q) { fetch("/log?" + q).catch(function () {}); }
addEventListener("keydown", function (e) {
  if (["Control", "Shift", "Alt", "Meta"].indexOf(e.key) >= 0) return;
  tell("k=" + encodeURIComponent((e.ctrlKey ? "ctrl+" : "") + (e.altKey ? "alt+" : "") + e.key));
});
addEventListener("resize", function () { tell("w=" + innerWidth); });
addEventListener("load", function () { tell("w=" + innerWidth); });
</script>"""

PAGES = {
    "/first.html": "<!doctype html><meta charset='utf-8'><title>First</title>"
    "<body style='margin:0;background:#ff00ff;height:100vh'>" + REPORTER,
    "/second.html": "<!doctype html><meta charset='utf-8'><title>Second</title>"
    "<body style='margin:0;background:#00ffff;height:100vh'>" + REPORTER,
}

log = []
check = Checks()


class Pages(LoggedPages):
    pages = PAGES
    log = log


def key(*keys):
    desktop_session.key(*keys, pause=0.4)


def click(win, x, y):
    desktop_session.click(win, x, y)
    time.sleep(0.1)


def box_of(win, colour):
    return Shot(win).box_of(colour)


def keys_seen():
    return [v for n, v in log if n == "k"]


def last_width():
    widths = [int(v) for n, v in log if n == "w"]
    return widths[-1] if widths else None


def middle(box):
    return (box[0] + box[2]) // 2, (box[1] + box[3]) // 2


def main():
    exe = sys.argv[1]
    server = serve(Pages)
    base = origin(server, "localhost")
    # Its own browser, never one already running on a session bus.
    browser = Browser(exe, [base + "/first.html"], prefix="tovren-shortcuts-e2e-", own_bus=True)
    try:
        win = find_window()
        check(bool(win), "the main window appears")
        if not win:
            return 1
        page = wait_for(lambda: box_of(win, MAGENTA), 40)
        check(bool(page), "the address from the command line shows in a tab's web view")
        if not page:
            return 1
        wait_for(last_width, 10)
        width = last_width()

        # The page keeps plain typing and its own Ctrl+A.
        click(win, *middle(page))
        type_text("ab")
        key("ctrl+a")
        wait_for(lambda: "ctrl+a" in keys_seen(), 5)
        seen = keys_seen()
        check(seen[:3] == ["a", "b", "ctrl+a"], "typing and Ctrl+A stay with the page (saw %s)" % seen)

        # Zoom: the page's CSS width shrinks and comes back; the page never sees the keys.
        key("ctrl+equal")
        zoomed = wait_for(lambda: last_width() is not None and last_width() < width * 0.95, 5)
        check(bool(zoomed), "Ctrl+= zooms the tab's page in (width %s -> %s)" % (width, last_width()))
        key("ctrl+equal")
        key("ctrl+0")
        back = wait_for(lambda: last_width() == width, 5)
        check(bool(back), "Ctrl+0 brings the page back to 100 %% (width %s)" % last_width())
        key("ctrl+minus")
        smaller = wait_for(lambda: last_width() is not None and last_width() > width * 1.05, 5)
        check(bool(smaller), "Ctrl+- zooms the page out (width %s)" % last_width())
        key("ctrl+0")
        wait_for(lambda: last_width() == width, 5)
        check(bool(box_of(win, MAGENTA)), "zooming leaves the page on screen")
        key("x")
        got_x = wait_for(lambda: "x" in keys_seen(), 5)
        check(bool(got_x), "after zooming the page still has the keyboard")

        # Ctrl+K from inside the page opens the palette over it (the view hides); its command
        # turns the ghost default off so typed addresses open in tab web views.
        click(win, *middle(page))
        key("ctrl+k")
        check(bool(wait_for(lambda: not box_of(win, MAGENTA), 5)), "Ctrl+K in the page opens the palette")
        type_text("Toggle Ghost Air-Gap Default")
        key("Return")
        check(bool(wait_for(lambda: box_of(win, MAGENTA), 5)), "the page shows again once the palette closes")

        # Ctrl+L from inside the page: the address field takes the typing.
        click(win, *middle(page))
        key("ctrl+l")
        type_text(base + "/second.html")
        key("Return")
        second = wait_for(lambda: box_of(win, CYAN), 20)
        check(bool(second), "Ctrl+L in the page focuses the address field; the typed address loads")

        # Tabs from inside the page: Ctrl+T opens one (the view goes), Ctrl+Shift+Tab comes back,
        # and the page's tab kept its zoom meanwhile.
        if second:
            click(win, *middle(second))
            key("ctrl+equal")
            check(bool(wait_for(lambda: last_width() < width * 0.95, 5)), "the second page zooms in")
            key("ctrl+t")
            check(bool(wait_for(lambda: not box_of(win, CYAN), 5)), "Ctrl+T in the page opens a new tab")
            key("ctrl+shift+Tab")
            back = wait_for(lambda: box_of(win, CYAN), 10)
            check(bool(back), "Ctrl+Shift+Tab returns to the page's tab")
            if back:
                click(win, *middle(back))
                key("ctrl+0")
                check(bool(wait_for(lambda: last_width() == width, 5)), "the tab kept its zoom while hidden")
                key("ctrl+Tab")
                check(bool(wait_for(lambda: not box_of(win, CYAN), 5)), "Ctrl+Tab in the page switches tabs")
                key("ctrl+shift+Tab")
                again = wait_for(lambda: box_of(win, CYAN), 10)
                check(bool(again), "Ctrl+Shift+Tab comes back to the page's tab")
                if again:
                    click(win, *middle(again))
                    key("ctrl+w")
                    check(bool(wait_for(lambda: not box_of(win, CYAN), 5)), "Ctrl+W in the page closes its tab")
        others = [k for k in keys_seen() if k.startswith(("ctrl+", "alt+")) and k != "ctrl+a"]
        check(not others, "no browser shortcut reached the page (saw %s)" % others)
    finally:
        browser.close()
        server.shutdown()
    return check.exit_status("shortcuts desktop")


if __name__ == "__main__":
    sys.exit(main())
