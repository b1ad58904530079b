// The page's set-up of the game's module, run before main(): the persistent folders on IndexedDB, the
// scenario a URL names, and what the page learns of the run (its output, its exit code, the saves stored).
//
//   index.html?scenario=ADDRESS   fetches the scenario from the page's own server and runs it (--script)
//                                 instead of opening the game's window
//   index.html?scene=NAME&level=N&press=PATH
//                                 opens the screen NAME over the first one (--scene; MyScene plays mission N)
//                                 and clicks the button at PATH in its first frame (--press)
//   Module.persistFolders()       called by the game after each save: copies the changes to IndexedDB
//   Module.whenPersisted()        a promise that is kept once no copy is under way
// The command line is filled in before main() runs: the array is the one the runtime reads, so it is added to,
// never replaced.
Module['arguments'] = Module['arguments'] || [];
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  // The game's data and configuration folders ($XDG_DATA_HOME/quiverstone, $XDG_CONFIG_HOME/quiverstone)
  // both live under /persistent, one IndexedDB database.
  ENV['XDG_DATA_HOME'] = '/persistent/data';
  ENV['XDG_CONFIG_HOME'] = '/persistent/config';
  FS.mkdir('/persistent');
  FS.mount(IDBFS, {}, '/persistent');
  addRunDependency('persistent');
  FS.syncfs(true, function (err) {
    if (err) console.error('quiverstone: the saved data cannot be read from IndexedDB: ' + err);
    removeRunDependency('persistent');
  });
  // The live-ops server that serves the page answers every route of the game's servers, on the page's own
  // origin (the browser lets a page reach its origin only).
  var origin = window.location.origin;
  var servers = ['--config-server', origin, '--install-server', origin, '--catalogue-host', origin,
                 '--content-list-url', origin + '/dlc/list.txt', '--probe-url', origin + '/game/adshide.json',
                 '--quiz-ad-url', origin + '/quiz/', '--privacy-policy-url', origin + '/privacy-policy.html'];
  Array.prototype.push.apply(Module['arguments'], servers);
  var params = new URLSearchParams(window.location.search);
  var scenario = params.get('scenario');
  // Each value is passed as --name=value, so it cannot be read as an option of its own.
  [['scene', '--scene'], ['level', '--level'], ['press', '--press']].forEach(function (option) {
    params.getAll(option[0]).forEach(function (value) { Module['arguments'].push(option[1] + '=' + value); });
  });
  if (scenario) {
    // Only a file of the page's own server: the address is resolved against the page and must stay there.
    var url = new URL(scenario, window.location.href);
    if (url.origin !== window.location.origin) {
      console.error('quiverstone: the scenario must come from this server: ' + scenario);
      return;
    }
    addRunDependency('scenario');
    fetch(url).then(function (r) {
      if (!r.ok) throw new Error('HTTP ' + r.status);
      return r.text();
    }).then(function (text) {
      FS.writeFile('/scenario.txt', text);
      // Nothing else of the address reaches the command line: a link cannot set options of its own.
      Array.prototype.push.apply(Module['arguments'], ['--script', '/scenario.txt']);
      removeRunDependency('scenario');
    }).catch(function (e) {
      console.error('quiverstone: the scenario ' + scenario + ' cannot be fetched: ' + e);
      Module['exitCode'] = 2;
    });
  }
});

(function () {
  var running = null, again = false, waiting = [];
  function copy() {
    running = true;
    FS.syncfs(false, function (err) {
      if (err) console.error('quiverstone: the saved data cannot be written to IndexedDB: ' + err);
      Module['persistCount'] = (Module['persistCount'] || 0) + 1;
      if (again) {
        again = false;
        copy();
        return;
      }
      running = null;
      waiting.splice(0).forEach(function (resolve) { resolve(); });
    });
  }
  Module['persistFolders'] = function () {
    if (running) again = true;
    else copy();
  };
  Module['whenPersisted'] = function () {
    return new Promise(function (resolve) {
      if (running) waiting.push(resolve);
      else resolve();
    });
  };
})();
