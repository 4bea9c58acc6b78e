// The level editor (build-web/editor.html) as a designer uses it, in Debian's Chromium through
// Playwright: a level drawn by clicking cells (holes, ice, a stone) with a goal; the problems
// list names the unfillable cells and the impossible goal, on the grid too; mended, the draft
// plays in the game (its dump shows the drawn kinds and codes) and the back key returns to the
// editor with the draft as it was; Estimate with 50 runs and a seed gives exactly the row of
// `sweetswap-bot --overlay DIR --levels N --runs 50 --seed S` on the exported file, which the
// desktop game also plays with --overlay; the draft is still there after a reload.
//
//   node tests/web/editor_test.mjs [--keep DIR] [--bench [--against DIR]]
//     (after scripts/web.sh --no-serve and the desktop build in build/)
//   --bench: also 100 greedy runs of level 96 estimated in the page against the native bot's
//   wall time with as many jobs as the page has workers (prints both; no pass or fail).
//   --against DIR: another build's editor (a folder with its editor.*, editor_worker.js and
//   sweetswap-editor.*, the rest taken from build-web/) timed in the same rounds, in turn.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium, fileIn, listen, sendFile } from './web_util.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const site = path.join(root, 'build-web');
const desktop = path.join(root, 'build', 'sweetswap');
const bot = path.join(root, 'build', 'sweetswap-bot');
const keepAt = process.argv.indexOf('--keep');
const outDir = keepAt > 0 ? path.resolve(process.argv[keepAt + 1])
                          : fs.mkdtempSync(path.join(os.tmpdir(), 'sweetswap-editor-'));
fs.mkdirSync(outDir, { recursive: true });
const bench = process.argv.includes('--bench');
const againstAt = process.argv.indexOf('--against');
const against = againstAt > 0 ? path.resolve(process.argv[againstAt + 1]) : null;
const LEVEL = 20;
const SEED = 5;

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures++;
}

function serve() {
  return listen((name, req, res) => {
    // Another build's editor under /against/, for the benchmark's rounds in turn.
    const other = against && name.startsWith('/against/')
                      ? fileIn(against, name.slice('/against'.length)) : null;
    sendFile(res, other || fileIn(site, name === '/' ? 'editor.html' : name));
  });
}


async function until(page, what, fn, timeoutMs = 30000) {
  const start = Date.now();
  for (;;) {
    const v = await page.evaluate(fn).catch(() => null);
    if (v) return v;
    if (Date.now() - start > timeoutMs) throw new Error(`timed out waiting for ${what}`);
    await page.waitForTimeout(50);
  }
}

const cell = (r, c) => `#grid .cell[data-row="${r}"][data-col="${c}"]`;
async function draw(page, tool, cells) {
  await page.click(`[data-tool="${tool}"]`);
  for (const [r, c] of cells) await page.click(cell(r, c));
}

const server = await serve();
const base = `http://127.0.0.1:${server.address().port}`;
const browser = await launchChromium();
const context = await browser.newContext({ viewport: { width: 1400, height: 1000 }, acceptDownloads: true });
const page = await context.newPage();
const consoleLines = [];
page.on('console', (m) => consoleLines.push(`[${m.type()}] ${m.text()}`));
page.on('pageerror', (e) => { consoleLines.push(`[pageerror] ${e.message}`); check(false, `no page error (${e.message})`); });
page.on('dialog', (d) => { consoleLines.push(`[dialog] ${d.message()}`); d.dismiss(); });

try {
  await page.goto(`${base}/editor.html`);
  await until(page, 'the editor', () => window.sweetswapEditor && true);
  await page.evaluate(() => window.sweetswapEditor.ready);

  // --- drawing --------------------------------------------------------------------------------
  await page.fill('#levelNumber', String(LEVEL));
  await page.press('#levelNumber', 'Enter');
  await page.click('#new');
  // A hole at the top of column 3 with holes beside it below: no candy reaches that column.
  await draw(page, 'hole', [[7, 3], [6, 2], [6, 3], [6, 4]]);
  await draw(page, 'ice', [[2, 1], [2, 6]]);
  await page.fill('#stoneStrength', '2');
  await draw(page, 'stone', [[4, 5]]);
  await page.click('#addGoal');
  await page.selectOption('#goals .goal .goalKind', '15');
  await page.fill('#goals .goal .goalCount', '5');
  await page.press('#goals .goal .goalCount', 'Enter');
  await page.screenshot({ path: path.join(outDir, 'editor-problems.png') });

  let level = JSON.parse(await page.evaluate(() => window.sweetswapEditor.level()));
  check(level.a[7][3] === 0 && level.a[6][2] === 0 && level.a[2][1] === -1 && level.b[4][5] === 2,
        'clicks on the grid (top row first) land in the file\'s rows (bottom row first)');
  check(level.target_2[14] === 5, 'the goal is in the file (ice covers, 5)');

  let problems = await page.evaluate(() => window.sweetswapEditor.problems());
  const fill = problems.filter((p) => p.kind === 'fill');
  check(fill.length === 6 && fill.every((p) => p.column === 3 && p.row <= 5),
        `the problems name the six cells of column 3 no candy reaches (${fill.map((p) => p.row + ',' + p.column).join(' ')})`);
  const goal = problems.find((p) => p.kind === 'goal');
  check(goal && goal.goal === 15 && /5 ice covers but the board has 2/.test(goal.message),
        `the problems name the impossible goal (${goal && goal.message})`);
  check(await page.isVisible(`${cell(0, 3)}.problem`) && !(await page.isVisible(`${cell(0, 2)}.problem`)),
        'the unfillable cells are marked on the grid, the others not');
  check(await page.isVisible('#goals .goal.problem'), 'the impossible goal is marked');

  // Undo takes the goal count back, redo puts it again.
  await page.keyboard.press('Escape');
  await page.click('#boardArea .hint');
  await page.keyboard.press('Control+z');
  check(JSON.parse(await page.evaluate(() => window.sweetswapEditor.level())).target_2[14] === 10,
        'Ctrl+Z undoes the last change');
  await page.keyboard.press('Control+y');
  check(JSON.parse(await page.evaluate(() => window.sweetswapEditor.level())).target_2[14] === 5,
        'Ctrl+Y redoes it');

  // --- mending --------------------------------------------------------------------------------
  await page.keyboard.press('p');  // the plain tool by its key
  await page.click(cell(7, 3));
  await page.click(cell(6, 3));
  await page.fill('#goals .goal .goalCount', '2');
  await page.press('#goals .goal .goalCount', 'Enter');
  problems = await page.evaluate(() => window.sweetswapEditor.problems());
  check(problems.length === 0, `no problem is left once mended (${JSON.stringify(problems)})`);
  await page.screenshot({ path: path.join(outDir, 'editor-mended.png') });
  const draftText = await page.evaluate(() => window.sweetswapEditor.level());
  level = JSON.parse(draftText);

  // --- play and back --------------------------------------------------------------------------
  await page.click('#play');
  const d = await until(page, 'the draft on the game screen', () => {
    if (!window.sweetswap || !window.sweetswap.ready) return null;
    const s = JSON.parse(window.sweetswap.dump());
    // Past the goal introduction (input is off while it plays).
    return s.scene === 'game' && s.time > 3 && s.input && !s.busy ? s : null;
  }, 60000);
  await page.screenshot({ path: path.join(outDir, 'editor-play.png') });
  let kindsOk = true, codesOk = true;
  for (let r = 0; r < 8; ++r) {
    for (let c = 0; c < 8; ++c) {
      const code = level.a[r][c];
      const kind = d.kinds[r][c];
      if (d.codes[r][c] !== code) codesOk = false;
      const want = code === 0 ? kind === 0 : level.b[r][c] ? kind === -2 : kind >= 1 && kind <= 5;
      if (!want) kindsOk = false;
    }
  }
  check(d.level === LEVEL && d.moves === level.move, `the game opened the draft as level ${LEVEL} with its moves`);
  check(codesOk, 'the game\'s tile codes are the drawn ones (holes, ice, plain)');
  check(kindsOk, 'the game\'s kinds match the drawing (holes 0, the stone -2, candies 1-5)');
  check(d.goals.length === 1 && d.goals[0].kind === 15 && d.goals[0].remaining === 2, 'the goal counter shows the drawn goal');

  await page.keyboard.press('Escape');
  await until(page, 'the editor again', () => !document.getElementById('game').classList.contains('shown'), 15000);
  check(await page.evaluate(() => window.sweetswapEditor.level()) === draftText,
        'the back key returns to the editor with the draft as it was');
  // A second Play opens at once, without reloading the game.
  await page.evaluate(() => window.sweetswapEditor.play());
  await until(page, 'the game again', () => JSON.parse(window.sweetswap.dump()).scene === 'game', 20000);
  check(true, 'a second Play opens the draft again in the running game');
  await page.click('#backToEditor');
  await until(page, 'the editor after the button', () => !document.getElementById('game').classList.contains('shown'), 15000);

  // --- export, estimate and the native bot ----------------------------------------------------
  const overlay = path.join(outDir, 'overlay');
  fs.mkdirSync(path.join(overlay, 'Level'), { recursive: true });
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#export')]);
  check(download.suggestedFilename() === `${LEVEL}.json`, `the export is named ${LEVEL}.json`);
  const exported = path.join(overlay, 'Level', `${LEVEL}.json`);
  await download.saveAs(exported);
  check(fs.readFileSync(exported, 'utf8') === draftText, 'the exported file is the draft');

  const t0 = Date.now();
  const est = await page.evaluate((seed) => window.sweetswapEditor.estimate({ runs: 50, seed, policy: 'greedy' }), SEED);
  const browserSeconds = (Date.now() - t0) / 1000;
  await page.screenshot({ path: path.join(outDir, 'editor-estimate.png') });
  const reportFile = path.join(outDir, 'native-report.json');
  const nat = spawnSync(bot, ['--overlay', overlay, '--levels', String(LEVEL), '--runs', '50', '--seed',
                              String(SEED), '--jobs', '4', '--report', reportFile], { encoding: 'utf8' });
  const natRow = nat.stdout.split('\n')[1];
  check(nat.status === 0 && est.row === natRow,
        `Estimate gives the bot's row exactly:\n       page:   ${est.row}\n       native: ${natRow}`);
  const natReport = JSON.parse(fs.readFileSync(reportFile, 'utf8')).levels[0];
  check(JSON.stringify(est.report) === JSON.stringify(natReport), 'and the same JSON report row');
  check(est.workers === Math.min(8, await page.evaluate(() => navigator.hardwareConcurrency)),
        `one worker per core the browser reports, at most 8 (${est.workers}); 50 runs in ${browserSeconds.toFixed(1)} s`);
  check(await page.isVisible('#winRate'), 'the page shows the estimate');
  // Another policy, another seed: still the native bot's row.
  const est2 = await page.evaluate(() => window.sweetswapEditor.estimate({ runs: 30, seed: 11, policy: 'specials' }));
  const nat2 = spawnSync(bot, ['--overlay', overlay, '--levels', String(LEVEL), '--runs', '30', '--seed', '11',
                               '--policy', 'specials', '--jobs', '4'], { encoding: 'utf8' });
  check(nat2.status === 0 && est2.row === nat2.stdout.split('\n')[1],
        `and with the specials policy (${est2.row.trim()})`);

  // Cancel: a long estimate stops and says so.
  const cancelled = page.evaluate(() => window.sweetswapEditor.estimate({ runs: 2000, seed: 1 }).then(() => 'finished', (e) => e.message));
  await until(page, 'the progress bar', () => !document.getElementById('progress').hidden, 10000);
  await page.click('#cancel');
  check(await cancelled === 'cancelled' && await page.isHidden('#progress'), 'Cancel stops an estimate');
  // The workers Cancel replaced (started at once, while the designer looks) give the same row.
  const est3 = await page.evaluate(() => window.sweetswapEditor.estimate({ runs: 30, seed: 11, policy: 'specials' }));
  check(est3.row === est2.row, 'an estimate after Cancel gives the same row again');

  // --- the exported file on the desktop -------------------------------------------------------
  const run = spawnSync(desktop, ['--headless', '--overlay', overlay, '--level', String(LEVEL), '--seed', '3',
                                  '--script', '-'], { input: 'settle\ndump\n', encoding: 'utf8' });
  const dd = run.status === 0 ? JSON.parse(run.stdout.trim().split('\n').pop()) : null;
  check(dd && dd.scene === 'game' && JSON.stringify(dd.codes.slice(0, 8)) === JSON.stringify(d.codes.slice(0, 8)),
        `the exported file plays on the desktop with --overlay (status ${run.status})`);

  // --- the draft survives a reload (IndexedDB) ------------------------------------------------
  await page.reload();
  await until(page, 'the editor after a reload', () => window.sweetswapEditor && true);
  await page.evaluate(() => window.sweetswapEditor.ready);
  check(await page.evaluate(() => window.sweetswapEditor.level()) === draftText &&
        await page.inputValue('#levelNumber') === String(LEVEL), 'the draft is kept across visits');

  // --- a shipped level, and a file the game refuses -------------------------------------------
  await page.selectOption('#shipped', '96');
  await page.click('#open');
  const opened = JSON.parse(await page.evaluate(() => window.sweetswapEditor.level()));
  check(opened.move === JSON.parse(fs.readFileSync(path.join(root, 'data/Level/96.json'), 'utf8')).move &&
        await page.inputValue('#levelNumber') === '96', 'a shipped level opens (level 96)');
  await page.screenshot({ path: path.join(outDir, 'editor-level96.png') });
  const refused = await page.evaluate(() => {
    const l = JSON.parse(window.sweetswapEditor.level());
    l.a[0][0] = 40;
    window.sweetswapEditor.load(JSON.stringify(l));
    return window.sweetswapEditor.problems();
  });
  check(refused.some((p) => p.kind === 'schema' && p.row === 0 && p.column === 0),
        'a code with no picture is a problem at its cell');
  check(await page.evaluate(() => window.sweetswapEditor.play().then(() => 'played', (e) => e.message)) !== 'played',
        'Play refuses a draft the game would refuse');

  // Levels 1-4 take start colours, not blockers.
  await page.fill('#levelNumber', '3');
  await page.press('#levelNumber', 'Enter');
  await draw(page, 'colour-2', [[0, 0]]);
  check(await page.isDisabled('[data-tool="ice"]') && await page.isEnabled('[data-tool="colour-2"]') &&
        JSON.parse(await page.evaluate(() => window.sweetswapEditor.level())).a[0][0] === 2,
        'on level 3 the colours draw and the blockers are off');

  if (bench) {
    // The pages under test: this build's, and with --against the other build's, each on level 96.
    const pages = [{ name: 'page', page }];
    if (against) pages.push({ name: 'against', page: await context.newPage() });
    const w = await page.evaluate(() => window.sweetswapEditor.workers());
    for (const p of pages) {
      if (p.page !== page) {
        await p.page.goto(`${base}/against/editor.html`);
        await until(p.page, 'the other editor', () => window.sweetswapEditor && true);
        await p.page.evaluate(() => window.sweetswapEditor.ready);
      }
      await p.page.fill('#levelNumber', '96');
      await p.page.press('#levelNumber', 'Enter');
      await p.page.click('#open');
      // The first estimate right after the level opens: it may find the workers still starting
      // (each loads the module and the pack) and the browser still compiling the hot code. The
      // timed ones below run on the warm pool, as a designer's later estimates do.
      const c0 = Date.now();
      await p.page.evaluate(() => window.sweetswapEditor.estimate({ runs: 100, seed: 2 }));
      p.coldSeconds = (Date.now() - c0) / 1000;
      p.times = [];
    }
    // Five rounds, the pages (in turn, the order swapped every round) and the native bot side by
    // side in each (the machine is shared: the medians and their ratios are what counts).
    const nativeTimes = [];
    let same = true;
    for (let round = 0; round < 5; ++round) {
      const rows = [];
      for (const p of round % 2 ? [...pages].reverse() : pages) {
        const b0 = Date.now();
        const b = await p.page.evaluate(() => window.sweetswapEditor.estimate({ runs: 100, seed: 1, policy: 'greedy' }));
        p.times.push((Date.now() - b0) / 1000);
        rows.push(b.row);
      }
      const n0 = Date.now();
      const n = spawnSync(bot, ['--levels', '96', '--runs', '100', '--seed', '1', '--jobs', String(w)], { encoding: 'utf8' });
      nativeTimes.push((Date.now() - n0) / 1000);
      same = same && rows.every((row) => row === n.stdout.split('\n')[1]);
    }
    const median = (v) => [...v].sort((x, y) => x - y)[Math.floor(v.length / 2)];
    const secs = (v) => `median ${median(v).toFixed(2)} s [${v.map((t) => t.toFixed(2)).join(' ')}]`;
    const load = fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
    console.log(`bench: level 96, 100 greedy runs, ${w} workers / jobs, 5 rounds: native ${secs(nativeTimes)}; ` +
                pages.map((p) => `${p.name} ${secs(p.times)}, ratio ${(median(p.times) / median(nativeTimes)).toFixed(2)}, ` +
                                 `first estimate ${p.coldSeconds.toFixed(2)} s`).join('; ') +
                `; same rows: ${same}; load ${load}`);
  }
} catch (e) {
  check(false, `the editor test ran to its end (${e.stack || e})`);
}

await browser.close();
server.close();
if (failures) {
  console.log(consoleLines.slice(-40).join('\n'));
  console.log(`${failures} check(s) failed; screenshots in ${outDir}`);
  process.exit(1);
}
console.log(`all editor checks passed; screenshots in ${outDir}`);
