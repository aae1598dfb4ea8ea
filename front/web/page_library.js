// The page's side of the game: the save in IndexedDB, links in a new tab, the back key, the
// audio context woken by the first touch, and marks the page and its tests read.
mergeInto(LibraryManager.library, {
  // Persistence: after a committed write the save is copied into IndexedDB within
  // SortieSave.gap milliseconds, one copy for all the writes of that time; at once when the tab is
  // hidden or closed.
  $SortieSave: {
    gap: 250,
    dirty: false,
    busy: false,
    timer: 0,
    dirtySince: 0,
    lastSync: 0,
    saves: 0,
    delays: [],
    errors: 0,
    schedule: function() {
      if (SortieSave.timer || SortieSave.busy) return;
      var wait = Math.max(0, SortieSave.lastSync + SortieSave.gap - performance.now());
      SortieSave.timer = setTimeout(SortieSave.flush, wait);
    },
    flush: function() {
      if (SortieSave.timer) clearTimeout(SortieSave.timer);
      SortieSave.timer = 0;
      if (SortieSave.busy || !SortieSave.dirty) return;
      SortieSave.busy = true;
      SortieSave.dirty = false;
      var since = SortieSave.dirtySince;
      FS.syncfs(false, function(err) {
        SortieSave.busy = false;
        SortieSave.lastSync = performance.now();
        if (err) {
          SortieSave.errors++;
          SortieSave.dirty = true;
          console.error('sortie: the game could not be saved in this browser: ' + err);
        } else {
          SortieSave.saves++;
          SortieSave.delays.push(SortieSave.lastSync - since);
        }
        if (SortieSave.dirty) SortieSave.schedule();
      });
    },
  },

  sortie_page_mount_save__deps: ['$SortieSave', '$FS', '$IDBFS', 'sortie_page_start',
                                 'sortie_page_back', 'sortie_page_hidden'],
  sortie_page_mount_save: function() {
    Module['sortieSave'] = SortieSave;
    FS.mkdir('/save');
    FS.mount(IDBFS, {}, '/save');
    var leave = function() {
      SortieSave.flush();
      _sortie_page_hidden();
    };
    addEventListener('pagehide', leave);
    document.addEventListener('visibilitychange', function() {
      if (document.visibilityState === 'hidden') leave();
    });
    // A phone's back key goes back in the browser's history: one entry of our own takes it.
    history.pushState({sortie: 1}, '');
    addEventListener('popstate', function() {
      history.pushState({sortie: 1}, '');
      _sortie_page_back();
    });
    FS.syncfs(true, function(err) {
      if (err) console.error('sortie: the saved game could not be read from this browser: ' + err);
      _sortie_page_start();
    });
  },

  sortie_page_persist__deps: ['$SortieSave'],
  sortie_page_persist: function() {
    if (!SortieSave.dirty) SortieSave.dirtySince = performance.now();
    SortieSave.dirty = true;
    SortieSave.schedule();
  },

  sortie_page_open_url: function(url) {
    window.open(UTF8ToString(url), '_blank', 'noopener');
  },

  sortie_page_mark__deps: ['$AL'],
  sortie_page_mark: function(what) {
    var name = UTF8ToString(what);
    Module['sortieMarks'] = Module['sortieMarks'] || {};
    Module['sortieMarks'][name] = performance.now();
    if (name === 'started') {
      // Browsers start audio only after a touch or a key; the first one wakes it.
      var wake = function() {
        for (var id in AL.contexts) {
          var c = AL.contexts[id];
          if (c && c.audioCtx && c.audioCtx.state !== 'running') c.audioCtx.resume();
        }
      };
      ['touchstart', 'touchend', 'mousedown', 'keydown'].forEach(function(e) {
        addEventListener(e, wake, {capture: true});
      });
    }
    if (Module['onSortieMark']) Module['onSortieMark'](name);
  },
});
