// The page's side of the game: the save in IndexedDB, links in a new tab, the back key, the
// audio context woken by the first touch, and marks the page and its tests read.
mergeInto(LibraryManager.library, {
  // Persistence: after a committed write the save is copied into IndexedDB within
  // SortieSave.gap milliseconds, one copy for all the writes of that time; at once when the tab is
  // hidden or closed. That copy is asynchronous, and a tab reloaded or killed before it finishes
  // would lose the writes since the last one; so each write is also kept, synchronously, in a
  // small journal in localStorage until a copy that holds it has finished. The next start plays
  // the journal over the copy (each entry sets a key or clears all, so playing again what the
  // copy already holds changes nothing).
  $SortieSave: {
    gap: 250,
    journalKey: 'sortie.save.journal',
    journal: [],
    seq: 0,
    journalErrors: 0,
    keepJournal: function() {
      try {
        if (SortieSave.journal.length)
          localStorage.setItem(SortieSave.journalKey, JSON.stringify(SortieSave.journal));
        else
          localStorage.removeItem(SortieSave.journalKey);
      } catch (e) {
        if (!SortieSave.journalErrors++)
          console.error('sortie: this browser keeps no journal of the save (' + e +
                        '); a tab closed within a moment of a write may lose it');
      }
    },
    readJournal: function() {
      try {
        var text = localStorage.getItem(SortieSave.journalKey);
        var entries = text ? JSON.parse(text) : [];
        if (Array.isArray(entries)) SortieSave.journal = entries;
      } catch (e) {
        console.error('sortie: the save\'s journal in this browser could not be read: ' + e);
      }
      SortieSave.journal.forEach(function(e) { SortieSave.seq = Math.max(SortieSave.seq, e.s | 0); });
    },
    record: function(entry) {
      entry.s = ++SortieSave.seq;
      SortieSave.journal.push(entry);
      SortieSave.keepJournal();
    },
    // Bytes in the heap as hex: keys and texts go back to the store exactly as they came.
    hex: function(ptr, len) {
      var out = '';
      for (var i = 0; i < len; i++) out += (HEAPU8[ptr + i] | 0x100).toString(16).slice(1);
      return out;
    },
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
      var upto = SortieSave.seq;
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
          var before = SortieSave.journal.length;
          SortieSave.journal = SortieSave.journal.filter(function(e) { return e.s > upto; });
          if (SortieSave.journal.length !== before) SortieSave.keepJournal();
        }
        if (SortieSave.dirty) SortieSave.schedule();
      });
    },
  },

  sortie_page_mount_save__deps: ['$SortieSave', '$FS', '$IDBFS', 'sortie_page_start',
                                 'sortie_page_back', 'sortie_page_hidden'],
  sortie_page_mount_save: function() {
    Module['sortieSave'] = SortieSave;
    SortieSave.readJournal();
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

  // One committed write, in the journal: `kind` 'i' (an int), 'f' (a float's bits), 's' (a text,
  // its bytes at value/length) or 'c' (every key cleared).
  sortie_page_journal__deps: ['$SortieSave', 'sortie_page_persist'],
  sortie_page_journal: function(kind, key, keyLength, number, text, textLength) {
    var k = String.fromCharCode(kind);
    var entry = {o: k};
    if (k !== 'c') entry.k = SortieSave.hex(key, keyLength);
    if (k === 'i' || k === 'f') entry.v = number;
    if (k === 's') entry.v = SortieSave.hex(text, textLength);
    SortieSave.record(entry);
    _sortie_page_persist();
  },

  // The journal left by earlier visits, as JSON, for the game to play over the save it read:
  // its length in bytes, then a copy into a buffer of that length plus one.
  sortie_page_journal_size__deps: ['$SortieSave'],
  sortie_page_journal_size: function() {
    return lengthBytesUTF8(JSON.stringify(SortieSave.journal));
  },
  sortie_page_journal_copy__deps: ['$SortieSave'],
  sortie_page_journal_copy: function(to, room) {
    stringToUTF8(JSON.stringify(SortieSave.journal), to, room);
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
