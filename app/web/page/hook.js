// The page's test hook, inside the module so that it reads the game directly:
//   ledgerdash.state()      the game's state (see app/web/PageProbe.h), or null before start
//   ledgerdash.runnerX()    the runner's sideways offset on the track, null without a runner
//   ledgerdash.buttons()    the buttons a finger can press now, in CSS pixels of the page
//   ledgerdash.saved()      whether every file written so far is in the browser's storage
//   ledgerdash.storage()    the storage's state: read once, open in another tab, the
//                           notice on screen, failed write-backs so far
//   ledgerdash.save()       saves the save file now, as the game does after a change
//   ledgerdash.ui()         the shown interface's rectangles in canvas pixels from the bottom left
//                           (app/headless/UiReport.h), or null before start
window.ledgerdash = {
  state: function () {
    return JSON.parse(UTF8ToString(_ledgerdash_probe()));
  },
  runnerX: function () {
    const s = window.ledgerdash.state();
    return s ? s.runnerX : null;
  },
  buttons: function () {
    const s = window.ledgerdash.state();
    if (!s) return [];
    const rect = Module.canvas.getBoundingClientRect();
    const sx = rect.width / s.screen[0], sy = rect.height / s.screen[1];
    return s.buttons.map(function (b) {
      return {
        method: b.method,
        x: rect.left + (b.x + b.width / 2) * sx,
        y: rect.top + (s.screen[1] - (b.y + b.height / 2)) * sy,
        width: b.width * sx,
        height: b.height * sy,
      };
    });
  },
  ui: function () {
    return JSON.parse(UTF8ToString(_ledgerdash_ui()));
  },
  saved: function () {
    const p = Module.ledgerdashPersist;
    if (!p || !p.read) return false;
    return Object.keys(p.stores).every(function (path) {
      const s = p.stores[path];
      return !s.running && !s.timer && s.waiting.length === 0;
    });
  },
  storage: function () {
    const p = Module.ledgerdashPersist;
    if (!p) return null;
    let failures = 0;
    Object.keys(p.stores).forEach(function (path) { failures += p.stores[path].failures; });
    return { read: p.read, elsewhere: p.elsewhere, notice: p.notice, failures: failures };
  },
  save: function () {
    _ledgerdash_save_now();
  },
};
