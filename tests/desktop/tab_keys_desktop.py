#!/usr/bin/python3
"""Switching tabs from the keyboard through several web-view tabs, in the real executable under
an X server with loopback pages.

Usage: tab_keys_desktop.py PATH/TO/tovren-browser   (run under xvfb-run)

Five addresses on the command line open five web-view tabs behind the first "Tovren Search"
tab; each page loads when its tab is first shown, fills the view with a colour of its own and
keeps the keyboard inside itself (a focused field, a gallery that takes every key, a form).
Ctrl+Tab, Ctrl+Shift+Tab and Ctrl+1..9 must each bring the expected tab's page on screen,
whether the keyboard is in the browser's own page or in a tab's page, and no page may see them.
A page that opens a link in a new tab loses its view while it has the keyboard; the next
Ctrl+Shift+Tab must still reach the browser.
"""
import sys
import time

import desktop_session
from desktop_session import Browser, Checks, LoggedPages, Shot, find_window, origin, serve, wait_for

REPORTER = """<script>
function tell(q) { fetch("/log?" + q).catch(function () {}); }
addEventListener("keydown", function (e) {
  if (["Control", "Shift", "Alt", "Meta"].indexOf(e.key) >= 0) return;
  tell("k=" + encodeURIComponent(location.pathname + ":" + (e.ctrlKey ? "ctrl+" : "") + e.key));
}, true);
</script>"""


def page(title, rgb, body):
    colour = "rgb(%d,%d,%d)" % rgb
    return (
        "<!doctype html><meta charset='utf-8'><title>%s</title>"
        "<body style='margin:0;background:%s;min-height:100vh'>%s%s" % (title, colour, body, REPORTER)
    )


# Each page's colour is what tells on screen which tab is in front.
GALLERY_IMAGES = "".join(
    "<img tabindex='0' width='120' height='80' alt='' src=\"data:image/svg+xml,"
    "<svg xmlns='http://www.w3.org/2000/svg' width='120' height='80'>"
    "<rect width='120' height='80' fill='%%23%02x8040'/></svg>\">" % (i * 20)
    for i in range(12)
)
PAGES = [
    ("/article.html", (255, 0, 255), page("Article", (255, 0, 255), "<p>" + "Text. " * 400 + "</p>")),
    (
        "/field.html",
        (0, 255, 255),
        page("Field", (0, 255, 255), "<input autofocus value='focused field' style='margin:40px'>"),
    ),
    (
        # A gallery that holds the keyboard on an image and takes every key for itself.
        "/gallery.html",
        (255, 255, 0),
        page(
            "Gallery",
            (255, 255, 0),
            "<div id='g' style='display:grid;grid-template-columns:repeat(4,130px);gap:8px;padding:20px'>"
            + GALLERY_IMAGES
            + "</div><script>document.querySelector('#g img').focus();"
            "addEventListener('keydown', function (e) { e.preventDefault(); e.stopPropagation(); });</script>",
        ),
    ),
    (
        "/script.html",
        (0, 255, 0),
        page(
            "Script",
            (0, 255, 0),
            "<div id='app'></div><script>var f=document.createDocumentFragment();"
            "for(var i=0;i<2000;i++){var d=document.createElement('div');d.textContent='node '+i;f.appendChild(d);}"
            "document.getElementById('app').appendChild(f);</script>",
        ),
    ),
    (
        "/form.html",
        (255, 128, 0),
        page(
            "Form",
            (255, 128, 0),
            "<form style='padding:20px'><input autofocus name='a'> <select><option>a</option></select>"
            "<textarea rows='4'></textarea></form>"
            "<a id='out' href='/opened.html' target='_blank' style='display:block;margin:20px;padding:60px;"
            "background:rgb(40,0,80);color:#fff'>open in a new tab</a>",
        ),
    ),
]
OPENED = (0, 0, 255)
LINK = (40, 0, 80)
ALL_PAGES = dict((path, body) for path, _, body in PAGES)
ALL_PAGES["/opened.html"] = page("Opened", OPENED, "<p>opened from a link</p>")
COLOURS = [rgb for _, rgb, _ in PAGES]

log = []
check = Checks()


class Pages(LoggedPages):
    pages = ALL_PAGES
    log = log


def on_screen(win):
    """Which of the pages' colours the window shows (a list: exactly one is expected), from
    every 4th pixel of every 4th row; None without a picture."""
    shot = Shot(win)
    if not shot.pixels:
        return None
    seen = {}
    for y in range(0, shot.height, 4):
        for x in range(0, shot.width, 4):
            rgb = shot.at(x, y)
            seen[rgb] = seen.get(rgb, 0) + 1
    return [rgb for rgb in COLOURS + [OPENED] if seen.get(rgb, 0) > 500]


def shows(win, rgb, limit=20):
    """True once the window shows the page of this colour and no other page."""
    return bool(wait_for(lambda: on_screen(win) == [rgb], limit, 0.4))


def shows_none(win, limit=10):
    return bool(wait_for(lambda: on_screen(win) == [], limit, 0.4))


def key(*keys):
    desktop_session.key(*keys, pause=0.3)


def main():
    exe = sys.argv[1]
    server = serve(Pages)
    base = origin(server, "localhost")
    urls = [base + path for path, _, _ in PAGES]
    browser = Browser(exe, urls, prefix="tovren-tab-keys-e2e-", own_bus=True)
    try:
        win = find_window()
        check(bool(win), "the main window appears")
        if not win:
            return 1
        names = [path[1:].split(".")[0] for path, _, _ in PAGES]
        if not check(shows(win, COLOURS[0], 40), "the first address shows in front"):
            return 1

        # Forward with the keyboard in the first tab's page, then in the browser's own page (the
        # browser takes it back at each switch), while pages are still loading.
        desktop_session.click(win, 300, 600)
        for i in range(1, len(PAGES)):
            key("ctrl+Tab")
            check(shows(win, COLOURS[i]), "Ctrl+Tab brings the %s tab to the front" % names[i])
        # Past the last tab: the "Tovren Search" tab (no page view), then the first page again.
        key("ctrl+Tab")
        check(shows_none(win), "Ctrl+Tab wraps round to the search tab")
        key("ctrl+Tab")
        check(shows(win, COLOURS[0]), "Ctrl+Tab comes round to the first page again")

        # Backwards, with the keyboard put into each page first (the gallery keeps every key).
        key("ctrl+shift+Tab")
        check(shows_none(win), "Ctrl+Shift+Tab goes back to the search tab")
        key("ctrl+shift+Tab")
        check(shows(win, COLOURS[-1]), "Ctrl+Shift+Tab wraps round to the last tab")
        for i in range(len(PAGES) - 2, -1, -1):
            desktop_session.click(win, 300, 600)
            key("ctrl+shift+Tab")
            check(shows(win, COLOURS[i]), "Ctrl+Shift+Tab from inside a page brings the %s tab back" % names[i])

        # Ctrl+1..9: the n-th tab of the strip ("Tovren Search" is the first), 9 the last.
        for n, expected in ((3, 1), (9, len(PAGES) - 1), (4, 2), (2, 0)):
            key("ctrl+%d" % n)
            check(shows(win, COLOURS[expected]), "Ctrl+%d brings the %s tab to the front" % (n, names[expected]))
        key("ctrl+1")
        check(shows_none(win), "Ctrl+1 brings the search tab to the front")

        # A link the page opens in a new tab takes the page's view away while the page has the
        # keyboard; the keyboard must stay with the browser.
        key("ctrl+9")
        if check(shows(win, COLOURS[-1]), "Ctrl+9 brings the last tab to the front"):
            link = Shot(win).box_of(LINK)
            if check(bool(link), "the form page's link is on screen"):
                desktop_session.click(win, (link[0] + link[2]) // 2, (link[1] + link[3]) // 2)
                check(shows(win, OPENED), "the link opens in a new tab in front")
                key("ctrl+shift+Tab")
                check(shows(win, COLOURS[-1]), "Ctrl+Shift+Tab after the link goes back to the form's tab")

        seen = [v for n, v in log if n == "k" and ("ctrl+" in v)]
        check(not seen, "no tab switching key reached a page (saw %s)" % seen)
    finally:
        browser.close()
        server.shutdown()
    return check.exit_status("tab keys desktop")


if __name__ == "__main__":
    sys.exit(main())
