// The page around the game: the service is the page's own origin, the
// browser's back gesture is the game's Back key, and the status line shows
// how the download goes.
(function () {
  'use strict';
  var status = document.getElementById('status');
  window.Module = {
    canvas: document.getElementById('canvas'),
    // "?clock=frames": every frame one frame interval, as on the headless host (tests).
    marbleglenFrameClock: new URLSearchParams(location.search).get('clock') === 'frames',
    // "?seed=N": the clock the game seeds its random numbers from stands at N (tests).
    marbleglenSeed: Number(new URLSearchParams(location.search).get('seed') || -1),
    preRun: [function () {
      ENV.MARBLEGLEN_SERVICE_URL = location.origin + '/Service/TrailmarkService?wsdl';
      FS.mkdir('/out');
    }],
    setStatus: function (text) { status.textContent = text; },
    monitorRunDependencies: function (left) { if (left === 0) status.textContent = ''; },
    onRuntimeInitialized: function () { status.textContent = ''; Module.marbleglenReady = true; },
    // The build names its files by their content's hash (files.js maps them).
    locateFile: function (path, prefix) { return prefix + ((window.MARBLEGLEN_FILES || {})[path] || path); },
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); }
  };
  // One history entry stands in front of the page: going back pops it, the
  // game hears Back, and the entry is put back.
  history.pushState({ marbleglen: true }, '');
  window.addEventListener('popstate', function () {
    if (Module._marbleglen_back) Module._marbleglen_back();
    history.pushState({ marbleglen: true }, '');
  });
})();
