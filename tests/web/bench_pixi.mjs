// Benchmark: the browser build's main-thread time per frame on the game screen against Pixi.js
// drawing the same number of moving textured quads from the game's own pictures, side by side
// in one headless Chromium (software WebGL), at device-pixel ratios 1 and 3.
//
//   node tests/web/bench_pixi.mjs [--rounds N] [--seconds S] [--compare DIR]
//                                                               (after scripts/web.sh --no-serve)
//
// --compare DIR also times another build of the game (a copy of an earlier build-web, say) in
// the same rounds, so a change is measured side by side with what it replaces.
//
// Each page's requestAnimationFrame callbacks are timed (performance.now() around each one):
// that is the main thread's own work per frame, the game's step and draw calls or Pixi's scene
// update and render; the GPU process's rasterizing is not on it. The game shows level 5 (seed
// 1) with the hint wiggling, so a frame is drawn at every step (at rest the game draws nothing
// at all); Pixi moves every one of its sprites every frame. Rounds alternate game, Pixi, game,
// ... so a machine shared with other work loads both alike; medians of the rounds are printed
// with their ratio.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium, fileIn, listen, sendFile } from './web_util.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const site = path.join(root, 'build-web');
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
const compareAt = process.argv.indexOf('--compare');
const other = compareAt > 0 ? path.resolve(process.argv[compareAt + 1] || '') : null;
if (other && !fs.existsSync(path.join(other, 'sweetswap.wasm'))) {
  console.error(`bench_pixi: no sweetswap.wasm in ${other}`);
  process.exit(2);
}
const SECONDS = arg('--seconds', 3);
if (!fs.existsSync(path.join(site, 'sweetswap.wasm'))) {
  console.error('bench_pixi: no build-web/sweetswap.wasm (run scripts/web.sh --no-serve first)');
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

// Times every requestAnimationFrame callback of the page (installed before its scripts run).
const timing = () => {
  window.frameTimes = [];
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (cb) => raf((t) => {
    const start = performance.now();
    cb(t);
    window.frameTimes.push(performance.now() - start);
  });
};

function serve(quads) {
  return listen((name, req, res) => {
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
  await page.evaluate(() => { window.frameTimes = []; });
  await page.waitForTimeout(seconds * 1000);
  const times = await page.evaluate(() => window.frameTimes);
  await context.close();
  return { ms: times.reduce((a, b) => a + b, 0) / Math.max(1, times.length), frames: times.length, extra };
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
                `${g.extra} quads), Pixi.js ${p.ms.toFixed(3)} ms (${p.frames} frames, ${p.extra} sprites), ` +
                `game at rest ${q.ms.toFixed(3)} ms (${q.frames} frames)`);
  }
  console.log(`pixel ratio ${dpr}: game ${median(game).toFixed(3)} ms, Pixi.js ${median(pixi).toFixed(3)} ms, ` +
              `ratio ${(median(game) / median(pixi)).toFixed(2)}; game at rest ${median(rest).toFixed(3)} ms` +
              (other ? `; the other build ${median(earlier).toFixed(3)} ms, ratio ` +
                       `${(median(game) / median(earlier)).toFixed(2)}` : ''));
}
await browser.close();
server.close();
