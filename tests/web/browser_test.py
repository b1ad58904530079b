#!/usr/bin/python3
"""The web page in a real browser: Debian's Chromium, headless with its software GL, driven through WebDriver
(chromedriver). Run by scripts/ci-extra.d/web.sh with the address the live-ops server prints:

    tests/web/browser_test.py http://127.0.0.1:PORT/play/ OUT_DIR

1. The first screen shows within 5 s; its screenshot (OUT_DIR/first-screen.png) is checked by its pixels: the
   privacy-policy panel with its green accept button over the title screen. The canvas fills the window, and
   follows it when it is resized; the browser keeps its reload keys.
2. A click on the accept button (found by its colour) leads to the main menu. The sound plays (Web Audio), and
   stops while the tab is hidden.
3. In a mission (?scene=MyScene&level=1), a click on the view takes the pointer lock for aiming; when the
   browser takes it back (as on Esc), the game lets the pointer go and pauses.
4. The main menu's Quit leaves the page dimmed, with a line on reloading it, and its sound stopped; a browser
   without WebGL 2 gets a message on the page, not a blank canvas.
5. The page's scenario hook (?scenario=level1.scenario) plays level 1 with the game's own scenario runner.
6. The save is read back from IndexedDB through the page, into OUT_DIR/Saved GameData, for the desktop's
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


def fills_window(driver, what):
    """Waits until the canvas covers the whole window, in the window's pixels (more of them on a HiDPI screen)."""
    def filled():
        return driver.execute_script("""
            var c = Module.canvas, r = c.getBoundingClientRect(), dpr = window.devicePixelRatio;
            var near = function (a, b) { return Math.abs(a - b) <= 1; };
            return near(r.width, innerWidth) && near(r.height, innerHeight) && r.left === 0 && r.top === 0 &&
                   near(c.width, innerWidth * dpr) && near(c.height, innerHeight * dpr);""")
    def sizes():
        return driver.execute_script("var c = Module.canvas; return [innerWidth, innerHeight, c.width, c.height];")
    end = time.monotonic() + 10
    while time.monotonic() < end:
        if filled():
            return
        time.sleep(0.05)
    fail('%s: the canvas does not fill the window (window %dx%d, canvas %dx%d)' % ((what,) + tuple(sizes())))


def window_and_keys(driver):
    fills_window(driver, 'the first screen')
    for width, height in ((960, 600), (1280, 720)):
        driver.set_window_size(width, height)
        fills_window(driver, 'the window resized to %dx%d' % (width, height))
    # The game's keyboard handler keeps the browser from acting on the keys it takes (Tab stays in the page);
    # reload (F5, Ctrl+R) stays the browser's.
    prevented = driver.execute_script("""
        return [['F5', false, 'F5'], ['r', true, 'KeyR'], ['Tab', false, 'Tab']].map(function (k) {
          var init = {key: k[0], code: k[2], ctrlKey: k[1], bubbles: true, cancelable: true};
          var down = new KeyboardEvent('keydown', init);
          Module.canvas.dispatchEvent(down);
          Module.canvas.dispatchEvent(new KeyboardEvent('keyup', init));
          return down.defaultPrevented;
        });""")
    # The download's progress, as the runtime reports it, in a share.
    shown = driver.execute_script("Module.setStatus('Downloading data... (1048576/4194304)'); "
                                  "var text = document.getElementById('status').textContent; "
                                  "Module.setStatus(''); return text;")
    if shown != 'Loading… 25 %':
        fail('the download\'s progress reads %r' % shown)
    if prevented != [False, False, True]:
        fail('keys kept from the browser (F5, Ctrl+R, Tab): %s, expected [False, False, True]' % prevented)
    print('browser test: the canvas fills the window and follows its size; the reload keys stay the browser\'s')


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


def sound(driver):
    # The game plays through the browser's Web Audio; a hidden tab stops it (the frames stop there too).
    state = "var a = Module.SDL2 && Module.SDL2.audioContext; return a ? a.state : 'no sound';"
    wait_for(driver, 'the sound', 10, lambda: driver.execute_script(state) == 'running')
    driver.execute_script("Object.defineProperty(document, 'hidden', {configurable: true, get: () => true}); "
                          "document.dispatchEvent(new Event('visibilitychange'));")
    wait_for(driver, 'the sound stopping in a hidden tab', 10,
             lambda: driver.execute_script(state) == 'suspended')
    driver.execute_script("delete document.hidden; document.dispatchEvent(new Event('visibilitychange'));")
    wait_for(driver, 'the sound again once the tab shows', 10, lambda: driver.execute_script(state) == 'running')
    print('browser test: the sound plays, and stops while the tab is hidden')


def pointer_lock(driver, base):
    driver.get(base + '?scene=MyScene&level=1&press=Canvas/Briefing/OK')
    wait_for(driver, 'the mission', 30,
             lambda: driver.execute_script("return Module.scene === 'MyScene' && Module.framesDrawn > 10;"))
    canvas = driver.find_element(By.ID, 'canvas')
    locked = "return document.pointerLockElement === Module.canvas;"
    # The game asks for the lock once it has seen the click; the browser grants it in a click's handler, the
    # same click's or the next one's.
    for _ in range(5):
        ActionChains(driver).move_to_element(canvas).click().perform()
        end = time.monotonic() + 2
        while time.monotonic() < end and not driver.execute_script(locked):
            time.sleep(0.05)
        if driver.execute_script(locked):
            break
    else:
        fail('a click on the mission\'s view does not take the pointer lock')
    # What the browser does on Esc: the lock ends without a key reaching the page.
    driver.execute_script('document.exitPointerLock();')
    wait_for(driver, 'the aim letting the pointer go', 10,
             lambda: any('the browser took the pointer back' in line for line in output(driver)))
    time.sleep(0.5)
    if driver.execute_script(locked):
        fail('the game took the pointer lock again by itself')
    print('browser test: a click in the mission takes the pointer lock; its loss lets the pointer go')


def quit_game(driver, base):
    # The main menu's Quit in a page: the last picture stays, dimmed, with a line on what to do; the sound stops.
    driver.get(base + '?scene=MainMenu&press=Canvas/Quit')
    ended = driver.execute_script
    wait_for(driver, 'the page after Quit', 30, lambda: 'Reload the page' in ended(
        "var s = document.getElementById('status'); return s.style.display !== 'none' ? s.textContent : '';"))
    state = driver.execute_script("var a = Module.SDL2 && Module.SDL2.audioContext; return [a ? a.state : 'none', "
                                  "Module.canvas.style.opacity];")
    if state[0] == 'running' or not state[1]:
        fail('after Quit the sound is %s and the canvas not dimmed (%r)' % (state[0], state[1]))
    print('browser test: Quit leaves the page with a word on reloading it, its sound stopped')


def without_webgl(driver, base):
    # The browser offers no WebGL 2 (no GPU, hardware acceleration turned off): the page says so.
    script = driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': """
        var getContext = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (kind) {
          return kind === 'webgl2' ? null : getContext.apply(this, arguments);
        };"""})
    try:
        driver.get(base)
        wait_for(driver, 'the start without WebGL 2', 30,
                 lambda: driver.execute_script('return window.Module && Module.exitCode !== undefined;'))
        status = driver.execute_script("var s = document.getElementById('status'); "
                                       "return s.style.display !== 'none' ? s.textContent : '';")
    finally:
        driver.execute_cdp_cmd('Page.removeScriptToEvaluateOnNewDocument', {'identifier': script['identifier']})
    if 'WebGL 2' not in status:
        fail('without WebGL 2 the page shows %r' % status)
    print('browser test: without WebGL 2 the page says: ' + status)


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
            window_and_keys(driver)
            accept_policy(driver, box, size)
            sound(driver)
            pointer_lock(driver, base)
            quit_game(driver, base)
            without_webgl(driver, base)
            play_level(driver, base)
            read_save(driver, out)
        finally:
            driver.quit()


if __name__ == '__main__':
    main()
