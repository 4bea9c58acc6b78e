// One of the level editor's bot workers: its own instance of the editor module (the level bot on
// the headless game) plays the runs the page hands it and answers each with its result.
//
// Messages in:  {type: 'runs', level, json, seed, policy, runs: [run indexes]}
// Messages out: {type: 'ready'} once; {type: 'result', run, result} per run; {type: 'done'};
//               {type: 'error', message}
importScripts('sweetswap-editor.js');

var module = null;
var starting = SweetswapEditorModule({
  locateFile: function(path) { return path; },
  print: function() {},
  printErr: function(line) { console.warn('editor worker: ' + line); }
}).then(function(m) {
  if (!m._editor_init()) throw new Error('the asset pack did not load');
  module = m;
  postMessage({ type: 'ready' });
}).catch(function(e) {
  postMessage({ type: 'error', message: String(e && e.message || e) });
});

onmessage = function(e) {
  var job = e.data;
  if (job.type !== 'runs') return;
  starting.then(function() {
    if (!module) return;
    var why = module.ccall('editor_prepare', 'string', ['string', 'number'], [job.json, job.level]);
    if (why) {
      postMessage({ type: 'error', message: why });
      return;
    }
    for (var i = 0; i < job.runs.length; ++i) {
      var text = module.ccall('editor_run', 'string', ['number', 'number', 'number', 'string'],
                              [job.level, job.seed >>> 0, job.runs[i], job.policy]);
      postMessage({ type: 'result', run: job.runs[i], result: JSON.parse(text) });
    }
    postMessage({ type: 'done' });
  });
};
