"""The page's scallop and curve against the program's own commands: the same
options give the same JSON, CSV and refusals, byte for byte."""

import pytest
from selenium.webdriver.common.by import By

from conftest import run_program

# The page's fields for a scallop question, and the command line that asks it.
SCALLOP_CASES = [
    # cutter, size, r, lead, tilt, surface radius, pattern, given, value
    ("diameter", "10", "2", "10", "5", "", "one-way", "stepover", "4"),
    ("diameter", "10", "2", "0", "0", "", "one-way", "stepover", "1"),
    ("radii", "3", "2", "15", "-10", "", "one-way", "height", "0.01"),
    ("diameter", "12", "3", "5", "2", "50", "zigzag", "stepover", "2"),
    ("diameter", "8", "1", "20", "0", "-40", "one-way", "stepover", "1.5"),
    ("diameter", "10", "2", "0", "30", "", "zigzag", "height", "0.05"),
    ("diameter", "6", "0.5", "45", "10", "25", "one-way", "stepover", "0.8"),
    ("radii", "0", "5", "0", "0", "", "one-way", "stepover", "3"),
    ("radii", "4", "1", "-30", "20", "-100", "zigzag", "height", "0.002"),
    # Refused: gouges, r > D/2, lead 90, a radius 0, a stepover below 0, a
    # height that is no number.
    ("diameter", "20", "4", "3", "3", "-6", "one-way", "stepover", "2"),
    ("diameter", "10", "6", "0", "0", "", "one-way", "stepover", "1"),
    ("diameter", "10", "2", "90", "0", "", "one-way", "stepover", "1"),
    ("diameter", "10", "2", "10", "5", "0", "one-way", "stepover", "1"),
    ("diameter", "10", "2", "10", "5", "", "one-way", "stepover", "-1"),
    ("diameter", "10", "2", "10", "5", "", "one-way", "height", "abc"),
]

CURVE_CASES = [
    # cutter, size, r, vector, from, to, step
    ("radii", "4", "4", "100.0789,0,1", "0", "360", "1"),
    ("diameter", "20", "2", "1,0,0.2", "0", "360", "5"),
    ("radii", "3", "1.5", "0.3,0.4,1", "-90", "90", "0.5"),
    ("radii", "2", "1", "0,0,1", "0", "360", "15"),
    ("radii", "2", "1", "1,0,0", "0", "180", "30"),
    ("radii", "2", "1", "0,0,0", "0", "360", "1"),  # refused: no feed
    ("radii", "2", "1", "1,0,0", "10", "0", "1"),  # refused: end below start
]


def fill(driver, values):
    """Types into the page's fields as a user does, one input event each."""
    driver.execute_script("""
        for (const [id, value] of Object.entries(arguments[0])) {
          const e = document.getElementById(id);
          e.value = value;
          if (e.tagName === 'SELECT') {
            e.dispatchEvent(new Event('change', {bubbles: true}));
          }
          e.dispatchEvent(new Event('input', {bubbles: true}));
        }""", values)


def refusal(done):
    assert done.stderr.startswith("torus-silhouette: "), done.stderr
    return done.stderr[len("torus-silhouette: "):].rstrip("\n")


@pytest.mark.parametrize("case", SCALLOP_CASES, ids=lambda c: "-".join(c))
def test_scallop_equals_the_command(page, case):
    cutter, size, r, lead, tilt, surface, pattern, given, value = case
    page.get(page.current_url.split("#")[0] + "#scallop")
    fill(page, {"scallop-cutter": cutter, "scallop-size": size,
                "scallop-r": r, "scallop-lead": lead, "scallop-tilt": tilt,
                "scallop-surface": surface, "scallop-pattern": pattern,
                "scallop-given": given, "scallop-value": value})
    args = ["scallop",
            "--diameter" if cutter == "diameter" else "--major-radius", size,
            "--corner-radius" if cutter == "diameter" else "--minor-radius", r,
            "--lead", lead, "--tilt", tilt, "--pattern", pattern,
            f"--{given}", value, "--format", "json"]
    if surface:
        args += ["--surface-radius", surface]
    done = run_program(*args)
    shown = page.find_element(By.ID, "scallop-json") \
        .get_attribute("textContent")
    error = page.find_element(By.ID, "scallop-error")
    if done.returncode == 0:
        assert shown + "\n" == done.stdout
        assert not error.is_displayed()
        figures = {e.get_attribute("data-key"): e.text for e in
                   page.find_elements(By.CSS_SELECTOR, "#scallop-figures dd")}
        assert f'"stepover":{figures["stepover"]},' in done.stdout
        assert f'"scallop_height":{figures["scallop_height"]},' in done.stdout
        # The sheet is drawn: both passes and the cusp.
        paths = page.find_elements(By.CSS_SELECTOR, "#scallop-sheet path")
        assert len(paths) >= 6
    else:
        assert done.returncode in (1, 2), done.stderr
        assert shown == ""
        assert error.get_attribute("textContent") == refusal(done)


@pytest.mark.parametrize("case", CURVE_CASES, ids=lambda c: "-".join(c))
def test_curve_csv_equals_the_command(page, case):
    cutter, size, r, vector, start, end, step = case
    page.get(page.current_url.split("#")[0] + "#curve")
    fill(page, {"curve-cutter": cutter, "curve-size": size, "curve-r": r,
                "curve-vector": vector, "curve-from": start, "curve-to": end,
                "curve-step": step})
    done = run_program(
        "curve",
        "--diameter" if cutter == "diameter" else "--major-radius", size,
        "--corner-radius" if cutter == "diameter" else "--minor-radius", r,
        "--vector", vector, "--from", start, "--to", end, "--step", step,
        "--format", "csv")
    error = page.find_element(By.ID, "curve-error")
    if done.returncode != 0:
        assert error.get_attribute("textContent") == refusal(done)
        return
    assert not error.is_displayed()
    # What the download link gives, read back as the browser saves it.
    downloaded = page.execute_async_script("""
        const done = arguments[arguments.length - 1];
        fetch(document.getElementById('curve-download').href)
          .then((r) => r.arrayBuffer())
          .then((b) => done(Array.from(new Uint8Array(b))));""")
    assert bytes(downloaded) == done.stdout.encode()
    notes = page.find_element(By.ID, "curve-notes") \
        .get_attribute("textContent")
    left_out = [line[len("torus-silhouette: "):]
                for line in done.stderr.splitlines()
                if line.startswith("torus-silhouette: left out")]
    assert (notes.split("\n") if notes else []) == left_out
    assert page.find_elements(By.CSS_SELECTOR, "#curve-plot path")
