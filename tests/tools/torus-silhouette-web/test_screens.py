"""The page as a person sees it on a phone (360 x 740) and a desktop
(1280 x 800): screenshots left in the output folder, checked for the frames'
colours, the illustration and the red line as the window's own check does."""

import functools
import http.server
import os
import struct
import threading
import zlib

import pytest
from selenium.webdriver.common.by import By

from conftest import OUTPUT, SITE, QuietHandler, open_page, set_viewport

SCROLL_WIDTH = "return document.documentElement.scrollWidth"
FRAMES = {"FrameP1(0)": (0, 0, 255), "FrameP1(3)": (255, 255, 128),
          "FramePInter": (128, 128, 255), "Frame1": (128, 128, 255)}


def read_png(data):
    """(width, height, rows of RGB tuples) of an 8-bit RGB or RGBA PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, chunks, header = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and interlace == 0, header
    size = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(chunks))
    stride = width * size
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - size] if x >= size else 0
            b = previous[x]
            c = previous[x - size] if x >= size else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                best = a if pa <= pb and pa <= pc else b if pb <= pc else c
                line[x] = (line[x] + best) & 255
        rows.append([tuple(line[i:i + 3]) for i in range(0, stride, size)])
        previous = line
    return width, height, rows


def rect(driver, element_id):
    return driver.execute_script(
        "const r = document.getElementById(arguments[0])"
        ".getBoundingClientRect();"
        "return [r.left, r.top, r.width, r.height];", element_id)


@pytest.mark.parametrize("width,height", [(1280, 800), (360, 740)])
def test_screenshot_shows_the_frames_and_the_red_line(browser, site_url,
                                                      width, height):
    set_viewport(browser, width, height)
    open_page(browser, site_url)
    browser.execute_script("window.scrollTo(0, 0)")
    os.makedirs(OUTPUT, exist_ok=True)
    path = os.path.join(OUTPUT, f"window-{width}x{height}.png")
    assert browser.save_screenshot(path)
    shot_width, shot_height, pixels = read_png(open(path, "rb").read())
    assert (shot_width, shot_height) == (width, height)
    assert browser.execute_script(SCROLL_WIDTH) <= width

    def pixel(x, y):
        return pixels[int(y)][int(x)]

    # The picture's interior: the red line's middle, and the illustration's
    # dark corner.
    left, top, _, _ = rect(browser, "Picture1")
    border = 2
    red = pixel(left + border + 260, top + border + 236)
    assert red[0] > 200 and red[1] < 80 and red[2] < 80, red
    corner = pixel(left + border + 5, top + border + 330)
    assert corner[0] < 100 and abs(corner[0] - corner[2]) < 20, corner

    # Each frame in its colour, inside its border beside its bottom-left
    # corner, where no control stands; only the frames on the first screen.
    seen = 0
    for frame, colour in FRAMES.items():
        x, y, w, h = rect(browser, frame)
        if y + h > height:
            continue
        seen += 1
        assert pixel(x + 3, y + h - 3) == colour, frame
    assert seen >= (4 if width >= 640 else 1)


def test_phone_layout_reflows_with_large_targets(browser, site_url):
    set_viewport(browser, 360, 740)
    open_page(browser, site_url)
    small = browser.execute_script("""
        return [...document.querySelectorAll(
                 '#Form1 input, #Form1 button, nav a, #message button')]
          .filter((e) => e.offsetParent !== null)
          .map((e) => [e.id || e.textContent,
                       e.getBoundingClientRect().height])
          .filter(([, h]) => h < 44);""")
    assert small == []
    # One column: every frame as wide as the page less its margins.
    widths = [rect(browser, f)[2] for f in FRAMES]
    assert min(widths) > 300
    # The desktop keeps the window's pixels: Calcul at (64, 352), 177 x 33
    # in the window.
    set_viewport(browser, 1280, 800)
    open_page(browser, site_url)
    form = rect(browser, "Form1")
    button = rect(browser, "Command1")
    assert [button[0] - form[0], button[1] - form[1]] == [64, 352]
    assert button[2:] == [177, 33]
    assert [form[2], form[3]] == [590, 552]


def test_scallop_and_curve_screens(browser, site_url):
    for width, height in [(1280, 800), (360, 740)]:
        set_viewport(browser, width, height)
        for panel in ("scallop", "curve"):
            open_page(browser, site_url + "#" + panel)
            assert browser.find_element(By.ID, panel).is_displayed()
            assert not browser.find_element(By.ID, "window").is_displayed()
            path = os.path.join(OUTPUT, f"{panel}-{width}x{height}.png")
            assert browser.save_screenshot(path)
            assert browser.execute_script(SCROLL_WIDTH) <= width


class VanishingHandler(QuietHandler):
    """Serves the site until its server is told it is gone; from then on it
    drops every request unanswered, as an unreachable host does (also on a
    connection the browser opened beforehand)."""

    def parse_request(self):
        if self.server.gone:
            self.close_connection = True
            return False
        return super().parse_request()


def test_page_works_offline_once_loaded(browser):
    """Once loaded, the service worker keeps the page: with its server gone it
    opens again and answers a press."""
    handler = functools.partial(VanishingHandler, directory=SITE)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.gone = False
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    set_viewport(browser, 1280, 800)
    try:
        open_page(browser, url)
        browser.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "navigator.serviceWorker.ready.then(() => done(true));")
        # A second load, so that the worker controls the page and keeps
        # every file it loads.
        open_page(browser, url)
        server.gone = True
        open_page(browser, url)
        # The server is gone indeed: what the worker did not keep does not
        # come.
        assert browser.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "fetch('never-kept.txt').then((r) => done('came ' + r.status),"
            " () => done('gone'));") == "gone"
        browser.find_element(By.ID, "Command1").click()
        assert browser.find_element(By.ID, "PInter(2)") \
            .get_attribute("value") == "4.876"
    finally:
        server.shutdown()
        server.server_close()
