#!/usr/bin/python3
"""The web page in a real browser: Debian's Chromium, headless with its software GL, driven through WebDriver
(chromedriver). Run by scripts/ci-extra.d/web.sh with the address the live-ops server prints:

    tests/web/browser_test.py http://127.0.0.1:PORT/play/ OUT_DIR

1. The first screen shows within 5 s; its screenshot (OUT_DIR/first-screen.png) is checked by its pixels: the
   privacy-policy panel with its green accept button over the title screen.
2. A click on the accept button (found by its colour) leads to the main menu.
3. The page's scenario hook (?scenario=level1.scenario) plays level 1 with the game's own scenario runner.
4. The save is read back from IndexedDB through the page, into OUT_DIR/Saved GameData, for the desktop's
   reader to check.
"""
import base64
import io
import os
import sys
import tempfile
import time

from PIL import Image
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

FIRST_SCREEN_SECONDS = 5.0
ACCEPT_GREEN = (0x2E, 0x8B, 0x57)  # the accept button (data/prefabs/FirstScreen.json)
SAVE_PATH = '/persistent/data/quiverstone/Saved GameData'


def fail(message):
    print('browser test: ' + message, file=sys.stderr)
    sys.exit(1)


def start_browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for flag in ('--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-sandbox',
                 '--window-size=1280,720', '--user-data-dir=' + profile, '--autoplay-policy=no-user-gesture-required'):
        options.add_argument(flag)
    options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
    return webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)


def output(driver):
    return driver.execute_script('return (window.Module && Module.output) ? Module.output.slice() : [];')


def wait_for(driver, what, seconds, check):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = check()
        if value:
            return value
        time.sleep(0.05)
    lines = output(driver)
    fail('%s did not happen within %g s; the page printed:\n  %s' % (what, seconds, '\n  '.join(lines[-40:])))


def canvas_picture(driver):
    png = driver.find_element(By.ID, 'canvas').screenshot_as_png
    return Image.open(io.BytesIO(png)).convert('RGB')


def near(a, b, tolerance=12):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def region_of(picture, colour):
    """The bounding box and pixel count of the pixels near `colour`."""
    w, h = picture.size
    px = picture.load()
    xs, ys = [], []
    for y in range(0, h, 2):
        for x in range(0, w, 2):
            if near(px[x, y], colour):
                xs.append(x)
                ys.append(y)
    if not xs:
        return None, 0
    return (min(xs), min(ys), max(xs), max(ys)), len(xs)


def first_screen(driver, base, out):
    started = time.monotonic()
    driver.get(base)
    # The first screen is there once the game has drawn its first frame with the policy panel's button.
    def shown():
        if not driver.execute_script('return !!(window.Module && Module.framesDrawn > 0);'):
            return None
        picture = canvas_picture(driver)
        box, count = region_of(picture, ACCEPT_GREEN)
        return (picture, box) if count > 200 else None
    picture, box = wait_for(driver, 'the first screen', 30, shown)
    # The page's own clock: from the request for the page to the first frame drawn.
    elapsed = driver.execute_script('return Module.firstFrameAt;') / 1000.0
    picture.save(os.path.join(out, 'first-screen.png'))
    print('browser test: the first screen showed %.2f s after the page was asked for (the policy panel after '
          '%.2f s of polling)' % (elapsed, time.monotonic() - started))
    if elapsed > FIRST_SCREEN_SECONDS:
        fail('the first screen took %.2f s (at most %g s)' % (elapsed, FIRST_SCREEN_SECONDS))
    # The pixels: a picture, not one flat colour; the button a wide bar below the middle, over a darkened screen.
    colours = picture.resize((64, 36)).getcolors(64 * 36)
    if not colours or len(colours) < 16:
        fail('the first screen is nearly one colour (%d colours)' % len(colours or []))
    w, h = picture.size
    x0, y0, x1, y1 = box
    if not (x1 - x0 > (y1 - y0) * 2 and (y0 + y1) / 2 > h / 2 and abs((x0 + x1) / 2 - w / 2) < w / 10):
        fail('the accept button is not where the first screen puts it: %s in %dx%d' % (box, w, h))
    return box, picture.size


def accept_policy(driver, box, size):
    canvas = driver.find_element(By.ID, 'canvas')
    x0, y0, x1, y1 = box
    # The element's own size in CSS pixels may differ from the picture's in device pixels.
    scale = canvas.size['width'] / size[0]
    cx, cy = (x0 + x1) / 2 * scale, (y0 + y1) / 2 * scale
    ActionChains(driver).move_to_element_with_offset(canvas, int(cx - canvas.size['width'] / 2),
                                                     int(cy - canvas.size['height'] / 2)).click().perform()
    wait_for(driver, 'the main menu', 20, lambda: driver.execute_script("return Module.scene === 'MainMenu';"))
    # What the click stored reaches IndexedDB before the page is left.
    driver.set_script_timeout(30)
    driver.execute_async_script('Module.whenPersisted().then(arguments[arguments.length - 1]);')
    print('browser test: the policy accepted with a click; the main menu is there')


def play_level(driver, base):
    # The run blocks the page until it ends: the driver's calls wait for it.
    driver.set_script_timeout(600)
    driver.get(base + '?scenario=level1.scenario')
    code = wait_for(driver, 'the scenario run', 600,
                    lambda: driver.execute_script('return window.Module && Module.exitCode !== undefined ? '
                                                  'String(Module.exitCode) : null;'))
    lines = output(driver)
    if code != '0':
        fail('the scenario failed (exit code %s):\n  %s' % (code, '\n  '.join(lines[-40:])))
    print('browser test: level 1 played through the scenario hook: ' +
          next((l for l in lines if l.startswith('scenario passed')), '(no result line)'))


def read_save(driver, out):
    # Straight from IndexedDB: the database the page's persistent folder is kept in, not the page's memory.
    driver.set_script_timeout(30)
    data = driver.execute_async_script('''
        var done = arguments[arguments.length - 1];
        var path = arguments[0];
        Module.whenPersisted().then(function () {
          var open = indexedDB.open('/persistent');
          open.onerror = function () { done({error: 'cannot open the database'}); };
          open.onsuccess = function () {
            var db = open.result;
            var get = db.transaction(['FILE_DATA'], 'readonly').objectStore('FILE_DATA').get(path);
            get.onerror = function () { done({error: 'cannot read ' + path}); };
            get.onsuccess = function () {
              var entry = get.result;
              if (!entry || !entry.contents) { done({error: 'no entry for ' + path}); return; }
              var bytes = new Uint8Array(entry.contents), text = '';
              for (var i = 0; i < bytes.length; ++i) text += String.fromCharCode(bytes[i]);
              done({data: btoa(text)});
            };
          };
        });''', SAVE_PATH)
    if 'error' in data:
        fail('the save is not in IndexedDB: ' + data['error'])
    raw = base64.b64decode(data['data'])
    with open(os.path.join(out, 'Saved GameData'), 'wb') as f:
        f.write(raw)
    print('browser test: the save read back from IndexedDB (%d bytes)' % len(raw))


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    base, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as profile:
        driver = start_browser(profile)
        try:
            box, size = first_screen(driver, base, out)
            accept_policy(driver, box, size)
            play_level(driver, base)
            read_save(driver, out)
        finally:
            driver.quit()


if __name__ == '__main__':
    main()
