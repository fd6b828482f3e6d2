"""Times the web page's presses and scallop answer in headless Chromium, on a
localhost server started here, and prints them as JSON (nanoseconds, medians
of rounds): {"press_ns": {BUTTON: ...}, "scallop_ns": ...}. bench/run runs it
with the system's Python, which has Selenium.

    web_timing.py SITE
"""
import functools
import http.server
import json
import os
import shutil
import sys
import tempfile
import threading

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait

# In the page: each button pressed as the benchmark of the native command does
# it (PInter(2) set to the target first), and the scallop answer of the
# benchmark's cutter and pose as the page asks for it (its call, the answer
# read), each many times a round. Each is first run untimed as
# long as a round, as the native benchmarks run theirs before timing: the
# browser compiles the module's hot functions a second time, optimised, only
# once they have run for a while.
TIMING = """
const [done] = [arguments[arguments.length - 1]];
const page = window.torusPage;
const targets = {Command1: '0', Command2: '4.876', Resolution: '4.876',
                 Command3: '4.876', Command4: '0'};
const target = document.getElementById('PInter(2)');
const median = (xs) => xs.sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const args = ['--major-radius', '3', '--minor-radius', '2', '--lead', '10',
              '--tilt', '5', '--stepover', '4'].join('\\x1f');
for (const [button, text] of Object.entries(targets)) {
  for (let i = 0; i < 1000; ++i) {
    target.value = text;
    page.run(button);
  }
}
for (let i = 0; i < 1000; ++i) page.scallop(args);
const press = {};
for (const [button, text] of Object.entries(targets)) {
  const rounds = [];
  for (let r = 0; r < 9; ++r) {
    const start = performance.now();
    for (let i = 0; i < 1000; ++i) {
      target.value = text;
      page.run(button);
    }
    rounds.push((performance.now() - start) / 1000 * 1e6);
  }
  press[button] = median(rounds);
}
const rounds = [];
for (let r = 0; r < 9; ++r) {
  const start = performance.now();
  for (let i = 0; i < 1000; ++i) {
    page.scallop(args);
  }
  rounds.push((performance.now() - start) / 1000 * 1e6);
}
done({press_ns: press, scallop_ns: median(rounds)});
"""


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def main(site):
    handler = functools.partial(Quiet, directory=site)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    options = Options()
    options.binary_location = shutil.which("chromium")
    with tempfile.TemporaryDirectory() as profile:
        for flag in ("--headless", "--disable-gpu", "--disable-quic",
                     "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync",
                     f"--user-data-dir={profile}"):
            options.add_argument(flag)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        driver = webdriver.Chrome(
            options=options, service=Service(shutil.which("chromedriver")))
        try:
            driver.set_script_timeout(600)
            port = server.server_address[1]
            driver.get(f"http://127.0.0.1:{port}/index.html?separator=.")
            WebDriverWait(driver, 30).until(lambda d: d.execute_script(
                "return document.body.dataset.ready === 'true'"))
            print(json.dumps(driver.execute_async_script(TIMING)))
        finally:
            driver.quit()
            server.shutdown()


if __name__ == "__main__":
    main(sys.argv[1])
