// One of the level editor's bot workers: its own instance of the editor module (the level bot on
// the headless game) plays the runs the page hands it and answers each with its result.
//
// The page starts its workers when the editor opens. Each one, once its module is up, plays a
// shipped level a couple of times before it says it is ready: the first runs of a fresh module
// pay for the game's first screen and for the browser compiling the hot code for speed, which
// would otherwise fall on the designer's first Estimate. Runs leave nothing behind that changes
// a later run (the native bot also plays many levels one after another in a process), and the
// warm-up plays from the pack, never from the overlay, so it cannot touch a draft.
//
// Messages in:  {type: 'runs', level, json, seed, policy, runs: [run indexes]} starts a job;
//               {type: 'more', runs: [run indexes]} more runs of the same job
// Messages out: {type: 'ready'} once; {type: 'result', run, result} per run;
//               {type: 'error', message}
importScripts('sweetswap-editor.js');

var WARM_LEVEL = 96, WARM_RUNS = 2;

var module = null;
var starting = SweetswapEditorModule({
  locateFile: function(path) { return path; },
  print: function() {},
  printErr: function(line) { console.warn('editor worker: ' + line); }
}).then(function(m) {
  if (!m._editor_init()) throw new Error('the asset pack did not load');
  m._editor_warm_up(WARM_LEVEL, WARM_RUNS);
  module = m;
  postMessage({ type: 'ready' });
}).catch(function(e) {
  postMessage({ type: 'error', message: String(e && e.message || e) });
});

// The job's level and settings, kept for the runs handed over later.
var job = null;

onmessage = function(e) {
  var m = e.data;
  if (m.type !== 'runs' && m.type !== 'more') return;
  starting.then(function() {
    if (!module) return;
    if (m.type === 'runs') {
      job = null;
      var why = module.ccall('editor_prepare', 'string', ['string', 'number'], [m.json, m.level]);
      if (why) {
        postMessage({ type: 'error', message: why });
        return;
      }
      job = m;
    }
    if (!job) return;
    for (var i = 0; i < m.runs.length; ++i) {
      var text = module.ccall('editor_run', 'string', ['number', 'number', 'number', 'string'],
                              [job.level, job.seed >>> 0, m.runs[i], job.policy]);
      postMessage({ type: 'result', run: m.runs[i], result: JSON.parse(text) });
    }
  });
};
