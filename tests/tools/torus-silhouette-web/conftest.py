"""The web page in a real browser: a localhost server for the built site and
a headless Chromium driven through chromedriver, both started here and stopped
at the end.

The environment names what is tested: TORUS_WEB_SITE the built site folder,
TORUS_SILHOUETTE the program it is compared with, TORUS_WEB_OUTPUT where the
screenshots are left for a person to look at."""

import functools
import http.server
import json
import os
import shutil
import subprocess
import tempfile
import threading

import pytest
from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait

SITE = os.environ.get("TORUS_WEB_SITE", "")
PROGRAM = os.environ.get("TORUS_SILHOUETTE", "")
OUTPUT = os.environ.get("TORUS_WEB_OUTPUT", tempfile.gettempdir())


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def log_message(self, *args):
        pass


@pytest.fixture(scope="session")
def site_url():
    assert os.path.isfile(os.path.join(SITE, "torus-silhouette.wasm")), \
        f"no built site in {SITE!r}: build the web preset"
    handler = functools.partial(QuietHandler, directory=SITE)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    yield f"http://127.0.0.1:{server.server_address[1]}/index.html"
    server.shutdown()
    server.server_close()


def chromium_options(profile):
    options = Options()
    browser = shutil.which("chromium") or shutil.which("chromium-browser")
    assert browser, "no chromium on PATH"
    options.binary_location = browser
    for flag in ("--headless", "--disable-gpu", "--disable-quic",
                 "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync",
                 "--lang=en-US", f"--user-data-dir={profile}"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        # Chromium refuses its sandbox to root.
        options.add_argument("--no-sandbox")
    return options


@pytest.fixture(scope="session")
def browser():
    driver_path = shutil.which("chromedriver")
    assert driver_path, "no chromedriver on PATH"
    with tempfile.TemporaryDirectory() as profile:
        driver = webdriver.Chrome(options=chromium_options(profile),
                                  service=Service(driver_path))
        driver.set_script_timeout(120)
        try:
            yield driver
        finally:
            driver.quit()


def set_viewport(driver, width, height):
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": 1,
        "mobile": width < 640})


def open_page(driver, url, query=""):
    driver.get(url + query)
    WebDriverWait(driver, 30).until(
        lambda d: d.execute_script(
            "return document.body.dataset.ready === 'true'"))


@pytest.fixture
def page(browser, site_url):
    set_viewport(browser, 1280, 800)
    open_page(browser, site_url)
    return browser


def run_program(*args, stdin=None):
    assert os.access(PROGRAM, os.X_OK), f"no program at {PROGRAM!r}"
    return subprocess.run([PROGRAM, *args], input=stdin, capture_output=True,
                          text=True, check=False)


def headless_batch(scenarios, separator="."):
    """Each scenario's {"events", "fields"} from the headless driver."""
    lines = "".join(json.dumps(s, ensure_ascii=False) + "\n"
                    for s in scenarios)
    done = run_program("--headless", "--batch", "--jobs", "4",
                       "--decimal-separator", separator, stdin=lines)
    assert done.returncode == 0, done.stderr
    results = [json.loads(line) for line in done.stdout.splitlines()]
    assert len(results) == len(scenarios)
    return results
