#!/usr/bin/python3
"""The studio's own export button in the real executable: Ctrl+Shift+S opens the studio, a
click on "Download tovren-qr.svg" leaves the QR code's SVG in the download folder, and a second
click a numbered copy beside it, with no part file left behind.

Usage: studio_exports_desktop.py PATH/TO/tovren-browser   (run under xvfb-run)

The button is found from the QR code itself: the button sits right under the code's white
square, aligned to its left edge.
"""
import os
import sys
import time

from desktop_session import Browser, Checks, Shot, click, key, main_window, wait_for

WHITE = (255, 255, 255)
FINDER_RUN = 30  # px: a finder pattern's edge; no text or icon draws a dark run that long


def dark(pixel):
    return sum(pixel) < 120


def qr_button(win):
    """Where to click "Download tovren-qr.svg", or None while the QR code is not drawn: the
    code's dark modules (its finder patterns are the only long dark runs in the window) sit
    in a white square, and the button's border is the first thing under it that is not white."""
    shot = Shot(win)
    left, bottom = None, None
    for y in range(0, shot.height, 2):
        run = 0
        for x in range(shot.width):
            run = run + 1 if dark(shot.at(x, y)) else 0
            if run == FINDER_RUN:
                left = x - run + 1 if left is None else min(left, x - run + 1)
                bottom = y
                break
    if left is None:
        return None
    # To the last module row, then down through the white margin to the button.
    x = left + 3
    y = bottom
    while y + 1 < shot.height and (dark(shot.at(x, y + 1)) or shot.at(x, y + 1) == WHITE):
        y += 1
    if y + 1 >= shot.height or y - bottom > 60:
        return None
    return left + 30, y + 14


def saved_files(folder):
    try:
        return sorted(os.listdir(folder))
    except FileNotFoundError:
        return []


def main():
    exe = sys.argv[1]
    check = Checks()
    with Browser(exe, prefix="tovren-studio-") as browser:
        downloads = os.path.join(browser.home, "Downloads")
        win = main_window(check, browser=browser)
        if not win:
            return check.exit_status("studio_exports_desktop")
        key("ctrl+shift+s", pause=0.5)
        button = wait_for(lambda: qr_button(win), 20, 0.5)
        check(bool(button), f"Ctrl+Shift+S opens the studio with its QR code and its button ({button})")
        if not button:
            return check.exit_status("studio_exports_desktop")
        time.sleep(0.5)  # the dialog's opening animation has settled
        button = qr_button(win) or button

        click(win, *button)
        first = wait_for(lambda: "tovren-qr.svg" in saved_files(downloads) or None, 20)
        check(bool(first), f"a click saves tovren-qr.svg into the download folder ({saved_files(downloads)})")
        if first:
            with open(os.path.join(downloads, "tovren-qr.svg"), "rb") as f:
                body = f.read()
            check(b"<svg" in body[:200] and body.rstrip().endswith(b"</svg>"), f"it holds the SVG ({len(body)} bytes)")

        click(win, *button)
        second = wait_for(lambda: "tovren-qr (1).svg" in saved_files(downloads) or None, 20)
        check(bool(second), f"a second click saves tovren-qr (1).svg beside it ({saved_files(downloads)})")
        time.sleep(0.5)
        names = saved_files(downloads)
        check(names == ["tovren-qr (1).svg", "tovren-qr.svg"], f"nothing else is left in the folder ({names})")
        check(browser.running(), "the browser still runs")
    return check.exit_status("studio_exports_desktop")


if __name__ == "__main__":
    sys.exit(main())
