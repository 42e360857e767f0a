// Figures of the web page in Debian's headless Chromium on a local server
// (make bench-web): page load to the first full frame on a first visit and
// on a second one (the site from its service worker's cache), key to the
// frame in the page at a desk and on a phone-sized viewport, the site's
// size, the main thread's busy time while the program waits for a key, and
// its time per key with small saves and with 8 MB ones; the floor page (the
// first screen's rows, style sheet and font alone) against it, and the last
// window of a folder write (the file's last read to close()). Prints a
// Markdown table; no figure is asserted.
//   node bench/web.mjs [SITE]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

import { chooseFiles, launch, openPage, serveSite, threeSaves, waitForText } from '../tests/web/harness.mjs';

const site = process.argv[2] || process.env.BMLEVEL_SITE || 'build-web/site';
const LOADS = 15, KEYS = 60, WAIT_MS = 5000, BIG_SAVE = 8 * 1024 * 1024;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const ms = (value) => value.toFixed(1) + ' ms';

// The site's files, raw and each gzipped at the highest level, as a static
// host that compresses would send them.
function siteSize() {
  let raw = 0, gzipped = 0;
  for (const name of fs.readdirSync(site)) {
    const bytes = fs.readFileSync(path.join(site, name));
    raw += bytes.length;
    gzipped += zlib.gzipSync(bytes, { level: 9 }).length;
  }
  return { raw, gzipped };
}

// A floor for the page: a static page that draws the same 25 rows (the
// program's first screen, as the page drew them) with the same style sheet
// and font, and nothing else: no program, no script but a time mark.
function floorSite(rows) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'bmlevel-floor-'));
  const font = fs.readdirSync(site).find((name) => /^screen-font\.woff2?$/.test(name));
  for (const name of ['style.css', font]) fs.copyFileSync(path.join(site, name), path.join(folder, name));
  fs.writeFileSync(path.join(folder, 'index.html'), `<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>The floor: the first screen alone</title>
<link rel="stylesheet" href="style.css">
<link rel="preload" href="${font}" as="font" type="font/${font.split('.').pop()}" crossorigin>
</head>
<body>
<main><div id="stage"><pre id="screen">${rows}</pre></div></main>
<script>
window.firstPaint = new Promise((resolve) => {
  const framed = performance.now();
  document.fonts.ready.then(() => requestAnimationFrame(() => resolve({ framed, painted: performance.now() })));
});
</script>
</body>
</html>
`);
  return folder;
}

// The files of a folder, each gzipped at the highest level.
function gzippedSize(folder) {
  return fs.readdirSync(folder).reduce((total, name) => total + zlib.gzipSync(fs.readFileSync(path.join(folder, name)), { level: 9 }).length, 0);
}

const server = await serveSite(site);
const browser = await launch();
try {
  // Page load to the first full frame: from the start of the navigation to
  // the moment the program's first screen is in the page, then to the next
  // animation frame once the screen's font is loaded (the first paint that
  // can show it).
  const loads = [], painted = [], again = [], againPainted = [], steps = [];
  for (let i = 0; i < LOADS; ++i) {
    const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
    const page = await context.newPage();
    await context.addInitScript(() => {
      // When the code's compilation began and ended, and its instance was made.
      window.codeTimes = {};
      for (const name of ['compileStreaming', 'compile', 'instantiate']) {
        const original = WebAssembly[name];
        WebAssembly[name] = function (...args) {
          window.codeTimes[name] ??= performance.now();
          return original.apply(this, args).then((result) => {
            window.codeTimes[name + 'Done'] ??= performance.now();
            return result;
          });
        };
      }
      new MutationObserver(() => {
        const screen = document.getElementById('screen');
        if (!screen || window.firstPaint) return;
        window.firstPaint = new Promise((resolve) => {
          const check = () => {
            if (!screen.dataset.frames) return requestAnimationFrame(check);
            const framed = window.bmlevelTimes.firstFrame;
            // With its font: the glyphs are not drawn before it is there.
            document.fonts.ready.then(() => requestAnimationFrame(() => resolve({ framed, painted: performance.now() })));
          };
          check();
        });
      }).observe(document, { childList: true, subtree: true });
    });
    await page.goto(server.url);
    const times = await page.evaluate(() => window.firstPaint);
    loads.push(times.framed);
    painted.push(times.painted);
    // The second visit, in a new tab once the worker has the site.
    await page.evaluate(async () => {
      await navigator.serviceWorker.ready;
      if (!navigator.serviceWorker.controller) {
        await new Promise((resolve) => navigator.serviceWorker.addEventListener('controllerchange', resolve, { once: true }));
      }
    });
    await page.close();
    const second = await context.newPage();
    const response = await second.goto(server.url);
    if (!response.fromServiceWorker()) throw new Error('the second visit did not come from the worker');
    const secondTimes = await second.evaluate(() => window.firstPaint);
    again.push(secondTimes.framed);
    againPainted.push(secondTimes.painted);
    steps.push(await second.evaluate(() => {
      const file = (name) => performance.getEntriesByType('resource').find((entry) => entry.name.endsWith('/' + name));
      const code = window.codeTimes;
      return {
        page: performance.getEntriesByType('navigation')[0].responseEnd,
        files: Math.max(...['page.js', 'bmlevel.js', 'bmlevel.wasm'].map((name) => file(name).responseEnd)),
        compiling: code.compileStreaming ?? code.compile,
        compiled: code.compileStreamingDone ?? code.compileDone,
        streaming: code.compileStreaming !== undefined,
        instantiated: code.instantiateDone,
      };
    }));
    await context.close();
  }

  // The floor page, drawn from the program's first screen, loaded as the
  // page is (a fresh context each time).
  const firstScreen = await (async () => {
    const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
    const page = await openPage(context, server.url);
    const rows = await page.$eval('#screen', (screen) => screen.innerHTML);
    await context.close();
    return rows;
  })();
  const floorFolder = floorSite(firstScreen);
  const floorServer = await serveSite(floorFolder);
  const floorLoads = [], floorPainted = [];
  for (let i = 0; i < LOADS; ++i) {
    const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
    const page = await context.newPage();
    await page.goto(floorServer.url);
    const times = await page.evaluate(() => window.firstPaint);
    floorLoads.push(times.framed);
    floorPainted.push(times.painted);
    await context.close();
  }
  await floorServer.close();
  const floorGzipped = gzippedSize(floorFolder);
  fs.rmSync(floorFolder, { recursive: true, force: true });

  // The folder write's last window: from the page's last read of the file
  // (just before close(), to see whether another program wrote it) to the
  // call of close(), and close() itself, which replaces the file. A folder
  // of the origin's private file system stands in for the game's; the
  // patch is made and undone by turns, so that each Y writes.
  const folderWrites = await (async () => {
    const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
    await context.addInitScript(() => {
      window.showDirectoryPicker = async () => (await navigator.storage.getDirectory()).getDirectoryHandle('game', { create: true });
      window.writeTimes = [];
      let lastRead = 0;
      const arrayBuffer = Blob.prototype.arrayBuffer;
      Blob.prototype.arrayBuffer = function () {
        return arrayBuffer.call(this).then((bytes) => { lastRead = performance.now(); return bytes; });
      };
      const close = FileSystemWritableFileStream.prototype.close;
      FileSystemWritableFileStream.prototype.close = function () {
        const called = performance.now();
        return close.call(this).then(() => { window.writeTimes.push({ gap: called - lastRead, close: performance.now() - called }); });
      };
    });
    const page = await openPage(context, server.url);
    await page.evaluate(async (entries) => {
      const game = await (await navigator.storage.getDirectory()).getDirectoryHandle('game', { create: true });
      for (const [name, bytes] of entries) {
        const writable = await (await game.getFileHandle(name, { create: true })).createWritable();
        await writable.write(new Uint8Array(bytes));
        await writable.close();
      }
      window.writeTimes = [];
    }, [...threeSaves()].map(([name, bytes]) => [name, [...bytes]]));
    await page.click('#open-folder');
    await waitForText(page, 7, 6, 'SAVEGAM0.BM1 - Snake Logan');
    for (let i = 0; i < LOADS; ++i) {
      for (const key of ['2', 'd', i % 2 ? 'e' : 'h']) await page.keyboard.press(key);
      await waitForText(page, 15, 22, 'Is This What You Want?');
      await page.keyboard.press('y');
      await page.waitForFunction((n) => window.writeTimes.length > n, i);
      await waitForText(page, 9, 6, 'SAVEGAM2.BM1');
    }
    const times = await page.evaluate(() => window.writeTimes);
    await context.close();
    return times;
  })();

  // Key to frame: the bar moved down and up again on the slot list. From
  // the key event's time stamp to the frame in the page with its layout
  // done, and to the next animation frame.
  const keysIn = async (context) => {
    const page = await openPage(context, server.url);
    await chooseFiles(page, threeSaves());
    await waitForText(page, 7, 6, 'SAVEGAM0.BM1 - Snake Logan');
    await page.evaluate(() => {
      window.keyTimes = [];
      const screen = document.getElementById('screen');
      let pressed = 0;
      screen.addEventListener('keydown', (event) => { pressed = event.timeStamp; }, true);
      new MutationObserver(() => {
        if (!pressed) return;
        const at = pressed;
        pressed = 0;
        queueMicrotask(() => {
          void screen.offsetHeight;  // style and layout of the new frame
          const laidOut = performance.now() - at;
          requestAnimationFrame(() => window.keyTimes.push({ laidOut, animationFrame: performance.now() - at }));
        });
      }).observe(screen, { childList: true, subtree: true });
    });
    for (let i = 0; i < KEYS; ++i) {
      await page.keyboard.press(i % 2 ? 'ArrowUp' : 'ArrowDown');
      await page.waitForFunction((n) => window.keyTimes.length >= n, i + 1);
    }
    return { page, keyTimes: await page.evaluate(() => window.keyTimes) };
  };
  const phone = await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });
  const phoneKeyTimes = (await keysIn(phone)).keyTimes;
  await phone.close();
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  const { page, keyTimes } = await keysIn(context);

  // The main thread's busy time while the program waits for a key, and on
  // an empty page for comparison (what the browser does on its own).
  const busyOver = async (target) => {
    const session = await context.newCDPSession(target);
    await session.send('Performance.enable');
    const busy = async () => (await session.send('Performance.getMetrics')).metrics
      .find((metric) => metric.name === 'TaskDuration').value;
    await target.waitForTimeout(500);
    const before = await busy();
    await target.waitForTimeout(WAIT_MS);
    return (await busy()) - before;
  };
  const waiting = await busyOver(page);
  const blank = await context.newPage();
  await blank.goto('about:blank');
  const empty = await busyOver(blank);
  await context.close();

  // The main thread's time per key (DevTools' TaskDuration over a run of
  // keys, each waited for in the page) with the three saves as they are,
  // and with each of them 8 MB long: a key must cost the same.
  const busyPerKey = async (files) => {
    const keyContext = await browser.newContext({ viewport: { width: 1024, height: 768 } });
    const keyPage = await openPage(keyContext, server.url);
    await chooseFiles(keyPage, files);
    await waitForText(keyPage, 7, 6, 'SAVEGAM0.BM1 - Snake Logan');
    const session = await keyContext.newCDPSession(keyPage);
    await session.send('Performance.enable');
    const busy = async () => (await session.send('Performance.getMetrics')).metrics
      .find((metric) => metric.name === 'TaskDuration').value;
    await keyPage.waitForTimeout(500);
    const before = await busy();
    for (let i = 0; i < KEYS; ++i) {
      const frames = await keyPage.$eval('#screen', (screen) => Number(screen.dataset.frames));
      await keyPage.keyboard.press(i % 2 ? 'ArrowUp' : 'ArrowDown');
      await keyPage.waitForFunction((n) => Number(document.getElementById('screen').dataset.frames) > n, frames);
    }
    const perKey = ((await busy()) - before) / KEYS;
    await keyContext.close();
    return perKey;
  };
  const smallPerKey = await busyPerKey(threeSaves());
  const big = new Map([...threeSaves()].map(([name, bytes]) => {
    const grown = new Uint8Array(BIG_SAVE);
    grown.set(bytes);
    return [name, grown];
  }));
  const bigPerKey = await busyPerKey(big);

  const size = siteSize();
  const version = browser.version();
  console.log(`Headless Chromium ${version}, ${LOADS} loads, ${KEYS} keys, on http://127.0.0.1 (Node's server)\n`);
  console.log('| figure | median | aim |');
  console.log('|---|---|---|');
  console.log(`| page load to the first full frame in the page | ${ms(median(loads))} | under 150 ms |`);
  console.log(`| page load to the animation frame after it, font loaded | ${ms(median(painted))} | |`);
  console.log(`| second visit (the site from the worker's cache) to the first full frame | ${ms(median(again))} | under 60 ms |`);
  console.log(`| second visit to the animation frame after it | ${ms(median(againPainted))} | |`);
  console.log(`| key to the frame in the page, laid out | ${ms(median(keyTimes.map((t) => t.laidOut)))} | under 8 ms |`);
  console.log(`| key to the animation frame after it | ${ms(median(keyTimes.map((t) => t.animationFrame)))} | |`);
  console.log(`| the same on a phone (390 x 844, mobile emulation), laid out | ${ms(median(phoneKeyTimes.map((t) => t.laidOut)))} | under 8 ms |`);
  console.log(`| the same on a phone, to the animation frame after it | ${ms(median(phoneKeyTimes.map((t) => t.animationFrame)))} | |`);
  console.log(`| site with its worker and icons, raw | ${(size.raw / 1024).toFixed(1)} KB | |`);
  console.log(`| the same, each file gzipped (-9) | ${(size.gzipped / 1024).toFixed(1)} KB | under 100 KB |`);
  console.log(`| the floor page (the first screen's 25 rows, the style sheet and font alone), gzipped | ${(floorGzipped / 1024).toFixed(1)} KB | |`);
  console.log(`| page load to the first frame, the floor page | ${ms(median(floorLoads))} | |`);
  console.log(`| the same, to the animation frame after it | ${ms(median(floorPainted))} | |`);
  console.log(`| folder write: the file's last read to close() | ${ms(median(folderWrites.map((t) => t.gap)))} (at most ${ms(Math.max(...folderWrites.map((t) => t.gap)))}) | |`);
  console.log(`| folder write: close() itself | ${ms(median(folderWrites.map((t) => t.close)))} (at most ${ms(Math.max(...folderWrites.map((t) => t.close)))}) | |`);
  console.log(`| main thread busy over ${WAIT_MS / 1000} s of waiting for a key | ${ms(waiting * 1000)} | none |`);
  console.log(`| the same on an empty page (about:blank) | ${ms(empty * 1000)} | |`);
  console.log(`| main thread per key, three small saves | ${ms(smallPerKey * 1000)} | |`);
  console.log(`| main thread per key, three saves of 8 MB | ${ms(bigPerKey * 1000)} | as with small ones |`);

  // Where the second visit's time goes: each step's median time from the
  // start of the navigation.
  const step = (key) => ms(median(steps.map((times) => times[key])));
  console.log('\n| second visit, from the start of the navigation | median |');
  console.log('|---|---|');
  console.log(`| the page from the worker | ${step('page')} |`);
  console.log(`| its scripts and code from the worker | ${step('files')} |`);
  console.log(`| the code's compilation begun (${steps.every((times) => times.streaming) ? 'streaming' : 'not always streaming'}) | ${step('compiling')} |`);
  console.log(`| the code compiled | ${step('compiled')} |`);
  console.log(`| its instance made | ${step('instantiated')} |`);
  console.log(`| the first full frame in the page | ${ms(median(again))} |`);
  console.log(`| the animation frame after it | ${ms(median(againPainted))} |`);
} finally {
  await browser.close();
  await server.close();
}
