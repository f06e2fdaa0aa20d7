// The page's test hook, inside the module so that it reads the game directly:
//   ledgerdash.state()      the game's state (see app/web/PageProbe.h), or null before start
//   ledgerdash.runnerX()    the runner's sideways offset on the track, null without a runner
//   ledgerdash.buttons()    the buttons a finger can press now, in CSS pixels of the page
//   ledgerdash.saved()      whether every save written so far is in the browser's storage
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
  saved: function () {
    const p = Module.ledgerdashPersist;
    return !!p && !p.running && p.waiting.length === 0;
  },
};
