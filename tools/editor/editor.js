// The level editor page (editor.html): draws a level file on a grid with the game's own pictures,
// checks it live with the designer tools' level check (compiled into sweetswap-editor.wasm),
// plays it in the game (sweetswap-data.js and sweetswap.js, loaded on the first Play, into the
// same page) and estimates it with the level bot in Web Workers (editor_worker.js).
//
// The level is kept as the file holds it: "a" 16 rows of 8 codes and "b" 8 rows of 8 stone
// values, row 0 (the bottom row) first; the grid shows the top row first. See the README's
// "The level file" for every code.
(function() {
  'use strict';

  var ROWS = 16, COLS = 8, PLAY_ROWS = 8, GOAL_KINDS = 22, SLOTS = 3, MAX_WORKERS = 8;
  var GOAL_NAMES = ['', 'colour 1 candies', 'colour 2 candies', 'colour 3 candies',
    'colour 4 candies', 'colour 5 candies', 'object 6', 'object 7', 'object 8', 'row specials',
    'column specials', 'area bombs', 'colour bombs', 'marked candies', 'stones', 'ice covers',
    'floor layers', 'line + line swaps', 'area + line swaps', 'colour bomb + line swaps',
    'area + area swaps', 'area + colour bomb swaps', 'colour bomb + colour bomb swaps'];

  var $ = function(id) { return document.getElementById(id); };
  var mod = null;            // the page's instance of the editor module
  var frames = {};           // frame name -> {img, x, y, w, h, ...}
  var level = null;          // the draft, as the file holds it
  var levelNumber = 20;
  var tool = 'plain';
  var lastProblems = [];
  var history = [], future = [];
  var readyResolve;
  var ready = new Promise(function(r) { readyResolve = r; });

  // ----- The level --------------------------------------------------------------------------
  function blankLevel() {
    var a = [], b = [];
    for (var r = 0; r < ROWS; ++r) a.push([1, 1, 1, 1, 1, 1, 1, 1]);
    for (var s = 0; s < PLAY_ROWS; ++s) b.push([0, 0, 0, 0, 0, 0, 0, 0]);
    var t = [];
    for (var k = 0; k < GOAL_KINDS; ++k) t.push(0);
    return { target: 1000, gap: 0, move: 20, a: a, target_2: t, b: b };
  }

  // A level object from file text or an object; missing parts are filled as a new level has
  // them (a file the game would refuse still loads, so it can be mended; the problems say why).
  function normalise(input) {
    var src = typeof input === 'string' ? JSON.parse(input) : JSON.parse(JSON.stringify(input));
    if (!src || typeof src !== 'object' || Array.isArray(src)) throw new Error('a level file is a JSON object');
    var out = blankLevel();
    ['target', 'gap', 'move'].forEach(function(k) { if (Number.isInteger(src[k])) out[k] = src[k]; });
    function grid(from, to, rows) {
      if (!Array.isArray(from)) return;
      for (var r = 0; r < rows && r < from.length; ++r)
        if (Array.isArray(from[r]))
          for (var c = 0; c < COLS && c < from[r].length; ++c)
            if (Number.isInteger(from[r][c])) to[r][c] = from[r][c];
    }
    grid(src.a, out.a, ROWS);
    grid(src.b, out.b, PLAY_ROWS);
    if (Array.isArray(src.target_2))
      for (var k = 0; k < GOAL_KINDS && k < src.target_2.length; ++k)
        if (Number.isInteger(src.target_2[k])) out.target_2[k] = src.target_2[k];
    return out;
  }

  // The file as the shipped levels are written (one board row per line, bottom row first).
  function levelText(l) {
    l = l || level;
    var rows = function(arr) {
      return arr.map(function(r) { return '    [' + r.join(', ') + ']'; }).join(',\n');
    };
    return '{\n  "target": ' + l.target + ',\n  "gap": ' + l.gap + ',\n  "move": ' + l.move +
      ',\n  "a": [\n' + rows(l.a) + '\n  ],\n  "target_2": [' + l.target_2.join(', ') +
      '],\n  "b": [\n' + rows(l.b) + '\n  ]\n}\n';
  }

  function early() { return levelNumber >= 1 && levelNumber <= 4; }

  // ----- Undo, redo, the draft kept in IndexedDB ---------------------------------------------
  function snapshot() { return JSON.stringify({ level: level, number: levelNumber }); }
  var committed = null;
  function commit() {
    var now = snapshot();
    if (now === committed) return;
    if (committed !== null) history.push(committed);
    if (history.length > 500) history.shift();
    future = [];
    committed = now;
    changed();
  }
  function restore(s) {
    var o = JSON.parse(s);
    level = o.level;
    levelNumber = o.number;
    committed = s;
    changed();
  }
  function undo() { if (history.length) { future.push(committed); restore(history.pop()); } }
  function redo() { if (future.length) { history.push(committed); restore(future.pop()); } }

  var db = null;
  function openDb() {
    return new Promise(function(resolve) {
      if (!window.indexedDB) return resolve(null);
      var req = indexedDB.open('sweetswap-editor', 1);
      req.onupgradeneeded = function() { req.result.createObjectStore('drafts'); };
      req.onsuccess = function() { resolve(req.result); };
      req.onerror = function() { resolve(null); };
    });
  }
  function loadDraft() {
    return new Promise(function(resolve) {
      if (!db) return resolve(null);
      var req = db.transaction('drafts').objectStore('drafts').get('current');
      req.onsuccess = function() { resolve(req.result || null); };
      req.onerror = function() { resolve(null); };
    });
  }
  var saveTimer = 0;
  function saveDraft() {
    clearTimeout(saveTimer);
    saveTimer = setTimeout(function() {
      if (!db) return;
      db.transaction('drafts', 'readwrite').objectStore('drafts')
        .put({ number: levelNumber, json: levelText(), saved: Date.now() }, 'current');
    }, 200);
  }

  // ----- Tools -------------------------------------------------------------------------------
  // Each tool changes one cell; `where` says which rows it applies to ('play', 'all').
  function param(id, lo, hi) {
    var v = parseInt($(id).value, 10);
    return Math.max(lo, Math.min(hi, isNaN(v) ? lo : v));
  }
  function floorCode() {
    var layers = param('floorLayers', 1, 11);
    if (layers >= 5 && layers <= 7) layers = 4;  // codes 6-8 are object start cells
    return layers + 1;
  }
  var TOOLS = [
    { group: 'Cells' },
    { id: 'hole', name: 'hole (no cell)', key: 'h', where: 'all', icon: [],
      apply: function(r, c) { level.a[r][c] = 0; if (r < PLAY_ROWS) level.b[r][c] = 0; } },
    // On levels 1-4 the playing area holds start colours only: plain is for the reservoir there.
    { id: 'plain', name: 'plain cell, random candy', key: 'p', where: 'all', late: true, icon: ['tile.png'],
      apply: function(r, c) { level.a[r][c] = 1; } },
    { id: 'colour-1', name: 'start colour 1 (levels 1-4)', key: '1', early: true, icon: ['tile.png', 'simple1.png'],
      apply: function(r, c) { level.a[r][c] = 1; } },
    { id: 'colour-2', name: 'start colour 2 (levels 1-4)', key: '2', early: true, icon: ['tile.png', 'simple2.png'],
      apply: function(r, c) { level.a[r][c] = 2; } },
    { id: 'colour-3', name: 'start colour 3 (levels 1-4)', key: '3', early: true, icon: ['tile.png', 'simple3.png'],
      apply: function(r, c) { level.a[r][c] = 3; } },
    { id: 'colour-4', name: 'start colour 4 (levels 1-4)', key: '4', early: true, icon: ['tile.png', 'simple4.png'],
      apply: function(r, c) { level.a[r][c] = 4; } },
    { id: 'colour-5', name: 'start colour 5 (levels 1-4)', key: '5', early: true, icon: ['tile.png', 'simple5.png'],
      apply: function(r, c) { level.a[r][c] = 5; } },
    { group: 'Blockers (level 5 on)' },
    { id: 'ice', name: 'ice cover (one hit)', key: 'i', late: true, icon: ['tile.png', 'ice-1.png'],
      apply: function(r, c) { level.a[r][c] = -1; } },
    { id: 'chain', name: 'chain (one hit, no goal)', key: 'c', late: true, icon: ['tile.png', 'ice-2.png'],
      apply: function(r, c) { level.a[r][c] = -2; } },
    { id: 'cover', name: 'cover of several layers', key: 'v', late: true, icon: ['tile.png', 'ice-4.png'],
      param: { id: 'coverLayers', label: 'layers', min: 2, max: 8, value: 3 },
      apply: function(r, c) { level.a[r][c] = -(param('coverLayers', 2, 8) + 1); } },
    { id: 'floor', name: 'floor layers under the candy', key: 'f', late: true, icon: ['tile.png', 'ice_3.png'],
      param: { id: 'floorLayers', label: 'layers', min: 1, max: 11, value: 2 },
      apply: function(r, c) { level.a[r][c] = floorCode(); } },
    { id: 'stone', name: 'stone', key: 's', late: true, icon: ['tile.png', 'stone_3.png'],
      param: { id: 'stoneStrength', label: 'strength', min: 1, max: 29, value: 3 },
      apply: function(r, c) { if (level.a[r][c] === 0) level.a[r][c] = 1; level.b[r][c] = param('stoneStrength', 1, 29); } },
    { id: 'no-stone', name: 'take the stone or marker away', key: 'x', late: true, icon: ['tile.png'],
      apply: function(r, c) { level.b[r][c] = 0; } },
    { group: 'Objects and markers (level 5 on)' },
    { id: 'object-6', name: 'object 6 starts here', key: '6', late: true, where: 'all', icon: ['tile.png', 'special_6.png'],
      apply: function(r, c) { level.a[r][c] = 6; } },
    { id: 'object-7', name: 'object 7 starts here', key: '7', late: true, where: 'all', icon: ['tile.png', 'special_7.png'],
      apply: function(r, c) { level.a[r][c] = 7; } },
    { id: 'object-8', name: 'object 8 starts here', key: '8', late: true, where: 'all', icon: ['tile.png', 'special_8.png'],
      apply: function(r, c) { level.a[r][c] = 8; } },
    { id: 'marker', name: 'collectable marker on the candy', key: 'm', late: true, icon: ['tile.png', 'collect.png'],
      apply: function(r, c) { if (level.a[r][c] === 0) level.a[r][c] = 1; level.b[r][c] = 30; } }
  ];
  var TOOL_BY_ID = {}, TOOL_BY_KEY = {};
  TOOLS.forEach(function(t) { if (t.id) { TOOL_BY_ID[t.id] = t; TOOL_BY_KEY[t.key] = t; } });

  function toolAllowed(t, row) {
    if (t.early && !early()) return false;
    if (t.late && early() && (t.id !== 'plain' || row < PLAY_ROWS)) return false;
    if (row >= PLAY_ROWS && t.where !== 'all') return false;
    return true;
  }

  // ----- Pictures ----------------------------------------------------------------------------
  var FRAME_NAMES = ['tile.png', 'tile2.png', 'collect.png'];
  (function() {
    var k;
    for (k = 1; k <= 5; ++k) FRAME_NAMES.push('simple' + k + '.png');
    for (k = 1; k <= 9; ++k) FRAME_NAMES.push('ice-' + k + '.png');
    for (k = 2; k <= 12; ++k) FRAME_NAMES.push('ice_' + k + '.png');
    for (k = 1; k <= 29; ++k) FRAME_NAMES.push('stone_' + k + '.png');
    for (k = 6; k <= 8; ++k) FRAME_NAMES.push('special_' + k + '.png');
  })();

  function loadFrames() {
    var info = JSON.parse(mod.ccall('editor_frames', 'string', ['string'], [FRAME_NAMES.join(' ')]));
    var pages = {};
    var waits = [];
    Object.keys(info).forEach(function(name) {
      var f = info[name];
      if (!pages[f.page]) {
        var img = new Image();
        pages[f.page] = img;
        waits.push(new Promise(function(res) { img.onload = res; img.onerror = res; }));
        img.src = 'pack/' + f.page;
      }
      f.img = pages[f.page];
      frames[name] = f;
    });
    return Promise.all(waits);
  }

  // Draws a frame centred in an 84 x 84 cell box (the game's cell), `scale` of its size.
  function drawFrame(ctx, name, scale, dx, dy) {
    var f = frames[name];
    if (!f || !f.img.complete || !f.img.naturalWidth) return;
    scale = scale || 1;
    var w = f.w * scale, h = f.h * scale;
    var cx = 42 + (dx || 0) + f.ox * scale, cy = 42 + (dy || 0) - f.oy * scale;
    ctx.save();
    ctx.translate(cx, cy);
    if (f.rotated) {
      ctx.rotate(-Math.PI / 2);
      ctx.drawImage(f.img, f.x, f.y, f.h, f.w, -h / 2, -w / 2, h, w);
    } else {
      ctx.drawImage(f.img, f.x, f.y, f.w, f.h, -w / 2, -h / 2, w, h);
    }
    ctx.restore();
  }

  function drawCell(canvas, r, c) {
    var ctx = canvas.getContext('2d');
    ctx.clearRect(0, 0, 84, 84);
    var code = level.a[r][c];
    var stone = r < PLAY_ROWS ? level.b[r][c] : 0;
    var label = '';
    if (code === 0) {
      ctx.fillStyle = '#0d0817';
      ctx.fillRect(0, 0, 84, 84);
      ctx.strokeStyle = '#2a1f40';
      ctx.lineWidth = 2;
      for (var i = -84; i < 84; i += 14) { ctx.beginPath(); ctx.moveTo(i, 84); ctx.lineTo(i + 84, 0); ctx.stroke(); }
      return '';
    }
    drawFrame(ctx, (r + c) % 2 === 0 ? 'tile.png' : 'tile2.png');
    var isEarly = early() && r < PLAY_ROWS;
    if (!isEarly && code >= 2 && (code < 6 || code > 8)) {
      drawFrame(ctx, 'ice_' + code + '.png');
      label = (code - 1) + ' floor';
    }
    if (!isEarly && stone >= 1 && stone <= 29) {
      drawFrame(ctx, 'stone_' + stone + '.png');
      label = 'stone ' + stone;
    } else if (!isEarly && code >= 6 && code <= 8) {
      drawFrame(ctx, 'special_' + code + '.png');
    } else if (isEarly && code >= 1 && code <= 5) {
      drawFrame(ctx, 'simple' + code + '.png');
    } else {
      // A random candy: the colour is drawn when the level starts.
      ctx.fillStyle = 'rgba(255,255,255,0.35)';
      ctx.font = 'bold 30px sans-serif';
      ctx.textAlign = 'center';
      ctx.textBaseline = 'middle';
      ctx.fillText('?', 42, 44);
    }
    if (!isEarly && stone === 30) drawFrame(ctx, 'collect.png', 0.8, 12, 0);
    if (!isEarly && code < 0) {
      drawFrame(ctx, 'ice' + code + '.png');
      label = code === -1 ? 'ice' : code === -2 ? 'chain' : (-code - 1) + ' layers';
    }
    return label;
  }

  // ----- The grid ----------------------------------------------------------------------------
  var cells = {};  // "r,c" -> {div, canvas, label}
  var painting = false;

  function buildGrid() {
    var grid = $('grid');
    grid.innerHTML = '';
    cells = {};
    for (var r = ROWS - 1; r >= 0; --r) {
      for (var c = 0; c < COLS; ++c) {
        var div = document.createElement('div');
        div.className = 'cell' + (r >= PLAY_ROWS ? ' reservoir' : '') + (r === PLAY_ROWS ? ' first' : '');
        div.setAttribute('data-row', r);
        div.setAttribute('data-col', c);
        div.setAttribute('role', 'gridcell');
        var canvas = document.createElement('canvas');
        canvas.width = 84;
        canvas.height = 84;
        var label = document.createElement('span');
        label.className = 'label';
        div.appendChild(canvas);
        div.appendChild(label);
        grid.appendChild(div);
        cells[r + ',' + c] = { div: div, canvas: canvas, label: label };
      }
    }
    grid.addEventListener('mousedown', function(e) {
      if (e.button !== 0) return;
      var cell = e.target.closest('.cell');
      if (!cell) return;
      e.preventDefault();
      painting = true;
      paint(cell);
    });
    grid.addEventListener('mouseover', function(e) {
      if (!painting) return;
      var cell = e.target.closest('.cell');
      if (cell) paint(cell);
    });
    window.addEventListener('mouseup', function() {
      if (!painting) return;
      painting = false;
      commit();
    });
    grid.addEventListener('contextmenu', function(e) { e.preventDefault(); });
  }

  function paint(div) {
    var r = +div.getAttribute('data-row'), c = +div.getAttribute('data-col');
    var t = TOOL_BY_ID[tool];
    if (!t || !toolAllowed(t, r)) return;
    t.apply(r, c);
    drawAll();
  }

  function drawAll() {
    var show = $('showReservoir').checked;
    for (var key in cells) {
      var cell = cells[key];
      var rc = key.split(',');
      var r = +rc[0];
      cell.div.style.display = r >= PLAY_ROWS && !show ? 'none' : '';
      // The pictures carry their own numbers; the words go in the tooltip.
      var what = drawCell(cell.canvas, r, +rc[1]);
      if (!cell.div.classList.contains('problem')) cell.div.title = 'row ' + r + ', column ' + rc[1] + (what ? ': ' + what : '');
    }
    $('grid').className = 'shifted-' + level.gap;
  }

  // ----- Palette -----------------------------------------------------------------------------
  function buildPalette() {
    var pal = $('palette');
    pal.innerHTML = '';
    var box = null;
    TOOLS.forEach(function(t) {
      if (t.group) {
        var h = document.createElement('h3');
        h.textContent = t.group;
        pal.appendChild(h);
        box = document.createElement('div');
        box.className = 'tools';
        pal.appendChild(box);
        return;
      }
      var b = document.createElement('button');
      b.className = 'tool';
      b.setAttribute('data-tool', t.id);
      b.title = t.name + ' (' + t.key + ')';
      var cv = document.createElement('canvas');
      cv.width = 84;
      cv.height = 84;
      var ctx = cv.getContext('2d');
      t.icon.forEach(function(n) { drawFrame(ctx, n); });
      if (!t.icon.length) { ctx.fillStyle = '#0d0817'; ctx.fillRect(0, 0, 84, 84); }
      if (t.id === 'no-stone') {
        ctx.strokeStyle = '#ff5a5a'; ctx.lineWidth = 8;
        ctx.beginPath(); ctx.moveTo(18, 18); ctx.lineTo(66, 66); ctx.moveTo(66, 18); ctx.lineTo(18, 66); ctx.stroke();
      }
      if (t.id === 'plain') {
        ctx.fillStyle = 'rgba(255,255,255,0.5)'; ctx.font = 'bold 30px sans-serif';
        ctx.textAlign = 'center'; ctx.textBaseline = 'middle'; ctx.fillText('?', 42, 44);
      }
      b.appendChild(cv);
      var k = document.createElement('span');
      k.className = 'key';
      k.textContent = t.key;
      b.appendChild(k);
      b.addEventListener('click', function() { selectTool(t.id); });
      box.appendChild(b);
      if (t.param) {
        var p = document.createElement('label');
        p.className = 'param';
        p.innerHTML = t.name.split(' ')[0] + ' ' + t.param.label + ' <input type="number" id="' + t.param.id +
          '" min="' + t.param.min + '" max="' + t.param.max + '" value="' + t.param.value + '">';
        pal.appendChild(p);
      }
    });
    var name = document.createElement('div');
    name.id = 'toolName';
    pal.insertBefore(name, pal.firstChild);
  }

  function selectTool(id) {
    if (!TOOL_BY_ID[id]) return;
    tool = id;
    document.querySelectorAll('#palette .tool').forEach(function(b) {
      b.classList.toggle('active', b.getAttribute('data-tool') === id);
    });
    $('toolName').textContent = TOOL_BY_ID[id].name;
  }

  function updatePaletteState() {
    document.querySelectorAll('#palette .tool').forEach(function(b) {
      var t = TOOL_BY_ID[b.getAttribute('data-tool')];
      b.disabled = !!(t.early && !early()) || !!(t.late && early() && t.id !== 'plain');
    });
  }

  // ----- Fields and goals --------------------------------------------------------------------
  function goalRows() {
    var rows = [];
    for (var k = 1; k <= GOAL_KINDS; ++k)
      if (level.target_2[k - 1] !== 0) rows.push({ kind: k, count: level.target_2[k - 1] });
    return rows;
  }

  function buildGoals() {
    var box = $('goals');
    box.innerHTML = '';
    goalRows().forEach(function(g, i) {
      var row = document.createElement('div');
      row.className = 'goal' + (i >= SLOTS ? ' hidden-counter' : '');
      row.setAttribute('data-goal', g.kind);
      var sel = document.createElement('select');
      sel.className = 'goalKind';
      for (var k = 1; k <= GOAL_KINDS; ++k) {
        var o = document.createElement('option');
        o.value = k;
        o.textContent = k + ' ' + GOAL_NAMES[k];
        if (k === g.kind) o.selected = true;
        sel.appendChild(o);
      }
      var count = document.createElement('input');
      count.type = 'number';
      count.className = 'goalCount';
      count.min = 0;
      count.max = 9999;
      count.value = g.count;
      var del = document.createElement('button');
      del.textContent = '×';
      del.title = 'Remove this goal';
      sel.addEventListener('change', function() {
        var to = +sel.value;
        level.target_2[g.kind - 1] = 0;
        level.target_2[to - 1] = g.count || 1;
        commit();
      });
      count.addEventListener('change', function() {
        level.target_2[g.kind - 1] = Math.max(0, Math.min(9999, parseInt(count.value, 10) || 0));
        commit();
      });
      del.addEventListener('click', function() { level.target_2[g.kind - 1] = 0; commit(); });
      row.appendChild(sel);
      row.appendChild(count);
      row.appendChild(del);
      box.appendChild(row);
    });
    $('addGoal').disabled = goalRows().length >= SLOTS;
  }

  function addGoal(kind, count) {
    if (!kind) {
      for (kind = 1; kind <= GOAL_KINDS && level.target_2[kind - 1] !== 0; ++kind) {}
      if (kind > GOAL_KINDS) return;
    }
    level.target_2[kind - 1] = count || 10;
    commit();
  }

  function showFields() {
    $('moves').value = level.move;
    $('target').value = level.target;
    $('gap').value = String(level.gap);
    $('levelNumber').value = levelNumber;
    $('shipped').value = String(levelNumber);
  }

  // ----- Problems ----------------------------------------------------------------------------
  function check() {
    if (!mod) return [];
    return JSON.parse(mod.ccall('editor_check', 'string', ['string', 'number'], [levelText(), levelNumber]));
  }

  function showProblems() {
    lastProblems = check();
    var list = $('problems');
    list.innerHTML = '';
    for (var key in cells) { cells[key].div.classList.remove('problem'); cells[key].div.removeAttribute('title'); }
    document.querySelectorAll('#goals .goal').forEach(function(g) { g.classList.remove('problem'); });
    lastProblems.forEach(function(p) {
      var li = document.createElement('li');
      li.setAttribute('data-kind', p.kind);
      li.textContent = p.message;
      list.appendChild(li);
      if (p.row >= 0 && cells[p.row + ',' + p.column]) {
        var div = cells[p.row + ',' + p.column].div;
        div.classList.add('problem');
        div.title = (div.title ? div.title + '\n' : '') + p.message;
        if (p.row >= PLAY_ROWS) $('showReservoir').checked = true;
        li.addEventListener('mouseenter', function() { div.style.outlineColor = '#ffd36b'; });
        li.addEventListener('mouseleave', function() { div.style.outlineColor = ''; });
      }
      if (p.goal) {
        var g = document.querySelector('#goals .goal[data-goal="' + p.goal + '"]');
        if (g) g.classList.add('problem');
      }
    });
    if (!lastProblems.length) {
      var ok = document.createElement('li');
      ok.className = 'ok';
      ok.textContent = 'No problem found: the level can be played and its goals met.';
      list.appendChild(ok);
    }
    $('problemCount').textContent = lastProblems.length ? '(' + lastProblems.length + ')' : '';
  }

  function changed() {
    showFields();
    buildGoals();
    updatePaletteState();
    drawAll();
    showProblems();
    drawAll();  // the reservoir may have been opened to show a problem there
    $('undo').disabled = !history.length;
    $('redo').disabled = !future.length;
    saveDraft();
  }

  // ----- Open, import, export ----------------------------------------------------------------
  function load(input, number) {
    level = normalise(input);
    if (number) levelNumber = Math.max(1, Math.min(192, number | 0));
    commit();
    return lastProblems;
  }

  function openShipped(n) {
    var text = mod.ccall('editor_shipped_level', 'string', ['number'], [n]);
    if (!text) return false;
    load(text, n);
    return true;
  }

  function exportFile() {
    var blob = new Blob([levelText()], { type: 'application/json' });
    var a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = levelNumber + '.json';
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function() { URL.revokeObjectURL(a.href); }, 1000);
  }

  // ----- Play --------------------------------------------------------------------------------
  var gameStarted = null, watching = 0;
  function playable() {
    var bad = lastProblems.filter(function(p) { return p.kind === 'refused' || p.kind === 'schema'; });
    if (bad.length) throw new Error('the game cannot open this draft: ' + bad[0].message);
  }

  function writeDraftForGame(n, text) {
    try { FS.mkdirTree('/overlay/Level'); } catch (e) {}
    FS.writeFile('/overlay/Level/' + n + '.json', text);
  }

  function play() {
    try { playable(); } catch (e) { return Promise.reject(e); }
    var n = levelNumber, text = levelText();
    $('game').classList.add('shown');
    $('game').setAttribute('aria-hidden', 'false');
    var opened;
    if (!gameStarted) {
      $('gameStatus').style.display = '';
      gameStarted = new Promise(function(resolve, reject) {
        window.Module = {
          canvas: $('canvas'),
          arguments: ['--editor', '--level', String(n)],
          preRun: [function() { writeDraftForGame(n, text); }],
          setStatus: function() {},
          onGameReady: function() { $('gameStatus').style.display = 'none'; window.sweetswap.ready = true; resolve(); },
          onGameFailed: function(why) { $('gameStatus').textContent = why; reject(new Error(why)); },
          onGameEnded: function() { backToEditor(); },
          onAbort: function() { $('gameStatus').textContent = 'The game stopped.'; }
        };
        // The asset pack's loader first (it fetches the pack), then the game's module.
        var load = function(src, then) {
          var s = document.createElement('script');
          s.src = src;
          if (then) s.onload = then;
          s.onerror = function() { Module.onGameFailed('The game could not be loaded (' + src + ').'); };
          document.body.appendChild(s);
        };
        load('sweetswap-data.js', function() { load('sweetswap.js'); });
      });
      opened = gameStarted;
    } else {
      opened = gameStarted.then(function() {
        writeDraftForGame(n, text);
        Module._sweetswap_play_draft(n);
      });
    }
    return opened.then(function() {
      $('canvas').focus();
      clearInterval(watching);
      // The back key (Escape, Backspace) leaves the game screen for the map: then the editor
      // comes back, with the draft as it was.
      watching = setInterval(function() {
        var scene = JSON.parse(window.sweetswap.dump()).scene;
        if (scene !== 'game') backToEditor();
      }, 150);
    });
  }

  function backToEditor() {
    clearInterval(watching);
    watching = 0;
    if (window.Module && Module._sweetswap_pause) Module._sweetswap_pause(1);
    $('game').classList.remove('shown');
    $('game').setAttribute('aria-hidden', 'true');
  }

  // ----- Estimate ----------------------------------------------------------------------------
  // The workers take their runs from one queue: each starts with a couple and is handed the next
  // as each result comes in, so a worker the busy machine slows down plays fewer and the others
  // are not left waiting for it at the end. A run's result depends only on the level, the seed and
  // the run's number, never on which worker played it or what it played before.
  var pool = null, running = null;
  var AHEAD = 2;  // runs a worker holds at a time (one playing, one waiting in its mailbox)

  function makePool() {
    var n = Math.max(1, Math.min(MAX_WORKERS, navigator.hardwareConcurrency || 2));
    var workers = [];
    for (var i = 0; i < n; ++i) {
      var w = new Worker('editor_worker.js');
      w.ready = new Promise(function(res, rej) {
        w.onmessage = function(e) {
          if (e.data.type === 'ready') res();
          else if (e.data.type === 'error') rej(new Error(e.data.message));
        };
      });
      w.ready.catch(function() {});  // told when an estimate waits for it
      workers.push(w);
    }
    return workers;
  }

  function cancelEstimate() {
    if (!running) return;
    pool.forEach(function(w) { w.terminate(); });
    // A fresh pool starts warming up at once, for the next estimate.
    pool = makePool();
    var r = running;
    running = null;
    $('progress').hidden = true;
    $('estimate').disabled = false;
    r.reject(new Error('cancelled'));
  }

  function estimate(options) {
    options = options || {};
    var runs = Math.max(1, Math.min(10000, options.runs | 0 || parseInt($('runs').value, 10) || 100));
    var seed = options.seed !== undefined ? Number(options.seed) >>> 0 : (Number($('seed').value) >>> 0);
    var policy = options.policy || $('policy').value || 'greedy';
    if (['greedy', 'specials', 'random', 'cascade'].indexOf(policy) < 0) return Promise.reject(new Error('unknown policy ' + policy));
    if (running) return Promise.reject(new Error('an estimate is running'));
    try { playable(); } catch (e) { return Promise.reject(e); }
    var n = levelNumber, text = levelText();
    if (!pool) pool = makePool();
    var workers = pool.slice(0, Math.min(pool.length, runs));
    var results = new Array(runs), done = 0, next = 0;
    var started = performance.now();
    $('progress').hidden = false;
    $('estimate').disabled = true;
    $('progressFill').style.width = '0';
    $('progressText').textContent = '0 / ' + runs + ' runs on ' + workers.length + ' workers';
    var take = function(count) {
      var mine = [];
      while (mine.length < count && next < runs) mine.push(next++);
      return mine;
    };
    return new Promise(function(resolve, reject) {
      var job = running = { reject: reject };
      var finish = function() {
        var seconds = (performance.now() - started) / 1000;
        var out = JSON.parse(mod.ccall('editor_report', 'string',
          ['number', 'string', 'string', 'number', 'number'],
          [n, JSON.stringify(results), policy, runs, seed]));
        var lines = out.table.split('\n');
        var row = {
          level: n, runs: runs, seed: seed, policy: policy, workers: workers.length,
          seconds: seconds, table: out.table, row: lines[1],
          report: JSON.parse(out.report).levels[0]
        };
        running = null;
        $('progress').hidden = true;
        $('estimate').disabled = false;
        showEstimate(row);
        resolve(row);
      };
      workers.forEach(function(w) {
        w.ready.then(function() {
          if (running !== job) return;
          w.onmessage = function(e) {
            var m = e.data;
            if (running !== job) return;
            if (m.type === 'result') {
              results[m.run] = m.result;
              ++done;
              var more = take(1);
              if (more.length) w.postMessage({ type: 'more', runs: more });
              $('progressFill').style.width = (100 * done / runs).toFixed(1) + '%';
              $('progressText').textContent = done + ' / ' + runs + ' runs on ' + workers.length + ' workers';
              if (done === runs) finish();
            } else if (m.type === 'error') {
              cancelEstimate();
            }
          };
          var first = take(AHEAD);
          if (first.length) w.postMessage({ type: 'runs', level: n, json: text, seed: seed, policy: policy, runs: first });
        }, function(err) { if (running === job) { cancelEstimate(); } reject(err); });
      });
    });
  }

  function showEstimate(e) {
    var r = e.report;
    var pct = function(v) { return (v * 100).toFixed(1) + ' %'; };
    var inBand = r.inBand ? '<span class="in">in the band</span>' : '<span class="out">outside the band</span>';
    $('estimateResult').innerHTML =
      '<table>' +
      '<tr><td>win rate</td><td id="winRate">' + pct(r.winRate) + '</td></tr>' +
      '<tr><td>best 5 % of runs win</td><td>' + pct(r.best5WinRate) + '</td></tr>' +
      '<tr><td>median moves left (wins)</td><td>' + r.medianMovesLeft.toFixed(1) + '</td></tr>' +
      '<tr><td>median score</td><td>' + r.medianScore.toFixed(0) + '</td></tr>' +
      '<tr><td>stars 0 / 1 / 2 / 3</td><td>' + r.stars.map(function(s) { return (s * 100).toFixed(0) + ' %'; }).join(' / ') + '</td></tr>' +
      '<tr><td>band of level ' + e.level + '</td><td>' + (r.band[0] * 100).toFixed(0) + '–' + (r.band[1] * 100).toFixed(0) +
      ' % ' + (r.pinch ? '(a pinch level) ' : '') + inBand + '</td></tr>' +
      '<tr><td>runs</td><td>' + e.runs + ' ' + e.policy + ', seed ' + e.seed + ', ' + e.seconds.toFixed(1) + ' s on ' + e.workers + ' workers</td></tr>' +
      '</table>';
  }

  // ----- Keyboard ----------------------------------------------------------------------------
  function onKey(e) {
    if ($('game').classList.contains('shown')) return;  // the game has the keys
    var typing = e.target && /INPUT|SELECT|TEXTAREA/.test(e.target.tagName);
    var ctrl = e.ctrlKey || e.metaKey;
    if (ctrl && (e.key === 'z' || e.key === 'Z')) { e.preventDefault(); if (e.shiftKey) redo(); else undo(); return; }
    if (ctrl && (e.key === 'y' || e.key === 'Y')) { e.preventDefault(); redo(); return; }
    if (ctrl && e.key === 's') { e.preventDefault(); exportFile(); return; }
    if (ctrl && e.key === 'Enter') { e.preventDefault(); play().catch(report); return; }
    if (ctrl && e.key === 'e') { e.preventDefault(); estimate().catch(report); return; }
    if (typing || ctrl || e.altKey) return;
    if (e.key === 'r') { $('showReservoir').checked = !$('showReservoir').checked; drawAll(); return; }
    var t = TOOL_BY_KEY[e.key];
    if (t) selectTool(t.id);
  }

  function report(e) {
    if (e && e.message !== 'cancelled') alert(e.message || String(e));
  }

  // ----- Start -------------------------------------------------------------------------------
  function wire() {
    var sel = $('shipped');
    for (var n = 1; n <= 192; ++n) {
      var o = document.createElement('option');
      o.value = n;
      o.textContent = 'Level ' + n;
      sel.appendChild(o);
    }
    $('open').addEventListener('click', function() { openShipped(+sel.value); });
    $('new').addEventListener('click', function() { load(blankLevel()); });
    $('import').addEventListener('click', function() { $('importFile').click(); });
    $('importFile').addEventListener('change', function() {
      var f = $('importFile').files[0];
      if (!f) return;
      f.text().then(function(text) {
        var m = /(\d+)\.json$/.exec(f.name);
        try { load(text, m ? +m[1] : 0); } catch (e) { alert(f.name + ': ' + e.message); }
        $('importFile').value = '';
      });
    });
    $('export').addEventListener('click', exportFile);
    $('undo').addEventListener('click', undo);
    $('redo').addEventListener('click', redo);
    $('play').addEventListener('click', function() { play().catch(report); });
    $('estimate').addEventListener('click', function() { estimate().catch(report); });
    $('cancel').addEventListener('click', cancelEstimate);
    $('backToEditor').addEventListener('click', function() {
      if (window.Module && Module._sweetswap_back) Module._sweetswap_back();
      backToEditor();
    });
    $('addGoal').addEventListener('click', function() { addGoal(); });
    $('showReservoir').addEventListener('change', drawAll);
    function number(id, key, lo, hi) {
      $(id).addEventListener('change', function() {
        level[key] = Math.max(lo, Math.min(hi, parseInt($(id).value, 10) || 0));
        commit();
      });
    }
    number('moves', 'move', 0, 9999);
    number('target', 'target', 0, 100000000);
    $('gap').addEventListener('change', function() { level.gap = +$('gap').value; commit(); });
    $('levelNumber').addEventListener('change', function() {
      levelNumber = Math.max(1, Math.min(192, parseInt($('levelNumber').value, 10) || 1));
      commit();
    });
    document.addEventListener('keydown', onKey);
  }

  function start() {
    wire();
    buildGrid();
    SweetswapEditorModule({ print: function() {}, printErr: function(l) { console.warn('editor: ' + l); } })
      .then(function(m) {
        if (!m._editor_init()) throw new Error('the asset pack did not load');
        mod = m;
        return loadFrames();
      })
      .then(openDb)
      .then(function(d) { db = d; return loadDraft(); })
      .then(function(draft) {
        buildPalette();
        selectTool('plain');
        level = blankLevel();
        if (draft) {
          try { level = normalise(draft.json); levelNumber = draft.number || levelNumber; } catch (e) { level = blankLevel(); }
        }
        committed = null;
        commit();
        readyResolve();
        // The bot's workers start now, in the background, so that the first Estimate finds
        // them loaded and warmed up; they stay for every later one.
        if (!pool) pool = makePool();
      })
      .catch(function(e) { alert('The editor could not start: ' + e.message); });
  }

  // For tests and outside tools.
  window.sweetswapEditor = {
    ready: ready,
    load: function(json, number) { return load(json, number); },
    level: function() { return levelText(); },
    levelNumber: function(n) { if (n) { levelNumber = n | 0; commit(); } return levelNumber; },
    problems: function() { return lastProblems.slice(); },
    play: play,
    back: backToEditor,
    estimate: estimate,
    cancel: cancelEstimate,
    tool: selectTool,
    undo: undo,
    redo: redo,
    workers: function() { return Math.max(1, Math.min(MAX_WORKERS, navigator.hardwareConcurrency || 2)); }
  };

  start();
})();
