// Benchmark: the browser build's main-thread time per frame on the game screen against Pixi.js
// drawing the same number of moving textured quads from the game's own pictures, side by side
// in one headless Chromium (software WebGL), at device-pixel ratios 1 and 3.
//
//   node tests/web/bench_pixi.mjs [--rounds N] [--seconds S] [--compare DIR] [--profile]
//                                 [--site DIR]                  (after scripts/web.sh --no-serve)
//
// --compare DIR also times another build of the game (a copy of an earlier build-web, say) in
// the same rounds, so a change is measured side by side with what it replaces. --profile records
// Chromium's CPU profile of each page instead (one round per pixel ratio) and prints where the
// main thread's time goes; a build linked with --profiling-funcs names the game's own functions
// (--site DIR times a build in DIR instead of build-web; it needs build-web's pack beside it).
//
// What is timed: every requestAnimationFrame callback of the page (performance.now() around each
// one), and a frame's time is the sum of the callbacks that got the same frame time. That is the
// main thread's own work per frame: the game's step and draw calls, or Pixi's scene update and
// render (Pixi runs two callbacks a frame, its application's ticker and its event system's; the
// game one). Both pages ask for their next frame from inside the callback, so that cost is on
// both. The GPU process's rasterizing is not on the main thread. Pages are served
// cross-origin isolated, so performance.now() counts in 5 µs steps rather than 100 µs.
// The game shows level 5 (seed 1) with the hint wiggling, so a frame is drawn at every step (at
// rest the game draws nothing at all); Pixi moves every one of its sprites every frame, as many
// as the game's frame draws quads, each a 64 x 64 piece of one of six of the game's pictures.
// Rounds alternate game, Pixi, game, ... so a machine shared with other work loads both alike;
// medians of the rounds are printed with their ratio, and the median (and range) of each round's
// own ratio.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium, fileIn, listen, sendFile } from './web_util.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const pixiDist = path.join(here, 'node_modules', 'pixi.js', 'dist');
const arg = (name, dflt) => {
  const i = process.argv.indexOf(name);
  if (i < 0) return dflt;
  const v = Number(process.argv[i + 1]);
  if (!Number.isFinite(v) || v <= 0) {
    console.error(`bench_pixi: ${name} wants a positive number`);
    process.exit(2);
  }
  return v;
};
const ROUNDS = arg('--rounds', 3);
const dirArg = (name) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? path.resolve(process.argv[i + 1] || '') : null;
};
// The game build timed (--site DIR: another one than build-web, a profiling build say).
const site = dirArg('--site') || path.join(root, 'build-web');
const compareAt = process.argv.indexOf('--compare');
const other = compareAt > 0 ? path.resolve(process.argv[compareAt + 1] || '') : null;
if (other && !fs.existsSync(path.join(other, 'sweetswap.wasm'))) {
  console.error(`bench_pixi: no sweetswap.wasm in ${other}`);
  process.exit(2);
}
const SECONDS = arg('--seconds', 3);
const PROFILE = process.argv.includes('--profile');
if (!fs.existsSync(path.join(site, 'sweetswap.wasm'))) {
  console.error(`bench_pixi: no sweetswap.wasm in ${site} (run scripts/web.sh --no-serve first)`);
  process.exit(2);
}
if (!fs.existsSync(path.join(pixiDist, 'pixi.min.js'))) {
  console.error('bench_pixi: no Pixi.js in tests/web/node_modules (run scripts/install-deps.sh)');
  process.exit(2);
}

// Six of the pictures the game screen draws: the candy sheet, the board's tiles and rim, the
// background, the HUD and the goal panel.
const PICTURES = ['pack/res/assests/gameplayimages.png', 'pack/res/assests/panels.png',
                  'pack/res/assests/match.png', 'pack/res/assests/score_0.png',
                  'pack/res/targetpanel.png', 'pack/res/Sprites/12.jpg'];

const pixiPage = (count) => `<!doctype html><html><head><meta charset="utf-8">
<style>html,body{margin:0;height:100%;overflow:hidden;background:#000}</style></head><body>
<script src="/pixi/pixi.min.js"></script><script>
(async () => {
  const app = new PIXI.Application();
  await app.init({ resizeTo: window, preference: 'webgl', antialias: false,
                   resolution: window.devicePixelRatio, autoDensity: true, background: '#000' });
  document.body.appendChild(app.canvas);
  const textures = await Promise.all(${JSON.stringify(PICTURES.map((p) => '/' + p))}.map((u) => PIXI.Assets.load(u)));
  const sprites = [];
  for (let i = 0; i < ${count}; i++) {
    const t = textures[i % textures.length];
    // A 64 x 64 piece of the picture, like a candy or a tile of a sheet.
    const w = Math.min(64, t.width), h = Math.min(64, t.height);
    const piece = new PIXI.Texture({ source: t.source,
      frame: new PIXI.Rectangle((i * 37) % (t.width - w + 1), (i * 53) % (t.height - h + 1), w, h) });
    const s = new PIXI.Sprite(piece);
    s.anchor.set(0.5);
    s.x = (i * 47) % window.innerWidth; s.y = (i * 89) % window.innerHeight;
    s.phase = i;
    app.stage.addChild(s);
    sprites.push(s);
  }
  let tick = 0;
  app.ticker.add(() => {
    tick++;
    for (const s of sprites) {
      s.rotation = Math.sin((tick + s.phase) * 0.05) * 0.2;
      s.y += Math.sin((tick + s.phase) * 0.1) * 0.5;
    }
  });
  window.benchReady = true;
})();
</script></body></html>`;

// Times every requestAnimationFrame callback of the page (installed before its scripts run),
// with the frame time it was called for.
const timing = () => {
  window.frameTimes = [];
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (cb) => raf((t) => {
    const start = performance.now();
    cb(t);
    window.frameTimes.push([t, performance.now() - start]);
  });
};

function serve(quads) {
  return listen((name, req, res) => {
    // Cross-origin isolated: the pages' clocks are fine-grained (every file is from this origin).
    res.setHeader('Cross-Origin-Opener-Policy', 'same-origin');
    res.setHeader('Cross-Origin-Embedder-Policy', 'require-corp');
    if (name === '/pixi-bench.html') {
      res.writeHead(200, { 'Content-Type': 'text/html' });
      res.end(pixiPage(quads.count));
      return;
    }
    const [base, rel] = name.startsWith('/pixi/') ? [pixiDist, name.slice(6)]
                      : other && name.startsWith('/other/') ? [other, name.slice(7)]
                      : [site, name === '/' ? 'index.html' : name.slice(1)];
    sendFile(res, fileIn(base, rel));
  });
}


const median = (v) => {
  const s = [...v].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const quads = { count: 272 };
const server = await serve(quads);
const base = `http://127.0.0.1:${server.address().port}`;
const browser = await launchChromium(['--disable-background-networking', '--disable-component-update']);

async function measure(url, dpr, ready, seconds = SECONDS) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 },
                                             deviceScaleFactor: dpr, hasTouch: true });
  const page = await context.newPage();
  await page.addInitScript(timing);
  await page.goto(url);
  const extra = await ready(page);
  if (!(await page.evaluate(() => window.crossOriginIsolated)))
    console.error('bench_pixi: the page is not cross-origin isolated; its clock counts in 100 µs steps');
  let profile = null;
  const cdp = PROFILE ? await context.newCDPSession(page) : null;
  if (cdp) {
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 50 });
    await cdp.send('Profiler.start');
  }
  await page.evaluate(() => { window.frameTimes = []; });
  await page.waitForTimeout(seconds * 1000);
  const times = await page.evaluate(() => window.frameTimes);
  if (cdp) profile = (await cdp.send('Profiler.stop')).profile;
  await context.close();
  // Callbacks of one frame share its time stamp.
  const frames = new Map();
  for (const [t, ms] of times) frames.set(t, (frames.get(t) || 0) + ms);
  let total = 0;
  for (const ms of frames.values()) total += ms;
  return { ms: total / Math.max(1, frames.size), frames: frames.size, callbacks: times.length,
           extra, profile };
}

// Where a profile's samples fall: the functions with the most time of their own, and the time
// inside a few of the frame's parts, per frame.
function printProfile(name, m) {
  const p = m.profile;
  const byId = new Map(p.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of p.nodes) for (const c of n.children || []) parent.set(c, n.id);
  const label = (n) => n.callFrame.functionName || `(anonymous ${n.callFrame.url.split('/').pop()})`;
  const self = new Map(), inside = new Map();
  let busy = 0;
  for (let i = 0; i < p.samples.length; i++) {
    const n = byId.get(p.samples[i]);
    const us = p.timeDeltas[i] || 0;
    const k = label(n);
    if (k === '(idle)' || k === '(program)' || k === '(garbage collector)') continue;
    busy += us;
    self.set(k, (self.get(k) || 0) + us);
    const seen = new Set();
    for (let id = p.samples[i]; id !== undefined; id = parent.get(id)) {
      const f = label(byId.get(id));
      if (!seen.has(f)) inside.set(f, (inside.get(f) || 0) + us);
      seen.add(f);
    }
  }
  const per = (us) => `${(us / m.frames).toFixed(1).padStart(6)} µs/frame`;
  console.log(`${name}: ${m.frames} frames, script and calls ${per(busy)} (sampled)`);
  for (const [k, us] of [...self].sort((a, b) => b[1] - a[1]).slice(0, 25))
    console.log(`  ${per(us)} own   ${k.slice(0, 110)}`);
  for (const [k, us] of [...inside].sort((a, b) => b[1] - a[1]).slice(0, 25))
    console.log(`  ${per(us)} in    ${k.slice(0, 110)}`);
}

// The game screen with the hint wiggling (a frame drawn at every step), or at rest (`rest`: the
// board settled, before the hint: nothing is drawn).
const gameReady = (rest) => async (page) => {
  const start = Date.now();
  for (;;) {
    // The dump answers once the module has started; before that it throws.
    const d = await page.evaluate(() => {
      try { return JSON.parse(window.sweetswap.dump()); } catch (e) { return null; }
    });
    if (d) {
      if (rest && d.scene === 'game' && d.input && !d.busy && !d.hint) return d.quads;
      if (!rest && d.scene === 'game' && d.hint) {
        quads.count = d.quads;
        return d.quads;
      }
    }
    if (Date.now() - start > 60000) throw new Error('the game screen never got ready');
    await page.waitForTimeout(rest ? 20 : 100);
  }
};
const pixiReady = async (page) => {
  await page.waitForFunction(() => window.benchReady === true, null, { timeout: 60000 });
  await page.waitForTimeout(1000);
  return quads.count;
};

const size = (f) => fs.statSync(path.join(site, f)).size;
console.log(`sweetswap.wasm ${size('sweetswap.wasm')} B, sweetswap.js ${size('sweetswap.js')} B`);
if (PROFILE) {
  for (const dpr of [1, 3]) {
    printProfile(`game, pixel ratio ${dpr}`,
                 await measure(`${base}/index.html?level=5&seed=1`, dpr, gameReady(false)));
    printProfile(`Pixi.js, pixel ratio ${dpr}`, await measure(`${base}/pixi-bench.html`, dpr, pixiReady));
  }
  await browser.close();
  server.close();
  process.exit(0);
}
console.log(`main-thread time per frame, ${ROUNDS} rounds of ${SECONDS} s, 390 x 844`);
for (const dpr of [1, 3]) {
  const game = [], pixi = [], rest = [], earlier = [];
  for (let r = 0; r < ROUNDS; r++) {
    const g = await measure(`${base}/index.html?level=5&seed=1`, dpr, gameReady(false));
    const p = await measure(`${base}/pixi-bench.html`, dpr, pixiReady);
    // At rest: measured in the second or so between the board settling and the hint.
    const q = await measure(`${base}/index.html?level=5&seed=1`, dpr, gameReady(true), 1);
    if (other) {
      const o = await measure(`${base}/other/index.html?level=5&seed=1`, dpr, gameReady(false));
      earlier.push(o.ms);
      console.log(`  pixel ratio ${dpr}, round ${r + 1}: the other build ${o.ms.toFixed(3)} ms (${o.frames} frames)`);
    }
    game.push(g.ms);
    pixi.push(p.ms);
    rest.push(q.ms);
    console.log(`  pixel ratio ${dpr}, round ${r + 1}: game ${g.ms.toFixed(3)} ms (${g.frames} frames, ` +
                `${g.extra} quads), Pixi.js ${p.ms.toFixed(3)} ms (${p.frames} frames, ` +
                `${p.callbacks} callbacks, ${p.extra} sprites), game at rest ${q.ms.toFixed(3)} ms ` +
                `(${q.frames} frames)`);
  }
  // Each round's game and Pixi.js (and other build) ran one after the other, so the machine
  // loaded them alike: the median of the rounds' own ratios is steadier than the ratio of medians.
  const pairs = (a, b) => {
    const r = a.map((x, i) => x / b[i]);
    return `pair by pair ${median(r).toFixed(2)} (${Math.min(...r).toFixed(2)}–${Math.max(...r).toFixed(2)})`;
  };
  console.log(`pixel ratio ${dpr}: game ${median(game).toFixed(3)} ms, Pixi.js ${median(pixi).toFixed(3)} ms, ` +
              `ratio ${(median(game) / median(pixi)).toFixed(2)}, ${pairs(game, pixi)}; ` +
              `game at rest ${median(rest).toFixed(3)} ms` +
              (other ? `; the other build ${median(earlier).toFixed(3)} ms, ratio ` +
                       `${(median(game) / median(earlier)).toFixed(2)}, ${pairs(game, earlier)}` : ''));
}
await browser.close();
server.close();
