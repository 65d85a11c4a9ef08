#!/usr/bin/python3
"""A search typed in the real window, answered by the native web search from loopback services.

Usage: search_desktop.py PATH/TO/tovren-browser-with-services FIXTURES_DIR   (run under xvfb-run,
with the system Python: it reads the page's text through the clipboard with GTK)

One loopback server stands in for the encyclopedia, the code host, the discussion search and the
cloud, answering with real recorded answers from FIXTURES_DIR. A query typed into the address
field must reach them through the native search (the requests carry the native client's user
agent, never the page's), and the results the native side merged must be drawn on the results
page: their titles are in the page's text.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "desktop"))
from desktop_session import (  # noqa: E402
    Browser,
    Checks,
    QuietHandler,
    clear_clipboard,
    click,
    clipboard_text,
    main_window,
    key,
    origin,
    serve,
    type_text,
    wait_for,
)

QUERY = "New York"

# Path prefix (with the query's marker where two services share a path) -> recorded answer.
ANSWERS = [
    ("/w/api.php", "action=opensearch", "wikipedia-opensearch-new-york.json"),
    ("/search/repositories", "", "github-search-repositories-language-python.json"),
    ("/api/v1/search", "", "hn-algolia-search-deep-learning.json"),
    ("/api/rest_v1/page/summary/", "", "wikipedia-rest-summary-moscow.json"),
]

# Titles from each of the three recorded answers, as the results page shows them.
EXPECTED = {
    "the encyclopedia": "New York City",
    "the code host": "kennethreitz/legit",
    "the discussion search": "The Limitations of Deep Learning",
}


def main():
    exe, fixtures = sys.argv[1], sys.argv[2]
    check = Checks()
    requests = []

    class Services(QuietHandler):
        def do_GET(self):
            requests.append((self.path, self.headers.get("User-Agent", "")))
            for prefix, marker, name in ANSWERS:
                if self.path.startswith(prefix) and marker in self.path:
                    with open(os.path.join(fixtures, name), "rb") as f:
                        return self.answer(f.read(), "application/json")
            self.answer('{"error":"not here"}', "application/json", status=404)

        do_POST = do_GET

    server = serve(Services)
    services = origin(server)
    args = []
    for name in ("wikipedia", "wikipedia-rest", "duckduckgo", "github", "hn-search", "hn-site", "cloud"):
        args += ["--service", f"{name}={services}"]
    try:
        with Browser(exe, args, prefix="tovren-search-e2e-") as browser:
            win = main_window(check, 30, browser)
            if not win:
                return 1

            click(win, 690, 300)
            key("ctrl+l")
            type_text(QUERY)
            key("Return")
            searched = wait_for(
                lambda: any(p.startswith("/search/repositories") for p, _ in requests), 30
            )
            check(bool(searched), "the typed query reaches the loopback services")
            native = [ua for p, ua in requests if p.startswith(("/w/api.php", "/search/", "/api/v1/"))]
            check(
                bool(native) and all(ua.startswith("TovrenBrowser/") for ua in native),
                f"every service request comes from the native search ({sorted(set(native))})",
            )

            # The results page's text: select everything outside the fields and copy it.
            def page_text():
                clear_clipboard()
                click(win, 1300, 700)
                key("ctrl+a")
                key("ctrl+c")
                time.sleep(0.3)
                text = clipboard_text()
                return text if all(t in text for t in EXPECTED.values()) else None

            text = wait_for(page_text, 30, 1.0) or clipboard_text()
            for source, title in EXPECTED.items():
                check(title in text, f"a result of {source} is drawn ({title!r})")
            check(browser.running(), "the browser is still running")
    finally:
        server.shutdown()
    return check.exit_status("search desktop")


if __name__ == "__main__":
    sys.exit(main())
