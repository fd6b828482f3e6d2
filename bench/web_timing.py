"""Times the web page's presses and scallop answer in headless Chromium, on a
localhost server started here, against the same commands natively, and prints
them as JSON (nanoseconds, medians): {"rounds": [{"press_ns": {BUTTON: ...},
"scallop_ns": ..., "native_ns": {NAME: ...}}, ...]}. The machine's speed
drifts within seconds, so the page (opened once) and the native benchmarks
(CORE_BENCH's) take turns, round after round, each round's two within a second
or two of each other. bench/run runs it with the system's Python, which has
Selenium.

    web_timing.py SITE CORE_BENCH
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

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait

# In the page: each button pressed as the benchmark of the native command does
# it (PInter(2) set to the target first), and the scallop answer of the
# benchmark's cutter and pose as the page asks for it (its call, the answer
# read), each many times a round. Each is first run untimed as long as a
# round (nine thousand times), as the native benchmarks run theirs before
# timing: the browser compiles the module's hot functions a second time,
# optimised, only once they have run for a while, and a first round after a
# thousand runs was still half as slow again as the next.
SETUP = """
const page = window.torusPage;
window.timing = {
  targets: {Command1: '0', Command2: '4.876', Resolution: '4.876',
            Command3: '4.876', Command4: '0'},
  target: document.getElementById('PInter(2)'),
  args: ['--major-radius', '3', '--minor-radius', '2', '--lead', '10',
         '--tilt', '5', '--stepover', '4'].join('\\x1f'),
  presses(button, text, count) {
    for (let i = 0; i < count; ++i) {
      this.target.value = text;
      page.run(button);
    }
  },
  scallops(count) {
    for (let i = 0; i < count; ++i) page.scallop(this.args);
  },
};
for (const [button, text] of Object.entries(timing.targets)) {
  timing.presses(button, text, 9000);
}
timing.scallops(9000);
"""

# One round: the median of nine runs of a thousand.
ROUND = """
const median = (xs) => xs.sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const timed = (run) => {
  const rounds = [];
  for (let r = 0; r < 9; ++r) {
    const start = performance.now();
    run();
    rounds.push((performance.now() - start) / 1000 * 1e6);
  }
  return median(rounds);
};
const press = {};
for (const [button, text] of Object.entries(timing.targets)) {
  press[button] = timed(() => timing.presses(button, text, 1000));
}
return {press_ns: press, scallop_ns: timed(() => timing.scallops(1000))};
"""

ROUNDS = 9


def native(core_bench):
    """The native commands' and scallop's medians, in nanoseconds."""
    out = subprocess.run(
        [core_bench, "--benchmark_format=json",
         "--benchmark_filter=^BM_(Command[1-4]|Resolution|Scallop(Query|Answer))$",
         "--benchmark_repetitions=3", "--benchmark_min_time=0.05",
         "--benchmark_report_aggregates_only=true"],
        check=True, capture_output=True, text=True).stdout
    unit = {"ns": 1, "us": 1e3, "ms": 1e6}
    return {b["run_name"].split("/")[0][3:]:
            b["real_time"] * unit[b["time_unit"]]
            for b in json.loads(out)["benchmarks"]
            if b.get("aggregate_name") == "median"}


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def main(site, core_bench):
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
            driver.execute_script(SETUP)
            rounds = []
            for _ in range(ROUNDS):
                timed = driver.execute_script(ROUND)
                timed["native_ns"] = native(core_bench)
                rounds.append(timed)
            print(json.dumps({"rounds": rounds}))
        finally:
            driver.quit()
            server.shutdown()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
