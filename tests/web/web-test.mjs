// The web build played in Debian's headless Chromium, on a phone-sized touch screen,
// against the page served on 127.0.0.1 (scripts/web-test.sh serves it):
//   1. after start-up the canvas is not blank and the level is loaded;
//   2. a one-finger touch drag moves the runner sideways (a second finger does not);
//   3. a level steered by an autopilot (?autopilot=seek-money) and started with a tap
//      plays to its end and shows the end screen; its button is tapped;
//   4. the browser's storage cleared mid-level, the win after it is saved; turned
//      sideways with side insets, the end card keeps inside them; after a reload, the
//      saved level is the next one;
//   5. a second tab waits while the first plays, and says so;
//   6. a write-back to the browser's storage that fails is tried again; one that meets
//      a closed connection opens the store again; a deleted database is made anew;
//   7. a store refusing the analytics file holds back no save;
//   8. storage unreadable at start-up and then readable keeps the stored save;
//   9. without Web Locks, the tabs ask each other over a broadcast channel;
//  10. where the browser's storage refuses everything, the page plays and says so.
//  11. on a 390x844 phone at pixel ratio 3 the HUD's rectangles lie in the top fifth,
//      inside the screen, none over another; the frame rate over 5 s is reported;
//      turned sideways with side insets, the canvas fills the window and the HUD keeps
//      inside the insets;
//  12. the service worker serves the game offline: the server is stopped
//      (--server-pid) and the page reloads and plays;
//  13. with ?collector= the page's events reach a real collector on the loopback
//      address (--collector-exe: a desktop ledgerdash), and are in its store.
// Also checked on the way: the canvas has the device's pixels, no scrolling on a
// drag, a hidden page pauses, haptics reach navigator.vibrate; a desktop's landscape
// window shows a 9:16 column, a portrait one and a 768x1024 tablet either way up are
// played whole.
//
//   node web-test.mjs --url http://127.0.0.1:8080/ [--chromium /usr/bin/chromium] [--shots DIR] [--server-pid PID]
//                   [--collector-exe build/ci/app/ledgerdash]
import { chromium } from "playwright-core";
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { inflateSync } from "node:zlib";
import { join } from "node:path";

const args = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, word, i, all) => {
    if (word.startsWith("--")) pairs.push([word.slice(2), all[i + 1]]);
    return pairs;
  }, []),
);
const url = args.url ?? "http://127.0.0.1:8080/";
const executablePath = args.chromium ?? "/usr/bin/chromium";
const shots = args.shots;
// The game runs this many game seconds per real second while an autopilot plays.
const speed = Number(args.speed ?? 3);

let failures = 0;
function check(ok, what, detail = "") {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}${detail ? ` (${detail})` : ""}`);
  if (!ok) failures++;
  return ok;
}

// ---- PNG pixels, enough to look at a screenshot (8-bit RGB or RGBA, no interlace).
function decodePng(buffer) {
  let offset = 8;
  let width = 0, height = 0, channels = 0;
  const data = [];
  while (offset < buffer.length) {
    const length = buffer.readUInt32BE(offset);
    const type = buffer.toString("ascii", offset + 4, offset + 8);
    const body = buffer.subarray(offset + 8, offset + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const colorType = body[9];
      if (body[8] !== 8 || body[12] !== 0 || (colorType !== 2 && colorType !== 6)) throw new Error("unexpected PNG format");
      channels = colorType === 6 ? 4 : 3;
    } else if (type === "IDAT") {
      data.push(body);
    }
    offset += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? pixels[y * stride + x - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      let value = line[x];
      if (filter === 1) value += a;
      else if (filter === 2) value += b;
      else if (filter === 3) value += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        value += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      pixels[y * stride + x] = value & 0xff;
    }
  }
  return { width, height, channels, pixels };
}

// How many distinct colours (quantised) and how far from the most common one.
function pictureStats(png) {
  const counts = new Map();
  for (let i = 0; i < png.width * png.height; i++) {
    const o = i * png.channels;
    const key = ((png.pixels[o] >> 3) << 10) | ((png.pixels[o + 1] >> 3) << 5) | (png.pixels[o + 2] >> 3);
    counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  const top = Math.max(...counts.values());
  return { colours: counts.size, otherShare: 1 - top / (png.width * png.height) };
}

async function screenshot(page, name) {
  const png = await page.locator("#canvas").screenshot();
  if (shots) writeFileSync(join(shots, `${name}.png`), png);
  return decodePng(png);
}

// ---- Waiting on the game.
async function waitFor(page, what, predicate, timeoutMs) {
  const start = Date.now();
  let last = null;
  while (Date.now() - start < timeoutMs) {
    last = await page.evaluate(() => (window.ledgerdash ? window.ledgerdash.state() : null)).catch(() => null);
    if (last && predicate(last)) return last;
    await page.waitForTimeout(100);
  }
  throw new Error(`timed out waiting for ${what}; last state: ${JSON.stringify(last)}`);
}

async function button(page, method) {
  return (await page.evaluate(() => window.ledgerdash.buttons())).find((b) => b.method === method);
}

async function tap(page, at) {
  await page.touchscreen.tap(at.x, at.y);
}

// A one-finger drag through the browser's touch events (what a phone sends).
async function touchDrag(cdp, from, to, steps, stepMs) {
  const point = (p) => [{ x: p.x, y: p.y, id: 1, radiusX: 4, radiusY: 4, force: 1 }];
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: point(from) });
  for (let i = 1; i <= steps; i++) {
    const t = i / steps;
    await cdp.send("Input.dispatchTouchEvent", {
      type: "touchMove",
      touchPoints: point({ x: from.x + (to.x - from.x) * t, y: from.y + (to.y - from.y) * t }),
    });
    await new Promise((r) => setTimeout(r, stepMs));
  }
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
}

// `bytesPerSecond` slows the download as a phone's network would, so that the loading
// bar is seen part way even where loopback delivers everything at once.
async function openGame(context, query, bytesPerSecond = 0) {
  const page = await context.newPage();
  const log = [];
  page.on("console", (m) => log.push(m.text()));
  page.on("pageerror", (e) => log.push(`pageerror: ${e.message}`));
  if (bytesPerSecond > 0) {
    const cdp = await context.newCDPSession(page);
    await cdp.send("Network.enable");
    await cdp.send("Network.emulateNetworkConditions",
      { offline: false, latency: 20, downloadThroughput: bytesPerSecond, uploadThroughput: -1 });
  }
  await page.goto(url + query);
  page.log = log;
  return page;
}

const browser = await chromium.launch({
  executablePath,
  // WebGL2 without a GPU: ANGLE on SwiftShader.
  args: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist"],
});
let page = null;
async function phoneContext() {
  const context = await browser.newContext({
    viewport: { width: 360, height: 740 },
    deviceScaleFactor: 2,
    isMobile: true,
    hasTouch: true,
  });
  // Haptics: record what the game asks navigator.vibrate to play; and the loading
  // bar's widths as the content arrives.
  await context.addInitScript(() => {
    window.loadingWidths = [];
    new MutationObserver(() => {
      const fill = document.getElementById("fill");
      if (fill && fill.style.width) window.loadingWidths.push(parseFloat(fill.style.width));
    }).observe(document, { subtree: true, attributes: true, attributeFilter: ["style"] });
    // Audio as phones allow it: suspended until a tap (headless Chromium lets any page
    // play, so the test holds a new context back itself).
    if (window.AudioContext) {
      const Real = window.AudioContext;
      window.AudioContext = class extends Real {
        constructor(...options) {
          super(...options);
          this.suspend();
        }
      };
    }
    window.vibrations = [];
    navigator.vibrate = (pattern) => {
      window.vibrations.push(pattern);
      return true;
    };
  });
  return context;
}

async function tapToStart(page) {
  const ready = await waitFor(page, "the tap-to-start control", (s) => s.buttons.some((b) => b.method === "TappedToStart"), 60000);
  await tap(page, await button(page, "TappedToStart"));
  await waitFor(page, "the level to start after the tap", (s) => s.state === "Started", 10000);
  return ready;
}

// The HUD's groups from ledgerdash.ui(): each inside the canvas's safe area (and in the
// top fifth of a portrait screen), none over another.
const hudGroups = ["Canvas/HUD Area/Level Text", "Canvas/HUD Area/In-Level UI/Money Bar",
  "Canvas/HUD Area/In-Level UI/Ending Preview", "Canvas/Gold Area/Gold Stat", "Canvas/Settings/Settings Button"];
function uiOutside(ui, elements, topFifth = false) {
  const [w, h] = ui.screen;
  const [left, top, right, bottom] = ui.safeArea;
  return elements.filter((e) => e.rect[0] < left - 0.5 || e.rect[2] > w - right + 0.5 || e.rect[1] < bottom - 0.5 ||
    e.rect[3] > h - top + 0.5 || (topFifth && e.rect[1] < h * 0.8));
}
function hudLayout(ui) {
  const groups = hudGroups.map((prefix) => ui.elements.filter((e) => e.path.startsWith(prefix)));
  const hud = groups.flat();
  const outside = uiOutside(ui, hud, ui.screen[1] > ui.screen[0]);
  const overlaps = [];
  groups.forEach((group, i) => groups.slice(i + 1).flat().forEach((o) => group.forEach((e) => {
    if (e.rect[0] < o.rect[2] && o.rect[0] < e.rect[2] && e.rect[1] < o.rect[3] && o.rect[1] < e.rect[3]) overlaps.push(`${e.path} / ${o.path}`);
  })));
  const detail = `${ui.screen.join("x")}, safe area ${ui.safeArea.join(",")}, ${hud.length} elements` +
    `${outside.length ? `; outside: ${outside.map((e) => e.path).join(", ")}` : ""}` +
    `${overlaps.length ? `; overlapping: ${overlaps.join(", ")}` : ""}`;
  return { ok: hud.length >= 8 && outside.length === 0 && overlaps.length === 0, detail };
}

// Turns the page's window (a phone or tablet turned, with the window's safe-area insets
// in CSS pixels, as env(safe-area-inset-*) reports them) and waits until the game has
// laid itself out on the new canvas with the insets it reaches.
async function turn(page, width, height, insets, expectedSafeArea) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Emulation.setSafeAreaInsetsOverride", { insets });
  await page.setViewportSize({ width, height });
  const ratio = await page.evaluate(() => devicePixelRatio);
  const screen = [Math.round(width * ratio), Math.round(height * ratio)];
  await page.waitForFunction(([screen, safeArea]) => {
    const ui = window.ledgerdash.ui();
    return ui && ui.screen[0] === screen[0] && ui.screen[1] === screen[1] && ui.safeArea.every((v, i) => Math.abs(v - safeArea[i]) < 0.5);
  }, [screen, expectedSafeArea], { timeout: 10000 }).catch(() => {});
  await cdp.detach();
  return page.evaluate(() => window.ledgerdash.ui());
}

// Whether the canvas covers the whole window.
function fillsWindow(page) {
  return page.evaluate(() => {
    const r = document.querySelector("#canvas").getBoundingClientRect();
    return Math.abs(r.left) < 0.5 && Math.abs(r.top) < 0.5 && Math.abs(r.width - innerWidth) < 0.5 && Math.abs(r.height - innerHeight) < 0.5;
  });
}

try {
  if (shots) mkdirSync(shots, { recursive: true });

  // 1. Start-up: the level loads from the splash and the canvas shows it.
  const touchContext = await phoneContext();
  page = await openGame(touchContext, "", 512 * 1024);
  const loaded = await waitFor(page, "the level to load", (s) => s.state === "Loaded", 60000);
  check(true, `level ${loaded.levelNo} loaded from the splash`);
  const canvasSize = await page.evaluate(() => {
    const c = document.querySelector("#canvas");
    return { width: c.width, height: c.height, css: c.getBoundingClientRect().width, dpr: devicePixelRatio };
  });
  check(canvasSize.width === Math.round(canvasSize.css * canvasSize.dpr),
    "the canvas has the screen's device pixels", `${canvasSize.width}x${canvasSize.height} at ratio ${canvasSize.dpr}`);
  await page.waitForTimeout(500);
  const loadingBar = await page.evaluate(() => ({ done: document.getElementById("loading").classList.contains("done"), widths: window.loadingWidths }));
  check(loadingBar.done && loadingBar.widths.some((w) => w > 0 && w < 100),
    "a loading bar followed the download and went away", loadingBar.widths.slice(0, 6).join(" "));
  const first = pictureStats(await screenshot(page, "1-loaded"));
  check(first.colours > 8 && first.otherShare > 0.02, "the canvas is not blank",
    `${first.colours} colours, ${(first.otherShare * 100).toFixed(1)}% off the main one`);

  // 2. A tap starts the level; a one-finger touch drag moves the runner sideways.
  const beforeTap = (await page.evaluate(() => window.ledgerdash.state())).audio;
  const ready = await tapToStart(page);
  check(ready.runnerX !== null, "a tap pressed the tap-to-start control of a level with a runner");
  // The tap starts the page's audio (browsers allow it only after one), and sounds play.
  const heard = await waitFor(page, "the page's audio to run", (s) => s.audio.context === "running" && s.audio.sounds > 0, 5000);
  check(heard.audio.device === "openal" && beforeTap.context === "suspended" && beforeTap.sounds === 0,
    "the tap starts the page's audio and sounds are played",
    `before the tap ${beforeTap.context}, ${beforeTap.sounds} sounds; after ${heard.audio.context}, ${heard.audio.sounds}`);
  const xBefore = (await page.evaluate(() => window.ledgerdash.state())).runnerX;
  const cdp = await page.context().newCDPSession(page);
  await touchDrag(cdp, { x: 180, y: 600 }, { x: 60, y: 600 }, 12, 30);
  await page.waitForTimeout(300);
  const xAfter = (await page.evaluate(() => window.ledgerdash.state())).runnerX;
  check(xAfter < xBefore - 0.3, "a touch drag to the left moves the runner left", `${xBefore} -> ${xAfter}`);
  await touchDrag(cdp, { x: 100, y: 600 }, { x: 300, y: 600 }, 12, 30);
  await page.waitForTimeout(300);
  const xRight = (await page.evaluate(() => window.ledgerdash.state())).runnerX;
  check(xRight > xAfter + 0.3, "a touch drag to the right moves it right", `${xAfter} -> ${xRight}`);
  // A second finger does not steer while the first is down.
  const held = { x: 180, y: 650, id: 1, radiusX: 4, radiusY: 4, force: 1 };
  const xHeld = (await page.evaluate(() => window.ledgerdash.state())).runnerX;
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [held] });
  await page.waitForTimeout(100);
  for (let i = 0; i <= 12; i++) {
    const second = { x: 330 - i * 25, y: 550, id: 2, radiusX: 4, radiusY: 4, force: 1 };
    await cdp.send("Input.dispatchTouchEvent", { type: i === 0 ? "touchStart" : "touchMove", touchPoints: [held, second] });
    await page.waitForTimeout(30);
  }
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [held] });
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await page.waitForTimeout(300);
  const xSecond = (await page.evaluate(() => window.ledgerdash.state())).runnerX;
  // The second finger sweeps most of the screen to the left: had it steered, the runner
  // would be at its left limit. On a slow machine more of the level passes meanwhile, and
  // the track may move the runner a little by itself (stairs pull it to the middle).
  check(xSecond > xHeld - 1.5 && xSecond > -1.5, "a second finger does not steer while the first is down",
    `${xHeld} -> ${xSecond}`);
  const scroll = await page.evaluate(() => [scrollX, scrollY]);
  check(scroll[0] === 0 && scroll[1] === 0, "the page does not scroll on a drag");
  await screenshot(page, "2-dragged");

  // A hidden page pauses the game; shown again, it goes on.
  const setHidden = (hidden) => page.evaluate((hidden) => {
    Object.defineProperty(document, "hidden", { configurable: true, get: () => hidden });
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (hidden ? "hidden" : "visible") });
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
  await setHidden(true);
  const hiddenAt = (await page.evaluate(() => window.ledgerdash.state())).frame;
  await page.waitForTimeout(700);
  const stillAt = await page.evaluate(() => window.ledgerdash.state());
  check(stillAt.paused && stillAt.frame === hiddenAt, "a hidden page pauses the game", `frame ${hiddenAt} -> ${stillAt.frame}`);
  check(stillAt.audio.context === "suspended", "a hidden page suspends its audio", stillAt.audio.context);
  await setHidden(false);
  await page.waitForTimeout(700);
  const goesOn = await page.evaluate(() => window.ledgerdash.state());
  // On a slow machine the level may reach its end meanwhile: that too is the game going on.
  check(!goesOn.paused && goesOn.frame > hiddenAt && (goesOn.state === "Started" || goesOn.state === "Ended"),
    "shown again, it goes on", `frame ${hiddenAt} -> ${goesOn.frame}, ${goesOn.state}`);
  check(goesOn.audio.context === "running", "shown again, its audio runs again", goesOn.audio.context);
  // A lost drawing context (a phone reclaiming the GPU) comes back and draws again.
  const lose = await page.evaluateHandle(() => document.querySelector("#canvas").getContext("webgl2").getExtension("WEBGL_lose_context"));
  await lose.evaluate((e) => e.loseContext());
  await page.waitForTimeout(300);
  await lose.evaluate((e) => e.restoreContext());
  await page.waitForTimeout(800);
  const back = pictureStats(await screenshot(page, "2-context-back"));
  check(back.colours > 8 && back.otherShare > 0.02 && page.log.some((l) => l.includes("drawing context is back")),
    "a lost drawing context comes back and draws", `${back.colours} colours`);
  await touchContext.close();

  // The mouse plays too, on a desktop browser's landscape window (a portrait column).
  const desktop = await browser.newContext({ viewport: { width: 1000, height: 700 } });
  page = await openGame(desktop, "");
  const column = await page.evaluate(() => document.querySelector("#canvas").getBoundingClientRect().width);
  check(column < 1000 * 0.6, "a landscape window shows a portrait column", `${column} px wide`);
  await waitFor(page, "the tap-to-start control", (s) => s.buttons.some((b) => b.method === "TappedToStart"), 60000);
  const startButton = await button(page, "TappedToStart");
  await page.mouse.click(startButton.x, startButton.y);
  await waitFor(page, "the level to start after a click", (s) => s.state === "Started", 10000);
  const mouseFrom = (await page.evaluate(() => window.ledgerdash.state())).runnerX;
  await page.mouse.move(500, 550);
  await page.mouse.down();
  await page.mouse.move(380, 550, { steps: 12 });
  await page.mouse.up();
  await page.waitForTimeout(300);
  const mouseTo = (await page.evaluate(() => window.ledgerdash.state())).runnerX;
  check(mouseTo < mouseFrom - 0.3, "a click starts the level and a mouse drag steers", `${mouseFrom} -> ${mouseTo}`);
  // A desktop window made taller than wide is played whole.
  await page.setViewportSize({ width: 700, height: 1000 });
  await page.waitForTimeout(100);
  check(await fillsWindow(page), "a portrait desktop window is played in the whole window");
  await desktop.close();

  // A tablet held upright (4:3) plays in its whole screen, as a phone does, and so it
  // does turned sideways.
  const tablet = await browser.newContext({ viewport: { width: 768, height: 1024 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  page = await openGame(tablet, "");
  await tapToStart(page);
  await page.waitForTimeout(500);
  const tabletUi = await page.evaluate(() => window.ledgerdash.ui());
  const tabletHud = hudLayout(tabletUi);
  check(await fillsWindow(page) && tabletUi.screen.join("x") === "1536x2048" && tabletHud.ok,
    "a 768x1024 tablet plays in its whole screen, the HUD in the top fifth, nothing over anything", tabletHud.detail);
  await screenshot(page, "8-tablet");
  const tabletSideways = await turn(page, 1024, 768, {}, [0, 0, 0, 0]);
  const tabletSidewaysHud = hudLayout(tabletSideways);
  check(await fillsWindow(page) && tabletSideways.screen.join("x") === "2048x1536" && tabletSidewaysHud.ok,
    "turned sideways it still plays in its whole screen, the HUD clear", tabletSidewaysHud.detail);
  await screenshot(page, "8-tablet-landscape");
  await tablet.close();

  // 3. A level steered by an autopilot plays to its end and shows the end screen.
  const autopilotContext = await phoneContext();
  page = await openGame(autopilotContext, `?autopilot=seek-money&speed=${speed}`);
  const levelBefore = (await tapToStart(page)).levelNo;
  // Mid-level the browser's storage is cleared (the site's data deleted in the browser's
  // settings): the page's connections to its stores are closed under it.
  await page.waitForTimeout(1000);
  const failuresBeforeClearing = (await page.evaluate(() => window.ledgerdash.storage())).failures;
  const clearing = await autopilotContext.newCDPSession(page);
  await clearing.send("Storage.clearDataForOrigin", { origin: new URL(url).origin, storageTypes: "indexeddb" });
  await clearing.detach();
  const storesLeft = await page.evaluate(async () => (await indexedDB.databases()).map((d) => d.name));
  const ended = await waitFor(page, "the level to end", (s) => s.state === "Ended", 240000);
  check(true, `level ${levelBefore} ended: ${ended.result}${ended.ending ? `, ${ended.ending}` : ""}`);
  const next = ended.result === "Win" ? "NextButtonTapped" : "TryAgainButtonTapped";
  const shown = await waitFor(page, "the end screen and its button",
    (s) => s.endScreen && s.buttons.some((b) => b.method === next), 30000);
  check(shown.endScreen, "the end screen shows");
  await screenshot(page, "3-end-screen");
  const vibrations = await page.evaluate(() => window.vibrations);
  check(vibrations.length > 0, "haptics played on navigator.vibrate", JSON.stringify(vibrations.slice(0, 4)));
  const saved = ended.result === "Win" ? levelBefore + 1 : levelBefore;
  await waitFor(page, "the saved level", (s) => s.levelNo === saved, 10000);
  // The win after the clearing is in the store again.
  await page.waitForFunction(() => window.ledgerdash.saved(), null, { timeout: 10000 }).catch(() => {});
  const storedLevel = await page.evaluate(() => new Promise((resolve) => {
    const open = indexedDB.open("/data");
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains("FILE_DATA")) {
        db.close();
        resolve(null);
        return;
      }
      const get = db.transaction("FILE_DATA").objectStore("FILE_DATA").get("/data/Player.json");
      get.onsuccess = () => {
        db.close();
        resolve(get.result ? JSON.parse(new TextDecoder().decode(get.result.contents)).gameData.level : null);
      };
      get.onerror = () => resolve(null);
    };
    open.onerror = () => resolve(null);
  }));
  const clearedStorage = await page.evaluate(() => window.ledgerdash.storage());
  check(!storesLeft.includes("/data") && ended.result === "Win" && storedLevel === levelBefore + 1,
    "the browser's storage cleared mid-level: the win after it is saved",
    `stores left after clearing: [${storesLeft.join(", ")}]; ${ended.result}; stored level ${storedLevel}; ` +
    `failed write-backs ${failuresBeforeClearing} -> ${clearedStorage.failures}`);

  // The phone turned sideways at the end screen, with side insets: the card hangs inside
  // them, its buttons with it.
  const cardUpright = await page.evaluate(() => window.ledgerdash.ui());
  const cardSideways = await turn(page, 740, 360, { left: 44, right: 44, bottom: 21 }, [88, 0, 88, 42]);
  const card = cardSideways.elements.filter((e) => e.path.startsWith("Canvas/End Panel/Panel Area"));
  const cardOutside = uiOutside(cardSideways, card);
  const collect = (await page.evaluate(() => window.ledgerdash.buttons())).find((b) => b.method === "CollectButtonTapped");
  check(await fillsWindow(page) && card.length > 0 && cardOutside.length === 0 && collect && collect.x - collect.width / 2 >= 44,
    "turned to 740x360 with side insets, the end card and its collect button keep inside them",
    `${cardSideways.screen.join("x")}, safe area ${cardSideways.safeArea.join(",")}, ${card.length} elements` +
    `${cardOutside.length ? `; outside: ${cardOutside.map((e) => e.path).join(", ")}` : ""}`);
  await screenshot(page, "3-end-screen-landscape");
  await turn(page, 360, 740, {}, cardUpright.safeArea);
  await tap(page, await button(page, next));
  const following = await waitFor(page, "the level after the end screen",
    (s) => s.state === "Loaded" && (next === "TryAgainButtonTapped" || s.scene !== ended.scene), 60000);
  check(true, `a tap on the end screen's button loads ${following.scene}`);

  // 4. After a reload the game starts at the saved level.
  await page.waitForFunction(() => window.ledgerdash.saved(), null, { timeout: 10000 });
  await page.reload();
  const reloaded = await waitFor(page, "the game after the reload", (s) => s.state === "Loaded", 60000);
  check(reloaded.levelNo === saved && reloaded.scene === following.scene,
    `after a reload the saved level is ${saved}`, `level ${reloaded.levelNo}, ${reloaded.scene}`);

  // 5. Two tabs: the second waits and says so; it plays once the first is closed.
  const second = await openGame(autopilotContext, "");
  await second.waitForFunction(() => window.ledgerdash && window.ledgerdash.storage() && window.ledgerdash.storage().elsewhere,
    null, { timeout: 20000 });
  const waiting = await second.evaluate(() => ({ state: window.ledgerdash.state(), notice: window.ledgerdash.storage().notice }));
  check(waiting.state === null && /open in another tab/.test(waiting.notice ?? ""),
    "a second tab waits and says that the game is open elsewhere", waiting.notice);
  const scriptErrors = (p) => p.log.filter((l) => l.startsWith("pageerror"));
  const firstErrors = scriptErrors(page);
  await page.close();
  page = second;
  const taken = await waitFor(page, "the second tab to start once the first is closed", (s) => s.state === "Loaded", 60000);
  check(taken.levelNo === saved, `the second tab then plays from the saved level ${saved}`, `level ${taken.levelNo}`);

  // 6. A write-back that fails is tried again: saved() is false until it lands.
  await page.waitForFunction(() => window.ledgerdash.saved(), null, { timeout: 10000 });
  await page.evaluate(() => {
    // Refused once, the whole transaction with it, as a full store refuses it.
    const put = IDBObjectStore.prototype.put;
    let refused = false;
    IDBObjectStore.prototype.put = function (...rest) {
      if (refused) return put.apply(this, rest);
      refused = true;
      this.transaction.abort();
      throw new DOMException("refused once by the test", "QuotaExceededError");
    };
    window.ledgerdash.save();
  });
  await page.waitForFunction(() => window.ledgerdash.storage().failures > 0, null, { timeout: 10000 });
  const unsaved = await page.evaluate(() => window.ledgerdash.saved());
  await page.waitForFunction(() => window.ledgerdash.saved(), null, { timeout: 20000 }).catch(() => {});
  const resaved = await page.evaluate(() => window.ledgerdash.saved());
  check(!unsaved && resaved, "a failed write-back is tried again (saved() false, then true)", `${unsaved} -> ${resaved}`);

  // 7. A store that refuses the analytics file: the saves still land.
  // The stored save file's time, 0 without one; the test's connection is closed after,
  // so that it holds up no deletion of the database.
  const storedSave = () => page.evaluate(() => new Promise((resolve) => {
    const open = indexedDB.open("/data");
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains("FILE_DATA")) {
        db.close();
        resolve(0);
        return;
      }
      const get = db.transaction("FILE_DATA").objectStore("FILE_DATA").get("/data/Player.json");
      get.onsuccess = () => resolve(get.result ? get.result.timestamp.getTime() : 0);
      get.onerror = () => resolve(-1);
      db.close();  // once its reads are done
    };
    open.onerror = () => resolve(-1);
  }));
  // A connection closed under the game without a word (no "close" event): the write
  // that meets it opens the store again and writes at once, and nothing failed.
  const beforeClosed = { stamp: await storedSave(), failures: (await page.evaluate(() => window.ledgerdash.storage())).failures };
  await page.waitForTimeout(20);  // a later timestamp for the file
  await page.evaluate(() => {
    IDBFS.dbs["/data"].close();
    window.ledgerdash.save();
  });
  await page.waitForFunction(() => window.ledgerdash.saved(), null, { timeout: 10000 }).catch(() => {});
  const afterClosed = { stamp: await storedSave(), failures: (await page.evaluate(() => window.ledgerdash.storage())).failures };
  check(afterClosed.stamp > beforeClosed.stamp && afterClosed.failures === beforeClosed.failures,
    "a write that meets a closed connection opens the store again and writes",
    `save ${beforeClosed.stamp} -> ${afterClosed.stamp}, failures ${beforeClosed.failures} -> ${afterClosed.failures}`);

  // The database deleted by a script of the page's origin: the game lets go of it (else
  // the deletion would wait for it forever), and the next save makes it anew.
  const deleted = await page.evaluate(() => new Promise((resolve) => {
    const request = indexedDB.deleteDatabase("/data");
    request.onsuccess = () => resolve("deleted");
    request.onerror = () => resolve("failed");
    setTimeout(() => resolve("still waiting"), 5000);
  }));
  await page.evaluate(() => window.ledgerdash.save());
  await page.waitForFunction(() => window.ledgerdash.saved(), null, { timeout: 10000 }).catch(() => {});
  const remade = await storedSave();
  check(deleted === "deleted" && remade > 0, "the save's database deleted by a script: the next save makes it anew",
    `${deleted}; save ${remade}`);

  const savedBefore = await storedSave();
  await page.evaluate(() => {
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (...rest) {
      if (String(rest[1]).includes("analytics")) {
        this.transaction.abort();
        throw new DOMException("the analytics file is over the quota", "QuotaExceededError");
      }
      return put.apply(this, rest);
    };
  });
  await tapToStart(page);  // the level's start is an analytics event
  await page.waitForTimeout(300);
  await page.evaluate(() => window.ledgerdash.save());
  let savedAfter = savedBefore;
  for (let i = 0; i < 50 && savedAfter <= savedBefore; i++) {
    await page.waitForTimeout(100);
    savedAfter = await storedSave();
  }
  const analyticsRefused = page.log.some((l) => l.includes("Cannot save") && l.includes("analytics.jsonl"));
  check(analyticsRefused && savedAfter > savedBefore, "a refused analytics file holds back no save",
    `analytics refused: ${analyticsRefused}, save ${savedBefore} -> ${savedAfter}`);

  const errors = firstErrors.concat(scriptErrors(page));
  check(errors.length === 0, "no script errors", errors.join("; "));
  await page.close();

  // 8. The browser's storage failing at start-up, then working: the game plays unsaved
  // and says so, and once the store reads it plays on from the stored save.
  page = await autopilotContext.newPage();
  page.log = [];
  page.on("console", (m) => page.log.push(m.text()));
  await page.addInitScript(() => {
    if (sessionStorage.getItem("storage-failed-once")) return;
    const open = IDBFactory.prototype.open;
    let refusals = 2;  // the first read of both stores
    IDBFactory.prototype.open = function (...rest) {
      if (refusals-- > 0) {
        if (refusals === 0) sessionStorage.setItem("storage-failed-once", "1");
        throw new Error("storage unavailable for a moment");
      }
      return open.apply(this, rest);
    };
  });
  await page.goto(url);
  const restored = await waitFor(page, "the stored save after the storage came back",
    (s) => s.state === "Loaded" && s.levelNo === saved, 60000).catch((e) => ({ error: e.message }));
  const unread = page.log.some((l) => l.includes("cannot be read from the browser's storage"));
  check(unread && restored.levelNo === saved, "storage unreadable at start-up, then readable: the stored save is still there",
    `unreadable logged: ${unread}; ${JSON.stringify(restored).slice(0, 120)}`);
  await autopilotContext.close();

  // 9. Without Web Locks (a page over http on the local network) the tabs ask each other.
  const lockless = await phoneContext();
  await lockless.addInitScript(() => Object.defineProperty(Navigator.prototype, "locks", { get: () => undefined }));
  const firstTab = await openGame(lockless, "");
  await waitFor(firstTab, "the first tab without Web Locks", (s) => s.state === "Loaded", 60000);
  page = await openGame(lockless, "");
  await page.waitForFunction(() => window.ledgerdash && window.ledgerdash.storage() && window.ledgerdash.storage().elsewhere,
    null, { timeout: 20000 }).catch(() => {});
  const asked = await page.evaluate(() => ({ state: window.ledgerdash.state(), storage: window.ledgerdash.storage() }));
  await firstTab.close({ runBeforeUnload: true });
  const after = await waitFor(page, "the second tab once the first is gone", (s) => s.state === "Loaded", 60000)
    .catch((e) => ({ error: e.message }));
  check(asked.state === null && asked.storage && asked.storage.elsewhere && after.state === "Loaded",
    "without Web Locks a second tab waits, and plays once the first is gone", JSON.stringify(asked.storage));
  await lockless.close();

  // 10. Where the browser's storage refuses everything, the game plays and says so.
  const refused = await phoneContext();
  await refused.addInitScript(() => {
    IDBFactory.prototype.open = function () {
      throw new Error("storage refused by the test");
    };
  });
  page = await openGame(refused, "");
  await tapToStart(page);
  check(page.log.some((l) => l.includes("cannot be read from the browser's storage") && l.includes('"level":"error"')),
    "the saved data that could not be read is logged");
  const refusedNotice = await page.evaluate(() => window.ledgerdash.storage().notice);
  check(/nothing is saved/.test(refusedNotice ?? ""), "and the page says that nothing is saved", refusedNotice);
  await refused.close();

  // 13. With a collector address on the page (loopback only), the events reach a real
  // collector (`ledgerdash collect --collector-exe`), which answers the page's CORS
  // preflight, checks the content's key and stores them.
  if (args["collector-exe"]) {
    const store = mkdtempSync(join(tmpdir(), "ledger-web-store-"));
    const collector = spawn(args["collector-exe"], ["collect", "--store", store, "--listen", "127.0.0.1:0",
      "--api-key", "ledger-dash-analytics-dev"], { stdio: ["ignore", "pipe", "inherit"] });
    const listening = await new Promise((done) => {
      let text = "";
      collector.stdout.on("data", (chunk) => {
        text += chunk;
        if (text.includes("\n")) done(text);
      });
      collector.on("exit", () => done(text));
    });
    const address = /http:\/\/127\.0\.0\.1:\d+/.exec(listening)?.[0];
    check(Boolean(address), "the collector listens on the loopback address", listening.trim());
    const stored = () => readdirSync(store).filter((day) => day.startsWith("date="))
      .flatMap((day) => readdirSync(join(store, day)).map((part) => readFileSync(join(store, day, part), "utf8")))
      .join("").split("\n").filter(Boolean).map((line) => JSON.parse(line));
    if (address) {
      const sending = await phoneContext();
      page = await openGame(sending, `?collector=${address}`);
      await tapToStart(page);
      for (let i = 0; i < 100 && !stored().some((e) => e.event === "Level_start"); i++) await page.waitForTimeout(100);
      const start = stored().find((e) => e.event === "Level_start");
      check(start && start.platform === "web" && /^[0-9a-f]{32}$/.test(start.player) && /^[0-9a-f]{32}$/.test(start.batch)
        && start.seq >= 0, "the page sends its events to a collector on the loopback address, which stores them",
        start ? JSON.stringify(start) : page.log.filter((line) => /nalytics|collector/.test(line)).slice(-3).join(" | "));
      await sending.close();
    }
    collector.kill("SIGTERM");
    await new Promise((done) => (collector.exitCode !== null ? done() : collector.on("exit", done)));
    rmSync(store, { recursive: true, force: true });
  } else {
    check(false, "the page sends its events to a collector", "no --collector-exe given");
  }

  // 7. A browser without audio plays silently and says so once.
  const mute = await phoneContext();
  await mute.addInitScript(() => {
    delete window.AudioContext;
    delete window.webkitAudioContext;
  });
  page = await openGame(mute, "");
  const silent = await tapToStart(page);
  const said = page.log.filter((l) => l.includes("plays without sound"));
  check(said.length === 1 && silent.audio.device === "silent", "a page without audio plays silently and logs one line",
    `${said.length} lines, device ${silent.audio.device}`);
  await mute.close();

  // 11. A 19.5:9 phone at pixel ratio 3: the HUD hangs from the top, and the frame rate.
  const phone = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  page = await openGame(phone, "?autopilot=seek-money");
  await tapToStart(page);
  // Its notch and home indicator, as such a phone's browser reports them.
  const ui = await turn(page, 390, 844, { top: 47, bottom: 34 }, [0, 141, 0, 102]);
  const upright = hudLayout(ui);
  check(ui.screen[0] === 1170 && ui.screen[1] === 2532 && ui.safeArea.join(",") === "0,141,0,102" && upright.ok,
    "the HUD lies below the notch in the top fifth of a 390x844 phone at ratio 3, nothing over anything", upright.detail);
  await screenshot(page, "6-phone-ratio-3");
  const fps = await page.evaluate(() => new Promise((resolve) => {
    let frames = 0;
    const start = performance.now();
    const count = (now) => {
      frames++;
      if (now - start < 5000) requestAnimationFrame(count);
      else resolve(frames / ((now - start) / 1000));
    };
    requestAnimationFrame(count);
  }));
  check(fps > 0, `frames per second at 390x844, pixel ratio 3: ${fps.toFixed(1)}`);

  // Turned sideways, the notch and the rounded corners at the left and right: the canvas
  // fills the window as the phone's own landscape does and keeps clear of the insets,
  // the HUD inside them and nothing over anything.
  const sideways = await turn(page, 844, 390, { left: 47, right: 47, bottom: 21 }, [141, 0, 141, 63]);
  const sidewaysHud = hudLayout(sideways);
  check(await fillsWindow(page) && sideways.screen[0] === 2532 && sideways.safeArea.join(",") === "141,0,141,63" && sidewaysHud.ok,
    "turned to 844x390 with side insets, the canvas fills the window and the HUD keeps inside them, nothing over anything",
    sidewaysHud.detail);
  await screenshot(page, "7-phone-landscape");
  await turn(page, 390, 844, {}, [0, 0, 0, 0]);

  // 12. Offline: the service worker has the build; the server stops and the page still plays.
  if (args["server-pid"]) {
    const controlled = await page.waitForFunction(() => !!navigator.serviceWorker.controller, null, { timeout: 30000 })
      .then(() => true, () => false);
    check(controlled, "a service worker controls the page");
    process.kill(Number(args["server-pid"]));
    await page.waitForTimeout(300);
    const gone = await fetch(url).then(() => false, () => true);
    await page.reload();
    const offline = await waitFor(page, "the game to load offline", (s) => s.state === "Loaded", 60000);
    check(gone && offline.levelNo >= 1, "with the server stopped, the page reloads and loads the level from the cache",
      `level ${offline.levelNo}, ${offline.scene}`);
    await tapToStart(page);
    check(true, "and it plays offline");
  }
  await phone.close();
} catch (error) {
  check(false, "the browser test ran to its end", error.message);
  if (page && page.log) console.log(page.log.slice(-30).join("\n"));
} finally {
  await browser.close();
}
console.log(failures === 0 ? "web test: all checks passed" : `web test: ${failures} check(s) failed`);
process.exit(failures === 0 ? 0 : 1);
