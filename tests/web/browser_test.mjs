// The browser build played in a real Chromium (Debian's, headless, software WebGL) through
// Playwright: a phone (390 x 844, touch, device-pixel ratio 3) and a landscape desktop window
// (mouse) each open the page, wait until the game takes input, play level 1's guided swap with
// real pointer events and read the game state back through window.sweetswap.dump(). A third
// page, the size of the desktop window, is compared with the desktop build's screenshot of the
// same moment. Saved progress is checked through the browser's own storage, damaged save included.
// The installed web app: its manifest, the game opening offline from the service worker's cache
// (and a new build's worker dropping the old cache), a lost WebGL context rebuilt without a
// reload, and a save the browser refuses told to the player once.
//
//   node tests/web/browser_test.mjs [--keep DIR]   (after scripts/web.sh --no-serve and the
//                                                   desktop build in build/)
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';
import { launchChromium, contentType, fileIn, listen, sendFile } from './web_util.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const site = path.join(root, 'build-web');
const desktop = path.join(root, 'build', 'sweetswap');
const keepAt = process.argv.indexOf('--keep');
const outDir = keepAt > 0 ? path.resolve(process.argv[keepAt + 1])
                          : fs.mkdtempSync(path.join(os.tmpdir(), 'sweetswap-web-'));
fs.mkdirSync(outDir, { recursive: true });
const SEED = 7;
// Level 1's first-play guide points at cells (2, 1) and (3, 1): the guided swap moves (2, 1) up.
const GUIDE = { row: 2, column: 1, dir: 'up' };

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures++;
}

// --- a static server for build-web/ ------------------------------------------------------------
// Set to serve the service worker as a newer build would (another stamp).
let nextBuild = '';
function serve() {
  return listen((name, req, res) => {
    const file = fileIn(site, name === '/' ? 'index.html' : name);
    if (file && name === '/sw.js' && nextBuild) {
      res.writeHead(200, { 'Content-Type': contentType(file) });
      res.end(fs.readFileSync(file, 'utf8').replace(/const CACHE = 'sweetswap-([0-9a-f]+)'/,
                                                    `const CACHE = 'sweetswap-$1${nextBuild}'`));
      return;
    }
    sendFile(res, file);
  });
}


// --- helpers on a page -------------------------------------------------------------------------
const dump = (page) => page.evaluate(() => JSON.parse(window.sweetswap.dump()));

async function waitFor(page, what, predicate, timeoutMs = 30000) {
  const start = Date.now();
  for (;;) {
    const d = await dump(page);
    if (predicate(d)) return d;
    if (Date.now() - start > timeoutMs) {
      const { scene, input, busy, moves, score, hintcounter } = d;
      throw new Error(`timed out waiting for ${what}: ${JSON.stringify({ scene, input, busy, moves, score, hintcounter })}`);
    }
    await page.waitForTimeout(50);
  }
}

const settled = (d) => d.scene === 'game' && d.input && !d.busy;

// Opens the page and waits until the game screen takes input; returns the time it took from
// the start of the page load, in milliseconds. Goes through the level map when the game has one.
async function openGame(page, query, picture) {
  await page.goto(`${base}/?${query}`);
  await page.waitForFunction(() => window.sweetswap && window.sweetswap.ready, null,
                             { timeout: 60000 });
  const readyMs = await page.evaluate(() => performance.now());
  // Headless Chromium lets pages play sound at once; a phone does not until the first gesture.
  // Start as a phone would (suspended), so the test sees the first touch start the sound.
  const audioBefore = await page.evaluate(async () => {
    const a = Module.sweetswapAudio;
    if (!a) return 'none';
    await a.ctx.suspend();
    return a.ctx.state;
  });
  // The map takes input once its buttons are listed (they come with its opening fade).
  const first = await waitFor(page, 'the first screen to take input',
                              (d) => d.input && (d.scene === 'game' ||
                                     (d.scene === 'levelmap' && (d.buttons || []).some((b) => b.name === 'level 1'))));
  const loadMs = await page.evaluate(() => performance.now());
  let d = first;
  if (first.scene === 'levelmap') {
    if (picture) await page.screenshot({ path: path.join(outDir, picture) });
    const b = first.buttons.find((x) => x.name === 'level 1');
    const p = await page.evaluate(([x, y]) => window.sweetswap.toPage(x, y), [b.x, b.y]);
    await tapAt(page, p);
    d = await waitFor(page, 'the game screen', (x) => x.scene === 'game' && x.input);
  }
  return { loadMs, readyMs, first, game: d, audioBefore };
}

async function tapAt(page, p) {
  if (page.hasTouch) await page.touchscreen.tap(p.x, p.y);
  else await page.mouse.click(p.x, p.y);
}

// A swipe of 40 design units from the centre of a cell, by touch or by mouse, in small steps
// like a finger.
async function swipe(page, row, column, dir) {
  const from = await page.evaluate(([r, c]) => window.sweetswap.cellToPage(r, c), [row, column]);
  const d = { left: [-1, 0], right: [1, 0], up: [0, -1], down: [0, 1] }[dir];
  const scale = await page.evaluate(() => {
    const vis = JSON.parse(window.sweetswap.dump()).visible;
    return document.getElementById('canvas').getBoundingClientRect().width / vis.width;
  });
  const steps = 6;
  const to = (i) => ({ x: from.x + (d[0] * 40 * scale * i) / steps,
                       y: from.y + (d[1] * 40 * scale * i) / steps });
  if (page.hasTouch) {
    const cdp = await page.context().newCDPSession(page);
    const point = (p) => [{ x: p.x, y: p.y, id: 1, radiusX: 4, radiusY: 4, force: 1 }];
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point(from) });
    for (let i = 1; i <= steps; i++) {
      await page.waitForTimeout(16);
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: point(to(i)) });
    }
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await cdp.detach();
  } else {
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    for (let i = 1; i <= steps; i++) {
      await page.waitForTimeout(16);
      await page.mouse.move(to(i).x, to(i).y);
    }
    await page.mouse.up();
  }
}

// Plays the guided swap and checks that it was made: a move spent and the two candies traded.
async function playGuidedSwap(page, label) {
  // The level opens with a short show that takes no swipes; the desktop script waits too.
  const before = await waitFor(page, 'the opening to end', (d) => d.input && d.time >= 3.0);
  await swipe(page, GUIDE.row, GUIDE.column, GUIDE.dir);
  // Still for a few polls in a row, like the script's settle (between the swap and the clear
  // the board can look still for a frame).
  let quiet = 0;
  const after = await waitFor(page, 'the swap to settle', (d) => {
    quiet = settled(d) && d.moves === before.moves - 1 ? quiet + 1 : 0;
    return quiet >= 4;
  }, 20000);
  check(after.moves === before.moves - 1, `${label}: the swipe swapped (moves ${before.moves} -> ${after.moves})`);
  check(after.score > before.score, `${label}: the guided swap cleared a line (score ${after.score})`);
  return after;
}

// Whether the whole board (8 columns, the visible rows) lies inside the canvas.
async function boardFits(page) {
  return page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    for (const [row, col] of [[0, 0], [0, 7], [7, 0], [7, 7]]) {
      const p = window.sweetswap.cellToPage(row, col);
      if (p.x < r.left || p.x > r.right || p.y < r.top || p.y > r.bottom) return false;
      if (p.x < 0 || p.y < 0 || p.x > window.innerWidth || p.y > window.innerHeight) return false;
    }
    return true;
  });
}

// --- the desktop build's picture of the same moment --------------------------------------------
function desktopScreenshot(file) {
  const script = path.join(outDir, 'guided.txt');
  fs.writeFileSync(script, `wait 3\nswipe ${GUIDE.row} ${GUIDE.column} ${GUIDE.dir}\nsettle\nscreenshot ${file}\ndump\nquit\n`);
  const settings = path.join(outDir, 'desktop-settings.json');
  fs.rmSync(settings, { force: true });
  const out = execFileSync('xvfb-run', ['-a', '-s', '-screen 0 1280x1024x24', desktop, '--level', '1',
                                        '--seed', String(SEED), '--settings', settings,
                                        '--script', script],
                           { encoding: 'utf8', stdio: ['ignore', 'pipe', 'inherit'] });
  return JSON.parse(out.trim().split('\n').pop());
}

// Compares two PNG files in the browser: the share of pixels whose colour differs by more
// than `tolerance` in some channel, and the mean difference.
async function comparePictures(page, a, b, tolerance) {
  const url = (f) => 'data:image/png;base64,' + fs.readFileSync(f).toString('base64');
  return page.evaluate(async ([ua, ub, tol]) => {
    const load = (u) => new Promise((ok, fail) => {
      const img = new Image();
      img.onload = () => ok(img);
      img.onerror = fail;
      img.src = u;
    });
    const [ia, ib] = [await load(ua), await load(ub)];
    if (ia.width !== ib.width || ia.height !== ib.height)
      return { sizes: `${ia.width}x${ia.height} vs ${ib.width}x${ib.height}` };
    const px = (img) => {
      const c = document.createElement('canvas');
      c.width = img.width;
      c.height = img.height;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      return g.getImageData(0, 0, img.width, img.height).data;
    };
    const [pa, pb] = [px(ia), px(ib)];
    let off = 0, sum = 0;
    for (let i = 0; i < pa.length; i += 4) {
      let m = 0;
      for (let k = 0; k < 3; k++) {
        const d = Math.abs(pa[i + k] - pb[i + k]);
        sum += d;
        m = Math.max(m, d);
      }
      if (m > tol) off++;
    }
    const n = pa.length / 4;
    return { offShare: off / n, mean: sum / (n * 3) };
  }, [url(a), url(b), tolerance]);
}

// --- saves in the browser's storage ------------------------------------------------------------
// Writes /save/settings.json straight into the IndexedDB store the game mounts (the layout of
// Emscripten's IDBFS: database "/save", store "FILE_DATA", one record per path).
async function putSave(page, text) {
  await page.evaluate(async (body) => {
    const db = await new Promise((ok, fail) => {
      const r = indexedDB.open('/save', 21);
      r.onupgradeneeded = () => {
        if (!r.result.objectStoreNames.contains('FILE_DATA')) {
          r.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp', { unique: false });
        }
      };
      r.onsuccess = () => ok(r.result);
      r.onerror = () => fail(r.error);
    });
    await new Promise((ok, fail) => {
      const t = db.transaction(['FILE_DATA'], 'readwrite');
      const s = t.objectStore('FILE_DATA');
      s.put({ timestamp: new Date(), mode: 0o40777 }, '/save');
      s.put({ timestamp: new Date(), mode: 0o100666, contents: new TextEncoder().encode(body) },
            '/save/settings.json');
      t.oncomplete = ok;
      t.onerror = () => fail(t.error);
    });
    db.close();
  }, text);
}

async function savedNames(page) {
  return page.evaluate(async () => {
    const db = await new Promise((ok) => { const r = indexedDB.open('/save'); r.onsuccess = () => ok(r.result); });
    if (!db.objectStoreNames.contains('FILE_DATA')) return [];
    const keys = await new Promise((ok) => {
      const r = db.transaction(['FILE_DATA'], 'readonly').objectStore('FILE_DATA').getAllKeys();
      r.onsuccess = () => ok(r.result);
    });
    db.close();
    return keys;
  });
}

// --- the run -----------------------------------------------------------------------------------
// What a phone downloads: the budgets of the .wasm and the .js glue, and every size gzipped.
{
  const sizes = {};
  for (const f of ['sweetswap.wasm', 'sweetswap.js', 'sweetswap-data.js', 'sweetswap.data', 'index.html']) {
    const bytes = fs.readFileSync(path.join(site, f));
    sizes[f] = { bytes: bytes.length, gzip: zlib.gzipSync(bytes, { level: 9 }).length };
  }
  console.log(`sizes: ${JSON.stringify(sizes)}`);
  check(sizes['sweetswap.wasm'].bytes <= 800 * 1000, `the .wasm is at most 800 KB (${sizes['sweetswap.wasm'].bytes})`);
  check(sizes['sweetswap.js'].bytes <= 150 * 1024, `the .js glue is at most 150 KB (${sizes['sweetswap.js'].bytes})`);
}
const server = await serve();
const base = `http://127.0.0.1:${server.address().port}`;
const browser = await launchChromium();
const consoleLines = [];
async function newPage(options) {
  const context = await browser.newContext(options);
  const page = await context.newPage();
  page.hasTouch = !!options.hasTouch;
  page.on('console', (m) => consoleLines.push(`[${m.type()}] ${m.text()}`));
  page.on('pageerror', (e) => { consoleLines.push(`[pageerror] ${e.message}`); check(false, `no page error (${e.message})`); });
  return page;
}

try {
  // A phone in portrait: touch, device-pixel ratio 3.
  {
    const page = await newPage({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3,
                                 isMobile: true, hasTouch: true });
    const { loadMs, readyMs, first, game, audioBefore } = await openGame(page, `seed=${SEED}`, 'phone-map.png');
    console.log(`phone: from page load to the game running: ${Math.round(readyMs)} ms`);
    check(audioBefore === 'suspended', `phone: the sound waits for the first touch (audio ${audioBefore})`);
    console.log(`phone: from page load to the ${first.scene} screen taking input: ${Math.round(loadMs)} ms`);
    check(first.scene === 'levelmap', `phone: the game opens on the level map (${first.scene})`);
    check(game.level === 1, 'phone: the "level 1" button opened level 1');
    const size = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      const r = c.getBoundingClientRect();
      return { w: c.width, h: c.height, cw: r.width, ch: r.height };
    });
    check(size.cw === 390 && size.ch === 844, `phone: the canvas fills the screen (${size.cw} x ${size.ch})`);
    check(size.w === 1170 && size.h === 2532, `phone: drawn at the device's pixels (${size.w} x ${size.h})`);
    check(game.visible.width === 768, `phone: the design width fills the screen (visible ${JSON.stringify(game.visible)})`);
    check(await boardFits(page), 'phone: the whole board is on the screen');
    const audio = await page.evaluate(() => {
      const a = Module.sweetswapAudio;
      const sounds = Object.values(a.sounds);
      return { state: a.ctx.state, music: Object.values(a.voices).some((v) => v.music && !v.paused),
               decoded: sounds.filter((s) => s.buffer).length, failed: sounds.filter((s) => s.failed).length,
               limiter: a.limiter instanceof DynamicsCompressorNode &&
                        [a.limiter.threshold.value, a.limiter.knee.value, a.limiter.ratio.value].join(),
               bus: a.bus.gain.value };
    });
    check(audio.state === 'running' && audio.music, `phone: the first touch starts the sound, music playing (${JSON.stringify(audio)})`);
    check(audio.limiter === '-1,0,20' && Math.abs(audio.bus - 0.8) < 1e-6,
          `phone: the sound goes through the mix bus at 0.8 and a limiter at -1 dBFS (${JSON.stringify(audio)})`);
    await playGuidedSwap(page, 'phone (touch)');
    const sounds = await page.evaluate(() => {
      const all = Object.entries(Module.sweetswapAudio.sounds);
      return { decoded: all.filter(([, s]) => s.buffer).map(([k]) => k), failed: all.filter(([, s]) => s.failed).map(([k]) => k) };
    });
    check(sounds.failed.length === 0 && sounds.decoded.some((k) => k.endsWith('.wav')) &&
          sounds.decoded.some((k) => k.endsWith('.ogg')),
          `phone: the swap's sounds are decoded, Vorbis and WAV (${sounds.decoded.map((k) => path.basename(k)).join(', ')})`);
    await page.screenshot({ path: path.join(outDir, 'phone.png') });
    // Turned sideways: the screens keep the shape they were laid out for, as large as fits and
    // centred, so the whole board is still on the screen.
    await page.setViewportSize({ width: 844, height: 390 });
    await page.waitForFunction(() => document.getElementById('canvas').getBoundingClientRect().height === 390,
                               null, { timeout: 5000 }).catch(() => {});
    const turned = await page.evaluate(() => {
      const r = document.getElementById('canvas').getBoundingClientRect();
      return { w: r.width, h: r.height, x: r.left, y: r.top };
    });
    check(turned.h === 390 && Math.abs(turned.w - 180) <= 1 && Math.abs(turned.x + turned.w / 2 - 422) <= 1,
          `phone turned: the portrait screen, whole and centred (${JSON.stringify(turned)})`);
    const visibleNow = (await dump(page)).visible;
    check(Math.abs(visibleNow.width - game.visible.width) < 0.01 && Math.abs(visibleNow.height - game.visible.height) < 0.01,
          'phone turned: the game keeps the size it was laid out for');
    check(await boardFits(page), 'phone turned: the whole board is on the screen');
    await page.screenshot({ path: path.join(outDir, 'phone-landscape.png') });
    await page.context().close();
  }

  // A landscape desktop window: letterboxed, played with the mouse.
  {
    const page = await newPage({ viewport: { width: 1280, height: 800 }, deviceScaleFactor: 1 });
    const { game } = await openGame(page, `seed=${SEED}`, 'desktop-map.png');
    const r = await page.evaluate(() => {
      const b = document.getElementById('canvas').getBoundingClientRect();
      return { x: b.left, w: b.width, h: b.height };
    });
    check(r.w === 600 && r.h === 800 && r.x === 340, `desktop: a centred 3:4 column (${r.w} x ${r.h} at ${r.x})`);
    check(game.visible.width === 768 && game.visible.height === 1024,
          `desktop: the game sees 768 x 1024 (${game.visible.width} x ${game.visible.height})`);
    check(await boardFits(page), 'desktop: the whole board is in the column');
    // A press on the black bar beside the column is not a touch on the game.
    const hint = (await dump(page)).hintcounter;
    await page.mouse.click(100, 400);
    await page.waitForTimeout(100);
    check((await dump(page)).hintcounter >= hint, 'desktop: a click on the bar is ignored');
    await playGuidedSwap(page, 'desktop (mouse)');
    await page.screenshot({ path: path.join(outDir, 'desktop.png') });
    // A hidden page (another tab) stops the game clock; shown again it goes on where it was.
    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await setHidden(true);
    const t0 = (await dump(page)).time;
    await page.waitForTimeout(1000);
    const t1 = (await dump(page)).time;
    // Shown again, the clock runs no faster than the page's own time from the moment it was
    // shown (a busy machine may take a while between two calls into the page): the hidden
    // second is not caught up.
    const shownAt = await page.evaluate(() => performance.now());
    await setHidden(false);
    await page.waitForTimeout(500);
    const { time: t2, shownFor } = await page.evaluate((at) => ({
      time: JSON.parse(window.sweetswap.dump()).time, shownFor: (performance.now() - at) / 1000 }), shownAt);
    check(t1 === t0 && t2 > t1 && t2 - t1 <= shownFor + 0.1,
          `desktop: a hidden page stops the clock (${t0} -> ${t1} hidden, ${t2} after ${shownFor.toFixed(3)} s shown)`);
    // The browser's back button is the back key: it leaves the game screen for the map, and
    // the page stays.
    await page.goBack();
    const left = await waitFor(page, 'the back button to leave the game screen',
                               (d) => d.scene === 'levelmap', 10000).catch(() => null);
    check(!!left && page.url().startsWith(base), 'desktop: the browser\'s back button is the back key');
    await page.context().close();
  }

  // The desktop build's window size, on the virtual clock (?clock=manual): the page steps
  // exactly the frames the desktop replay steps, so both reach the same moment, board included.
  {
    const reference = path.join(outDir, 'reference-desktop.png');
    const ref = desktopScreenshot(reference);
    const page = await newPage({ viewport: { width: 432, height: 640 }, deviceScaleFactor: 1 });
    await page.goto(`${base}/?level=1&seed=${SEED}&clock=manual`);
    await page.waitForFunction(() => window.sweetswap && window.sweetswap.ready, null, { timeout: 60000 });
    const step = (n) => page.evaluate((k) => window.sweetswap.step(k), n);
    // The replay: wait 3, swipe (down, a frame, moved 40 up, a frame, up), settle.
    await step(180);
    const from = await page.evaluate(([r, c]) => window.sweetswap.cellToPage(r, c), [GUIDE.row, GUIDE.column]);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await step(1);
    await page.mouse.move(from.x, from.y - 40 * 432 / 768);
    await step(1);
    await page.mouse.up();
    // The script's settle: frames until the board has been still for 6 frames in a row.
    for (let i = 0, quiet = 0; i < 1800 && quiet < 6; i++) {
      await step(1);
      quiet = (await page.evaluate(() => window.sweetswap.settled())) ? quiet + 1 : 0;
    }
    await page.waitForTimeout(100);  // a browser frame draws the moment
    const after = await dump(page);
    check(after.moves === 19 && after.score === ref.score,
          `the guided swap by mouse on the virtual clock (score ${after.score}, desktop ${ref.score})`);
    // The whole dump is the desktop's, but for the sound and host calls, which are "since the
    // last dump" and so depend on how often each side asked, and the last frame's draw calls and
    // quads, which depend on how the graphics driver lets the renderer batch.
    const same = (d) => JSON.stringify({ ...d, audio: undefined, host: undefined,
                                         drawCalls: undefined, quads: undefined });
    if (same(after) !== same(ref))
      console.log(`browser dump ${same(after)}\ndesktop dump ${same(ref)}`);
    check(same(after) === same(ref),
          `the browser reaches the desktop replay's moment: the same dump (time ${after.time}, score ${after.score})`);
    const shot = path.join(outDir, 'browser.png');
    await page.screenshot({ path: shot });
    const diff = await comparePictures(page, shot, reference, 40);
    console.log(`picture against the desktop build: ${JSON.stringify(diff)}`);
    check(diff.offShare !== undefined && diff.offShare < 0.02 && diff.mean < 4,
          'the browser picture matches the desktop build\'s (tolerant comparison)');
    await page.context().close();
  }

  // Saves: progress in the browser's storage is read back; a damaged save is moved aside and
  // the game starts fresh; both survive a reload.
  {
    const page = await newPage({ viewport: { width: 432, height: 640 } });
    await page.goto(`${base}/index.html?level=1`);
    await page.waitForFunction(() => window.sweetswap && window.sweetswap.ready, null, { timeout: 60000 });
    await putSave(page, '{"unlockValue": 5, "StarValues": "3,2,1"}');
    await page.reload();
    await page.waitForFunction(() => window.sweetswap && window.sweetswap.ready, null, { timeout: 60000 });
    const d = await dump(page);
    check(d.unlock === 5 && d.stars === 3, `saved progress is read back (unlock ${d.unlock}, stars ${d.stars})`);
    await putSave(page, '{"unlockValue": 5, "StarVal');
    await page.reload();
    await page.waitForFunction(() => window.sweetswap && window.sweetswap.ready, null, { timeout: 60000 });
    const fresh = await dump(page);
    check(fresh.unlock <= 1 && fresh.stars === 0, `a damaged save starts fresh (unlock ${fresh.unlock})`);
    // The browser's storage is written in the background: give it up to 10 s on a busy machine.
    let names = [];
    for (const start = Date.now(); Date.now() - start < 10000;) {
      names = await savedNames(page);
      if (names.some((n) => /settings\.json\.corrupt-\d+$/.test(n))) break;
      await page.waitForTimeout(100);
    }
    check(names.some((n) => /settings\.json\.corrupt-\d+$/.test(n)), `the damaged save is kept aside (${names.join(', ')})`);
    await page.context().close();
  }

  // Installed like an app: the manifest a phone reads, then the game opening offline from the
  // service worker's cache, the map taking input; a new build's worker drops the old cache.
  {
    const page = await newPage({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 1,
                                 isMobile: true, hasTouch: true });
    await page.goto(`${base}/?seed=${SEED}`);
    await page.waitForFunction(() => window.sweetswap && window.sweetswap.ready, null, { timeout: 60000 });
    const manifest = await page.evaluate(async () => {
      const link = document.querySelector('link[rel=manifest]');
      const m = await (await fetch(link.href)).json();
      const icons = await Promise.all(m.icons.map(async (i) => {
        const img = new Image();
        img.src = new URL(i.src, link.href).href;
        await img.decode();
        return `${i.sizes}=${img.naturalWidth}x${img.naturalHeight}`;
      }));
      return { name: m.name, orientation: m.orientation, theme: m.theme_color, display: m.display,
               start: m.start_url, icons,
               meta: document.querySelector('meta[name=theme-color]').content };
    });
    check(manifest.name === 'Sweetswap' && manifest.orientation === 'portrait' &&
          manifest.display === 'standalone' && /^#[0-9a-f]{6}$/.test(manifest.theme) &&
          manifest.meta === manifest.theme && manifest.icons.includes('192x192=192x192') &&
          manifest.icons.includes('512x512=512x512'),
          `the web app manifest: name, portrait, theme colour, icons (${JSON.stringify(manifest)})`);
    const cached = await page.evaluate(async () => {
      await navigator.serviceWorker.ready;
      for (let i = 0; i < 200 && !navigator.serviceWorker.controller; i++)
        await new Promise((ok) => setTimeout(ok, 50));
      const names = await caches.keys();
      const keys = names.length ? (await (await caches.open(names[0])).keys()).map((r) => new URL(r.url).pathname) : [];
      return { names, keys, controlled: !!navigator.serviceWorker.controller };
    });
    check(cached.controlled && cached.names.length === 1 && /^sweetswap-[0-9a-f]{16}$/.test(cached.names[0]) &&
          ['/index.html', '/sweetswap.js', '/sweetswap.wasm', '/sweetswap.data'].every((k) => cached.keys.includes(k)),
          `the service worker keeps the game under the build's stamp (${JSON.stringify(cached)})`);

    await page.context().setOffline(true);
    const fromWorker = [];
    page.on('response', (r) => { if (r.fromServiceWorker()) fromWorker.push(new URL(r.url()).pathname); });
    await page.reload();
    await page.waitForFunction(() => window.sweetswap && window.sweetswap.ready, null, { timeout: 60000 });
    const map = await waitFor(page, 'the map offline', (d) => d.scene === 'levelmap' && d.input &&
                              (d.buttons || []).some((b) => b.name === 'level 1'));
    // The wheel over the canvas scrolls the map up (towards the later levels), not the page.
    const wheelAt = await page.evaluate(() => window.sweetswap.toPage(384, 600));
    await page.mouse.move(wheelAt.x, wheelAt.y);
    await page.mouse.wheel(0, -200);
    const scrolled = await waitFor(page, 'the wheel to scroll the map',
                                   (d) => d.map && d.map.scrollPercent < map.map.scrollPercent, 5000).catch(() => null);
    check(!!scrolled && await page.evaluate(() => window.scrollY === 0),
          `the wheel scrolls the map (${map.map.scrollPercent} -> ${scrolled && scrolled.map.scrollPercent})`);
    await page.mouse.wheel(0, 200);
    await waitFor(page, 'the map back at level 1', (d) => d.map && d.map.scrollPercent === map.map.scrollPercent, 5000);
    const b = map.buttons.find((x) => x.name === 'level 1');
    await tapAt(page, await page.evaluate(([x, y]) => window.sweetswap.toPage(x, y), [b.x, b.y]));
    const offline = await waitFor(page, 'level 1 offline', (d) => d.scene === 'game' && d.level === 1, 10000)
      .catch(() => null);
    check(!!offline && ['/sweetswap.wasm', '/sweetswap.data'].every((k) => fromWorker.includes(k)),
          `offline, the reloaded game comes from the cache and its map takes input (${fromWorker.join(', ')})`);
    await page.context().setOffline(false);

    nextBuild = 'next';
    const after = await page.evaluate(async () => {
      const reg = await navigator.serviceWorker.getRegistration();
      await reg.update();
      for (let i = 0; i < 200; i++) {
        const names = await caches.keys();
        if (names.length === 1 && names[0].endsWith('next')) return names;
        await new Promise((ok) => setTimeout(ok, 50));
      }
      return caches.keys();
    });
    nextBuild = '';
    check(after.length === 1 && after[0] === `${cached.names[0]}next`,
          `a new build's worker drops the old cache (${after.join(', ')})`);
    await page.context().close();
  }

  // A lost WebGL context (forced through WEBGL_lose_context) is rebuilt without a reload: the
  // same picture comes back, drawn from textures uploaded again, even on the map at rest (which
  // draws no frame while nothing on it changes).
  {
    const page = await newPage({ viewport: { width: 432, height: 640 }, deviceScaleFactor: 1 });
    await page.goto(`${base}/?seed=${SEED}`);
    await page.waitForFunction(() => window.sweetswap && window.sweetswap.ready, null, { timeout: 60000 });
    await waitFor(page, 'the map at rest', (d) => d.scene === 'levelmap' && d.input &&
                  (d.buttons || []).some((b) => b.name === 'level 1'));
    await page.evaluate(() => { window.noReload = true; });
    await page.waitForTimeout(1000);
    const before = path.join(outDir, 'before-loss.png');
    await page.screenshot({ path: before });
    const lost = await page.evaluate(async () => {
      const gl = document.getElementById('canvas').getContext('webgl');
      window.loseContext = gl.getExtension('WEBGL_lose_context');
      window.loseContext.loseContext();
      await new Promise((ok) => setTimeout(ok, 300));
      return gl.isContextLost();
    });
    await page.evaluate(() => window.loseContext.restoreContext());
    await page.waitForTimeout(500);
    const back = path.join(outDir, 'after-loss.png');
    await page.screenshot({ path: back });
    const diff = await comparePictures(page, before, back, 40);
    const state = await page.evaluate(() => ({ noReload: window.noReload === true,
                                                lostNow: document.getElementById('canvas').getContext('webgl').isContextLost(),
                                                status: document.getElementById('status').style.display }));
    const d = await dump(page);
    check(lost && !state.lostNow && state.noReload && state.status === 'none' && d.drawCalls > 0 &&
          diff.offShare !== undefined && diff.offShare < 0.01,
          `a lost WebGL context is rebuilt without a reload (${JSON.stringify({ lost, ...state, drawCalls: d.drawCalls, diff })})`);
    await page.context().close();
  }

  // A save the browser refuses (its storage full) is told to the player once on screen; the
  // game plays on.
  {
    const context = await browser.newContext({ viewport: { width: 432, height: 640 } });
    await context.addInitScript(() => {
      if (sessionStorage.getItem('refuseSaves') !== '1') return;
      IDBObjectStore.prototype.put = function() {
        throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      };
    });
    const page = await context.newPage();
    page.on('console', (m) => consoleLines.push(`[${m.type()}] ${m.text()}`));
    await page.goto(`${base}/index.html?level=1`);
    await page.waitForFunction(() => window.sweetswap && window.sweetswap.ready, null, { timeout: 60000 });
    check(await page.evaluate(() => getComputedStyle(document.getElementById('notice')).display) === 'none',
          'no word about saves while the browser keeps them');
    // A damaged save makes the game write (it moves the damage aside), which the browser refuses.
    await putSave(page, '{"unlockValue": 5, "StarVal');
    await page.evaluate(() => sessionStorage.setItem('refuseSaves', '1'));
    await page.reload();
    await page.waitForFunction(() => window.sweetswap && window.sweetswap.ready, null, { timeout: 60000 });
    const told = await page.waitForFunction(() => {
      const n = document.getElementById('notice');
      return getComputedStyle(n).display !== 'none' && n.textContent;
    }, null, { timeout: 10000 }).then((h) => h.jsonValue()).catch(() => '');
    check(/would not keep your progress/.test(told), `a refused save is told on screen ("${told}")`);
    // Closed, it stays closed when the next save is refused too.
    await page.click('#notice');
    const again = await page.evaluate(async () => {
      const refusals = () => Module.sweetswapSaves.refusals || 0;
      Module.sweetswapSaves.retryAt = 0;
      FS.writeFile('/save/settings.json', '{"unlockValue": 2}');
      for (let i = 0; i < 100 && Module.sweetswapSaves.retryAt === 0; i++)
        await new Promise((ok) => setTimeout(ok, 50));
      return { retried: Module.sweetswapSaves.retryAt > 0,
               shown: getComputedStyle(document.getElementById('notice')).display !== 'none',
               playing: JSON.parse(window.sweetswap.dump()).scene };
    });
    check(again.retried && !again.shown && again.playing === 'game',
          `told once: a second refusal says nothing more, the game plays on (${JSON.stringify(again)})`);
    await context.close();
  }
} catch (e) {
  check(false, `the browser test ran to its end (${e.stack || e})`);
} finally {
  await browser.close();
  server.close();
}

if (failures) {
  console.log(`\nconsole of the pages:\n${consoleLines.join('\n')}`);
  console.log(`\n${failures} check(s) failed; pictures in ${outDir}`);
  process.exit(1);
}
console.log(`all browser checks passed; pictures in ${outDir}`);
