#!/usr/bin/python3
"""The browser page in the real executable under an X server, with loopback pages.

Usage: browser-desktop.py PATH/TO/tovren-browser [SHOTS_DIR]   (run under xvfb-run, with the
system Python: it reads the clipboard through GTK)

Types an address with ghost mode off and checks that the page appears in a native tab web view
over the content area (screen pixels), that following a link in it updates the address field,
that ghost mode keeps native views away, and that the emergency wipe leaves no tab view. With
SHOTS_DIR it also keeps screenshots of the window at desktop size (two tabs, a page loaded, the
palette open) and in the phone layout (390 pixels wide).
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "desktop"))
from desktop_session import (  # noqa: E402
    Browser,
    Checks,
    QuietHandler,
    Shot,
    clear_clipboard,
    click,
    clipboard_text,
    main_window,
    key,
    origin,
    palette,
    serve,
    type_text,
    wait_for,
)

MAGENTA = (255, 0, 255)
YELLOW = (255, 255, 0)
CYAN = (0, 255, 255)

PAGES = {
    "/first.html": """<!doctype html><meta charset="utf-8"><title>First Loopback Page</title>
<body style="margin:0;background:#ff00ff;height:100vh">
<a id="next" href="/second.html" style="display:block;height:220px;background:#ffff00;
font:32px sans-serif;padding:20px">Go to the second page</a>""",
    "/second.html": """<!doctype html><meta charset="utf-8"><title>Second Loopback Page</title>
<body style="margin:0;background:#00ffff;height:100vh"><h1>Second page</h1>""",
}

check = Checks()


class Pages(QuietHandler):
    def do_GET(self):
        body = PAGES.get(self.path.split("?")[0])
        if body is None:
            self.send_error(404)
            return
        self.answer(body)


def address_field(win, omnibox):
    """The address field's text: focus it, select all, copy, read the clipboard."""
    clear_clipboard()
    click(win, *omnibox)
    key("ctrl+a")
    key("ctrl+c")
    time.sleep(0.3)
    return clipboard_text()


def main():
    exe = sys.argv[1]
    shots = sys.argv[2] if len(sys.argv) > 2 else ""
    if shots:
        os.makedirs(shots, exist_ok=True)
    server = serve(Pages)
    base = origin(server, "localhost")
    browser = Browser(exe, prefix="tovren-browser-e2e-")
    try:
        win = main_window(check, browser=browser)
        if not win:
            return 1

        # Ghost off, then an address: the page appears in a native view over the content area.
        click(win, 690, 300)
        palette("Toggle Ghost Air-Gap Default")
        key("ctrl+l")
        type_text(base + "/first.html")
        key("Return")
        box = wait_for(lambda: Shot(win).box_of(MAGENTA))
        check(box is not None, "the typed page is on screen in a tab web view")
        if box is None:
            return 1
        shot = Shot(win)
        link = shot.box_of(YELLOW)
        x0, y0, x1, y1 = box
        top = min(y0, link[1]) if link else y0
        check(
            x0 <= 1 and x1 >= shot.width - 2 and y1 >= shot.height - 3 and 80 <= top <= 200,
            f"it covers the content area below the chrome (x {x0}..{x1}, y {top}..{y1}, "
            f"window {shot.width}x{shot.height})",
        )
        check(shot.at(shot.width // 2, top - 60) not in (MAGENTA, YELLOW), "the chrome stays visible")
        # The address field sits in the navigation bar, above the bar of the web-view tab.
        omnibox = (shot.width // 3, top - 52)
        check(
            address_field(win, omnibox) == base + "/first.html",
            "the address field shows the typed address",
        )

        # Following a link in the page moves the address field with it.
        click(win, 300, top + 100)
        second = wait_for(lambda: Shot(win).box_of(CYAN))
        check(second is not None, "the link's page is shown in the same view")
        text = wait_for(lambda: address_field(win, omnibox) == base + "/second.html" or None, 10)
        check(bool(text), "the address field follows the page to the link's address")

        # A second tab, a loaded page, the palette open: the desktop screenshot. Keys go to
        # whichever view has the focus: give it back to the browser page first.
        click(win, *omnibox)
        key("alt+t")
        time.sleep(0.6)
        check(Shot(win).box_of(CYAN) is None, "a new tab hides the other tab's view")
        click(win, *omnibox)
        type_text(base + "/first.html")
        key("Return")
        check(wait_for(lambda: Shot(win).box_of(MAGENTA)) is not None, "the second tab shows its page")
        if shots:
            Shot(win, os.path.join(shots, "desktop-page.png"))
        click(win, *omnibox)
        key("ctrl+k")
        time.sleep(0.8)
        check(Shot(win).box_of(MAGENTA) is None, "the palette hides the tab view")
        if shots:
            Shot(win, os.path.join(shots, "desktop-palette.png"))
        key("Escape")
        check(wait_for(lambda: Shot(win).box_of(MAGENTA)) is not None, "closing it shows the view again")

        # Ghost mode on: a typed address opens without a native view.
        click(win, *omnibox)
        palette("Toggle Ghost Air-Gap Default")
        key("alt+t")
        key("ctrl+l")
        type_text(base + "/second.html")
        key("Return")
        time.sleep(2.0)
        check(Shot(win).box_of(CYAN) is None, "a ghost-mode address shows no native view")

        # Phone layout at 390 pixels: the native views give way to the page's own layout.
        if shots:
            subprocess.run(["xdotool", "windowsize", win, "390", "844"], capture_output=True)
            time.sleep(1.5)
            Shot(win, os.path.join(shots, "phone.png"))
            subprocess.run(["xdotool", "windowsize", win, "1380", "880"], capture_output=True)
            time.sleep(1.5)

        # The emergency wipe: one tab on the search home, no tab view left anywhere.
        key("alt+1")
        time.sleep(0.5)
        click(win, *omnibox)
        palette("Emergency Session & VirtualLock Zeroize")
        time.sleep(1.5)
        shot = Shot(win)
        check(
            shot.box_of(MAGENTA) is None and shot.box_of(CYAN) is None,
            "after the wipe no tab view is shown",
        )
        key("alt+2")
        time.sleep(0.3)
        key("alt+1")
        time.sleep(0.5)
        check(Shot(win).box_of(MAGENTA) is None, "and none comes back on switching workspaces")
        check(address_field(win, omnibox) == "", "the one tab left is the search home")
        check(browser.running(), "the browser is still running")
    finally:
        browser.close()
        server.shutdown()
    return check.exit_status("browser desktop")


if __name__ == "__main__":
    sys.exit(main())
