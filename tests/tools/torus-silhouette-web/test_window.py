"""The page's window against the headless driver: the same presses leave the
same field texts, byte for byte, and show the same messages in the same
order."""

import json
import os
import random
import subprocess

import pytest
from selenium.common.exceptions import (ElementClickInterceptedException,
                                        TimeoutException)
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions
from selenium.webdriver.support.ui import WebDriverWait

from conftest import headless_batch, open_page

FIELDS = ["TextGrandRayon", "TextRayon", "P1(1)", "P1(2)", "P1(3)",
          "TextAngle", "PInter(1)", "PInter(2)", "PInter(3)", "PInter(4)",
          "PInter(5)", "PInter(6)", "PInter(11)", "Text_Angle"]
BUTTONS = ["Command1", "Command2", "Resolution", "Command3", "Command4"]

# Runs a scenario through the page's own handlers (run_scenario.js).
RUN_IN_PAGE = open(os.path.join(os.path.dirname(__file__),
                                "run_scenario.js")).read()
FIELD_TEXTS = ("return Object.fromEntries([...document.querySelectorAll("
               "'#Form1 input[data-field]')]"
               ".map((e) => [e.dataset.field, e.value]))")
BOX_TEXT = "return document.getElementById('message-text').textContent"
BOX_IS_FAILURE = ("return document.getElementById('message')"
                  ".classList.contains('failure')")


def in_page(driver, url, scenario, query=""):
    open_page(driver, url, query)
    return driver.execute_async_script(RUN_IN_PAGE, scenario)


def ordered(fields):
    return [(name, fields[name]) for name in FIELDS]


def failure_cases():
    table = os.environ.get("TORUS_FAILURE_CASES", "")
    assert os.access(table, os.X_OK), f"no failure-case table at {table!r}"
    done = subprocess.run([table], capture_output=True, text=True,
                          check=True)
    return json.loads(done.stdout)


def wait_for_box(driver, seconds=5):
    WebDriverWait(driver, seconds).until(
        expected_conditions.visibility_of_element_located((By.ID, "message")))


def test_initial_texts_and_captions_are_the_windows(page):
    expected = headless_batch([[]])[0]["fields"]
    assert ordered(page.execute_script(FIELD_TEXTS)) == ordered(expected)
    captions = {b: page.find_element(By.ID, b).text for b in BUTTONS}
    assert captions == {"Command1": "Calcul",
                        "Command2": "Résolution Dicothomique",
                        "Resolution": "Résolution tangente",
                        "Command3": "Résolution newton",
                        "Command4": "Calcul Racine 4"}
    legends = [e.text for e in
               page.find_elements(By.CSS_SELECTOR, "#Form1 legend")]
    assert legends == ["Définition Fraise Torique", "Vecteur déplacement",
                       "Point Intersection", "Angle recherché"]
    # Every field has a label (the right column of the point by its row).
    unlabelled = page.execute_script(
        "return [...document.querySelectorAll('#Form1 input')]"
        ".filter((e) => !e.labels.length && !e.getAttribute('aria-label'))"
        ".map((e) => e.id)")
    assert unlabelled == []


def test_tab_order_is_the_windows(page):
    order = ["Command1", "P1(1)", "P1(2)", "P1(3)", "PInter(1)", "PInter(2)",
             "PInter(3)", "TextGrandRayon", "TextAngle", "TextRayon",
             "Picture1", "PInter(6)", "PInter(4)", "PInter(5)", "Resolution",
             "Text_Angle", "PInter(11)", "Command2", "Command4", "Command3"]
    assert page.switch_to.active_element.get_attribute("id") == order[0]
    seen = []
    for _ in order[1:]:
        page.switch_to.active_element.send_keys("\t")
        seen.append(page.switch_to.active_element.get_attribute("id"))
    assert seen == order[1:]


def test_failure_cases_as_a_user_types_and_clicks(browser, site_url):
    """Typed with the keyboard and clicked with the mouse, through
    WebDriver: the failure shows in the page's box, the field named stays as
    typed, and every field is the headless driver's."""
    cases = failure_cases()
    assert cases, "the failure-case table is empty"
    scenarios = [[{"set": dict(c["texts"])}, {"press": c["button"]}]
                 for c in cases]
    expected = headless_batch(scenarios)
    for case, want in zip(cases, expected):
        open_page(browser, site_url)
        for field, text in case["texts"]:
            box = browser.find_element(By.ID, field)
            box.clear()
            box.send_keys(text)
        browser.find_element(By.ID, case["button"]).click()
        shown = []
        while not shown or "failure" not in shown[-1]:
            try:
                wait_for_box(browser)
            except TimeoutException:
                break
            kind = "failure" if browser.execute_script(BOX_IS_FAILURE) \
                else "message"
            shown.append({kind: browser.execute_script(BOX_TEXT)})
            browser.find_element(By.ID, "message-ok").click()
        assert shown and shown[-1] == {"failure": case["failure"]}, \
            case["name"]
        assert [e for e in want["events"] if "press" not in e] == shown, \
            case["name"]
        fields = browser.execute_script(FIELD_TEXTS)
        assert fields[case["untouched"]] == "kept", case["name"]
        assert ordered(fields) == ordered(want["fields"]), case["name"]


def random_text(rng):
    kind = rng.random()
    if kind < 0.35:
        return f"{rng.uniform(-5, 120):.{rng.randint(0, 6)}f}"
    if kind < 0.55:
        return str(rng.randint(-3, 100))
    if kind < 0.65:
        return f"{rng.uniform(0.1, 9.9):.3f}E{rng.randint(-4, 4)}"
    if kind < 0.85:
        return f"{rng.uniform(0, 90):.3f}"
    return rng.choice(["", "0", "-0", "abc", "4,5", "2.5.1", "1 000",
                       " 12 .5", "7x", "-.5", "1e999", "1e39", "+3",
                       "0.0001", "1e-320", "90", "180", "-1", "100.0789",
                       # the separators and the escape of the page's texts
                       "4\x1f5", "\x1b3", "2\x1e", "\x1b\x1f", "é5"])


def random_scenario(rng):
    steps = []
    for _ in range(rng.randint(1, 6)):
        if rng.random() < 0.5:
            steps.append({"set": {rng.choice(FIELDS): random_text(rng)
                                  for _ in range(rng.randint(1, 3))}})
        else:
            steps.append({"press": rng.choice(BUTTONS + ["Command1"] * 3)})
    steps.append({"press": rng.choice(BUTTONS)})
    return steps


@pytest.mark.parametrize("separator", [".", ","])
def test_random_scenarios_equal_the_headless_driver(browser, site_url,
                                                    separator):
    rng = random.Random(30 + ord(separator))
    count = 240 if separator == "." else 60
    scenarios = [random_scenario(rng) for _ in range(count)]
    expected = headless_batch(scenarios, separator)
    query = "" if separator == "." else "?separator=" + separator
    mismatches = []
    for scenario, want in zip(scenarios, expected):
        got = in_page(browser, site_url, scenario, query)
        if (ordered(got["fields"]) != ordered(want["fields"])
                or got["events"] != want["events"]):
            mismatches.append((scenario, want, got))
    assert not mismatches, \
        json.dumps(mismatches[:3], ensure_ascii=False, indent=1)


def test_messages_come_one_at_a_time_in_order(browser, site_url):
    """The quartic command shows its boxes one after the other: the next
    only once the last is closed, and the window takes no press meanwhile."""
    open_page(browser, site_url)
    want = [e["message"] for e in
            headless_batch([[{"press": "Command4"}]])[0]["events"]
            if "message" in e]
    assert len(want) > 2
    browser.find_element(By.ID, "Command4").click()
    for expected in want:
        wait_for_box(browser)
        assert browser.execute_script(BOX_TEXT) == expected
        with pytest.raises(ElementClickInterceptedException):
            browser.find_element(By.ID, "Command1").click()
        browser.find_element(By.ID, "message-ok").click()
    assert not browser.execute_script(
        "return document.getElementById('message').open")
