#!/usr/bin/env python3
"""Opens every page of the built documentation in headless Chromium, as a
reader would, over Chromium's DevTools protocol (python3-websocket):

    check_pages.py <html dir> <screenshot.png>

Each page is served from 127.0.0.1 and must load with no error in the
console (a script error, a failed request), every image drawn
(naturalWidth > 0), no code block cut off at its right edge (wider code
scrolls), and every local link and resource (href, src) found:
the file exists and a #fragment names an element of its page.  The front
page's screenshot is written to <screenshot.png>.  Exit status 0 when
every page passes, 1 with the faults listed otherwise.
"""
import functools
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import urllib.parse

import websocket

FLAGS = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--hide-scrollbars", "--remote-debugging-port=0", "about:blank"]
PAGE_SECONDS = 30

# What a page reports about itself once loaded.
INSPECT = """JSON.stringify({
  images: Array.from(document.images, i => ({src: i.currentSrc || i.src,
                                              drawn: i.complete && i.naturalWidth > 0})),
  links: Array.from(document.querySelectorAll('[href], [src]'),
                    e => e.getAttribute('href') !== null ? e.href : e.src),
  clipped: Array.from(document.querySelectorAll('pre'))
    .filter(p => p.scrollWidth > p.clientWidth &&
                 !['auto', 'scroll'].includes(getComputedStyle(p).overflowX))
    .map(p => p.textContent.slice(0, 60)),
  ids: Array.from(document.querySelectorAll('[id]'), e => e.id)
    .concat(Array.from(document.querySelectorAll('a[name]'), e => e.name)),
})"""


class Browser:
    """One headless Chromium and one page, driven over the protocol."""

    def __init__(self, executable):
        self.profile = tempfile.mkdtemp(prefix="kzrv-chromium-")
        flags = FLAGS + ["--user-data-dir=" + self.profile]
        if os.geteuid() == 0:           # Chromium's sandbox refuses to run as root
            flags.insert(0, "--no-sandbox")
        self.proc = subprocess.Popen([executable] + flags, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE, text=True)
        url = None
        for line in self.proc.stderr:
            if line.startswith("DevTools listening on "):
                url = line.split(" ", 3)[3].strip()
                break
        if url is None:
            raise RuntimeError("Chromium did not start: exit status %s" % self.proc.wait())
        threading.Thread(target=self.proc.stderr.read, daemon=True).start()
        self.ws = websocket.create_connection(url, timeout=PAGE_SECONDS)
        self.next_id = 0
        self.events = []
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        self.session = self.call("Target.attachToTarget", targetId=target,
                                 flatten=True)["sessionId"]
        for domain in ("Page", "Runtime", "Log"):
            self.call(domain + ".enable", session=True)
        self.call("Emulation.setDeviceMetricsOverride", session=True, width=1280, height=900,
                  deviceScaleFactor=1, mobile=False)

    def call(self, method, session=False, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = self.session
        self.ws.send(json.dumps(message))
        while True:
            reply = json.loads(self.ws.recv())
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError("%s: %s" % (method, reply["error"]))
                return reply.get("result", {})
            self.events.append(reply)

    def wait_for(self, method):
        for i, event in enumerate(self.events):
            if event.get("method") == method:
                del self.events[i]
                return
        while True:
            event = json.loads(self.ws.recv())
            if event.get("method") == method:
                return
            self.events.append(event)

    def open(self, url):
        """Loads url; returns what the page reports and its console errors."""
        self.events = []
        self.call("Page.navigate", session=True, url=url)
        self.wait_for("Page.loadEventFired")
        report = json.loads(self.call("Runtime.evaluate", session=True, expression=INSPECT,
                                      returnByValue=True)["result"]["value"])
        # Requests still in flight end before the check: one more round trip.
        self.call("Runtime.evaluate", session=True, expression="1", awaitPromise=True)
        return report, self.errors()

    def errors(self):
        out = []
        for event in self.events:
            method, params = event.get("method"), event.get("params", {})
            if method == "Runtime.exceptionThrown":
                details = params["exceptionDetails"]
                out.append("exception: %s" % details.get("exception", {}).get(
                    "description", details.get("text")))
            elif method == "Runtime.consoleAPICalled" and params.get("type") in ("error",
                                                                                 "assert"):
                out.append("console.%s: %s" % (params["type"], " ".join(
                    str(a.get("value", a.get("description"))) for a in params["args"])))
            elif method == "Log.entryAdded" and params["entry"]["level"] == "error":
                entry = params["entry"]
                out.append("%s: %s %s" % (entry["source"], entry["text"], entry.get("url", "")))
        return out

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", session=True, format="png")["data"]
        import base64
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def close(self):
        try:
            self.call("Browser.close")
        except Exception:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


def serve(root):
    handler = functools.partial(Quiet, directory=root)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    raise SystemExit("no Chromium on PATH (Debian: chromium)")


def main():
    root, shot = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    # The pages of the site; the theme's own files under _static (templates
    # among them) are checked as the resources pages load.
    pages = sorted(os.path.relpath(os.path.join(d, f), root)
                   for d, _, files in os.walk(root) for f in files if f.endswith(".html")
                   and not os.path.relpath(d, root).split(os.sep)[0] == "_static")
    if "index.html" not in pages:
        raise SystemExit("no index.html in %s" % root)
    server = serve(root)
    base = "http://127.0.0.1:%d/" % server.server_address[1]
    browser = Browser(chromium())
    faults, ids, fragments = [], {}, []
    try:
        for page in pages:
            report, errors = browser.open(base + page)
            if page == "index.html":
                browser.screenshot(shot)
            faults += ["%s: %s" % (page, e) for e in errors]
            faults += ["%s: image not drawn: %s" % (page, i["src"]) for i in report["images"]
                       if not i["drawn"]]
            faults += ["%s: code cut off at the right edge: %r" % (page, c) for c in report["clipped"]]
            ids[page] = set(report["ids"])
            for link in report["links"]:
                if not link.startswith(base):
                    if urllib.parse.urlsplit(link).scheme in ("http", "https", "file"):
                        faults.append("%s: link leaves the site: %s" % (page, link))
                    continue
                pieces = urllib.parse.urlsplit(link[len(base):])
                target = urllib.parse.unquote(pieces.path) or "index.html"
                if target.endswith("/"):
                    target += "index.html"
                if not os.path.isfile(os.path.join(root, target)):
                    faults.append("%s: broken link: %s" % (page, link))
                elif pieces.fragment and target.endswith(".html"):
                    fragments.append((page, target, urllib.parse.unquote(pieces.fragment)))
    finally:
        browser.close()
        server.shutdown()
    faults += ["%s: no #%s in %s" % (page, fragment, target)
               for page, target, fragment in fragments
               if target in ids and fragment not in ids[target]]
    for fault in faults:
        print("FAIL", fault)
    print("%d pages, %d faults; front page: %s" % (len(pages), len(faults), shot))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
