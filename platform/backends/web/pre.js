// Runs inside the Emscripten glue before the game starts: mounts the player's saves and gives
// the page its window.sweetswap handle.

// Saves live in the browser's IndexedDB, mounted at /save and read back before main() runs.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
  FS.mkdir('/save');
  FS.mount(IDBFS, {}, '/save');
  addRunDependency('sweetswap-saves');
  FS.syncfs(true, function(err) {
    if (err) {
      console.warn('sweetswap: the saved progress could not be read: ' + err);
      if (Module['onSaveRefused']) Module['onSaveRefused']();
    }
    Module['sweetswapSaves'] = { sig: null, busy: false, again: false, retryAt: 0 };
    removeRunDependency('sweetswap-saves');
  });
});

// What the page and its tests can ask the game.
window['sweetswap'] = {
  // The state dump: the same JSON text as the headless runner's "dump".
  'dump': function() { return UTF8ToString(Module['_sweetswap_dump']()); },
  // A point in design units (y up) as a point on the page in CSS pixels.
  'toPage': function(x, y) {
    var vis = JSON.parse(window['sweetswap']['dump']())['visible'];
    var r = document.getElementById('canvas').getBoundingClientRect();
    return { 'x': r.left + (x - vis['x']) / vis['width'] * r.width,
             'y': r.top + (1 - (y - vis['y']) / vis['height']) * r.height };
  },
  // The centre of board cell (row, column), row 0 at the bottom, on the page.
  'cellToPage': function(row, column) {
    var p = Module['_sweetswap_cell_centre'](row, column) >> 3;
    return window['sweetswap']['toPage'](HEAPF64[p], HEAPF64[p + 1]);
  },
  // Tests on the virtual clock (?clock=manual): step N frames; the board's "settle" test.
  'step': function(frames) { Module['_sweetswap_step'](frames); },
  'settled': function() { return !!Module['_sweetswap_settled'](); },
  'ready': false,
  // Set once the player was told that the browser would not keep the progress.
  'saveRefusedShown': false
};
