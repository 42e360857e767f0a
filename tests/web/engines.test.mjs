// The page in the two other browser engines, on the paths those browsers
// take (neither can open a folder): Firefox (Debian's firefox-esr, through
// puppeteer-core over WebDriver BiDi) and WebKit (WebKitGTK's MiniBrowser
// through its WebKitWebDriver and selenium-webdriver; it needs a display,
// which scripts/test-web gives it with xvfb-run). In each: save files
// chosen through the file input, a whole patch by keys with the download's
// bytes read from its Blob, what the live region said on the way (the same
// as in Chromium), the end, and a patch by taps where the driver can tap;
// and in Firefox, a minimum font size and forced colours.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import puppeteer from 'puppeteer-core';
import { Builder, By, Key } from 'selenium-webdriver';

import { COLUMNS, ROWS, folderOf, launch, oracle, patched, serveSite, threeSaves } from './harness.mjs';

const FIREFOX = process.env.BMLEVEL_FIREFOX || '/usr/bin/firefox-esr';
const WEBKIT_DRIVER = process.env.BMLEVEL_WEBKIT_DRIVER || '/usr/bin/WebKitWebDriver';
// WebKitGTK's MiniBrowser, in the library folder of the machine's architecture.
const MINIBROWSER = process.env.BMLEVEL_MINIBROWSER || fs.readdirSync('/usr/lib')
  .map((folder) => path.join('/usr/lib', folder, 'webkit2gtk-4.1', 'MiniBrowser')).find((file) => fs.existsSync(file));
const TIMEOUT = 20000;
const SLOT_ROW = 7, SLOT_COL = 6;     // slot n on row 7 + n
const LEVEL_ROW = 3, LEVEL_COL = 31;  // level item k on row 3 + k

// Run in the page before the saves are chosen: every text the live region
// is given, and every download's name and Blob.
function recorders() {
  window.announced = [];
  const region = document.getElementById('announce');
  new MutationObserver(() => {
    if (region.textContent) window.announced.push(region.textContent);
  }).observe(region, { childList: true, characterData: true, subtree: true });
  // The kinds of pointer that touched the page.
  window.pointerTypes = [];
  window.addEventListener('pointerdown', (event) => window.pointerTypes.push(event.pointerType), true);
  window.downloads = [];
  const blobs = new Map();
  const createObjectURL = URL.createObjectURL;
  URL.createObjectURL = function (blob) {
    const url = createObjectURL.call(URL, blob);
    blobs.set(url, blob);
    return url;
  };
  const click = HTMLAnchorElement.prototype.click;
  HTMLAnchorElement.prototype.click = function () {
    if (this.download && blobs.has(this.href)) {
      window.downloads.push({ name: this.download, blob: blobs.get(this.href) });
      return undefined;  // read by the test, not saved into the browser's folder
    }
    return click.call(this);
  };
}

// The download's name and bytes, once there is one.
async function readDownload(index) {
  const download = window.downloads[index];
  return download ? { name: download.name, bytes: [...new Uint8Array(await download.blob.arrayBuffer())] } : null;
}

const screenText = () => document.getElementById('screen').textContent;
function textAtIs(row, column, expected) {
  const line = document.getElementById('screen').textContent.split('\n')[row] || '';
  return [...line].slice(column, column + [...expected].length).join('') === expected;
}
function cellCentre(row, column, rows, columns) {
  const box = document.getElementById('screen').getBoundingClientRect();
  return { x: box.left + (column + 0.5) * box.width / columns, y: box.top + (row + 0.5) * box.height / rows };
}
function boxCentre(id) {
  const box = document.getElementById(id).getBoundingClientRect();
  return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
}

// A free port on the loopback address.
function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// ---- The engines, behind one small interface ----

// Firefox through puppeteer-core: a page per session; `prefs` are the
// player's settings.
async function firefox(prefs = {}) {
  const browser = await puppeteer.launch({ browser: 'firefox', executablePath: FIREFOX, headless: true,
    protocolTimeout: TIMEOUT, extraPrefsFirefox: prefs });
  return {
    async session({ width, height, touch = false }) {
      const page = await browser.newPage();
      const errors = [];
      page.on('pageerror', (error) => errors.push(String(error)));
      await page.setViewport({ width, height, isMobile: touch, hasTouch: touch });
      return {
        errors,
        goto: (url) => page.goto(url),
        evaluate: (fn, ...args) => page.evaluate(fn, ...args),
        chooseFiles: async (paths) => (await page.$('#saves')).uploadFile(...paths),
        press: (key) => page.keyboard.press(key),
        tap: (x, y) => page.touchscreen.tap(x, y),
        close: () => page.close(),
      };
    },
    close: () => browser.close(),
  };
}

// WebKit through its own WebDriver and MiniBrowser: a browser per session.
async function webkit() {
  const port = await freePort();
  const driverProcess = spawn(WEBKIT_DRIVER, [`--port=${port}`], { stdio: 'ignore' });
  const exited = new Promise((resolve) => driverProcess.on('exit', resolve));
  const KEYS = { Escape: Key.ESCAPE, Enter: Key.ENTER, ArrowDown: Key.ARROW_DOWN };
  const newDriver = async () => {
    for (let tries = 0; ; ++tries) {
      try {
        return await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities({
          browserName: 'MiniBrowser',
          'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] },
        }).build();
      } catch (error) {
        if (tries >= 200) throw error;  // the driver not listening yet
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
    }
  };
  return {
    async session({ width, height }) {
      const driver = await newDriver();
      await driver.manage().setTimeouts({ script: TIMEOUT });
      await driver.manage().window().setRect({ width, height });
      const evaluate = (fn, ...args) => driver.executeScript(`return (${fn}).apply(null, arguments);`, ...args);
      return {
        errors: [],
        goto: async (url) => {
          await driver.get(url);
          // Errors thrown by the page's code, as the other drivers report them.
          await evaluate(() => {
            window.pageErrors = [];
            window.addEventListener('error', (event) => window.pageErrors.push(String(event.message)));
            window.addEventListener('unhandledrejection', (event) => window.pageErrors.push(String(event.reason)));
          });
        },
        evaluate,
        chooseFiles: async (paths) => (await driver.findElement(By.id('saves'))).sendKeys(paths.join('\n')),
        press: (key) => driver.actions().sendKeys(KEYS[key] || key).perform(),
        pageErrors: () => evaluate(() => window.pageErrors),
        close: () => driver.quit(),
      };
    },
    close: async () => {
      driverProcess.kill();
      await exited;
    },
  };
}

// Chromium through Playwright, for what the others must match.
async function chromium() {
  const browser = await launch();
  return {
    async session({ width, height }) {
      const context = await browser.newContext({ viewport: { width, height } });
      const page = await context.newPage();
      return {
        errors: [],
        goto: (url) => page.goto(url),
        evaluate: (fn, ...args) => page.evaluate(`(${fn})(...${JSON.stringify(args)})`),
        chooseFiles: (paths) => page.setInputFiles('#saves', paths),
        press: (key) => page.keyboard.press(key),
        close: () => context.close(),
      };
    },
    close: () => browser.close(),
  };
}

// ---- The flows ----

async function waitUntil(session, fn, ...args) {
  const deadline = Date.now() + TIMEOUT;
  for (;;) {
    const value = await session.evaluate(fn, ...args);
    if (value) return value;
    if (Date.now() > deadline) throw new Error('timed out waiting for ' + fn.toString().slice(0, 200) + ' ' + JSON.stringify(args));
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}
const waitForText = (session, row, column, expected) => waitUntil(session, textAtIs, row, column, expected);
// Whether the menu's option of the bar's item is the one named.
function selectedIs(name) {
  const selected = document.querySelector('#menu [aria-selected="true"]');
  return selected !== null && selected.textContent === name;
}

// The page loaded, the recorders in, the three saves chosen and listed.
async function startWithThreeSaves(session, url, folder) {
  await session.goto(url);
  await waitUntil(session, () => document.getElementById('screen').dataset.frames !== undefined);
  await session.evaluate(recorders);
  await session.chooseFiles(fs.readdirSync(folder).sort().map((name) => path.join(folder, name)));
  await waitForText(session, SLOT_ROW, SLOT_COL, 'SAVEGAM0.BM1 - Snake Logan');
}

// A patch by keys, from the slot list to the download and on to the end:
// what it gave, for the test to check.
async function patchByKeys(session) {
  const steps = [
    ['2', [LEVEL_ROW, LEVEL_COL, 'A. Down Town']],
    ['d', [10, 27, ' Choose Difficulty Setting ']],
    ['h', [15, 22, 'Is This What You Want?']],
    ['y', null],
  ];
  for (const [key, wait] of steps) {
    await session.press(key);
    if (wait) await waitForText(session, ...wait);
  }
  const download = await waitUntil(session, readDownload, 0);
  await waitForText(session, SLOT_ROW + 2, SLOT_COL + 40, ' - Secret Level 1 - Hard');
  const status = await session.evaluate(() => document.getElementById('status').textContent);
  await session.press('Escape');
  await waitUntil(session, () => !document.getElementById('end').hidden);
  const lines = (await session.evaluate(() => document.getElementById('after').textContent)).split('\n').filter((line) => line);
  const announced = await session.evaluate(() => window.announced);
  return { download, status, lines, announced };
}

let server, folder, files, expected, reference;
before(async () => {
  server = await serveSite();
  files = threeSaves();
  folder = folderOf(files);
  expected = { slots: oracle(folder).slots.text, credit: oracle('--demo').credit, patched: [...patched(files.get('SAVEGAM2.BM1'))] };
  // The same flow in Chromium: what the live region must say in each engine.
  const engine = await chromium();
  try {
    const session = await engine.session({ width: 1024, height: 768 });
    await startWithThreeSaves(session, server.url, folder);
    reference = await patchByKeys(session);
    await session.close();
  } finally {
    await engine.close();
  }
});
after(async () => {
  await server?.close();
  if (folder) fs.rmSync(folder, { recursive: true, force: true });
});

// Whether each driver can tap: WebKitWebDriver takes touch actions but
// delivers them as a mouse's.
const ENGINES = [{ name: 'Firefox', start: firefox, touch: true }, { name: 'WebKit', start: webkit, touch: false }];
for (const { name, start, touch } of ENGINES) {
  describe(name, () => {
    let engine;
    before(async () => { engine = await start(); });
    after(async () => { await engine?.close(); });

    async function checkedSession(options, body) {
      const session = await engine.session(options);
      try {
        await body(session);
        const errors = [...session.errors, ...(session.pageErrors ? await session.pageErrors() : [])];
        assert.deepEqual(errors, [], 'errors in the page');
      } finally {
        await session.close();
      }
    }

    test('chosen files, a patch by keys: the screen, the downloaded bytes, the live region and the end', async () => {
      await checkedSession({ width: 1024, height: 768 }, async (session) => {
        await startWithThreeSaves(session, server.url, folder);
        assert.equal(await session.evaluate(screenText), expected.slots);
        assert.equal(await session.evaluate(() => typeof window.showDirectoryPicker), 'undefined');
        assert.equal(await session.evaluate(() => document.getElementById('open-folder').hidden), true);
        const result = await patchByKeys(session);
        assert.deepEqual(result.download, { name: 'SAVEGAM2.BM1', bytes: expected.patched });
        assert.match(result.status, /SAVEGAM2\.BM1/);
        assert.deepEqual(result.lines, [expected.credit]);
        assert.ok(result.announced.length >= 5, JSON.stringify(result.announced));
        assert.deepEqual(result.announced, reference.announced);
        assert.equal(result.status, reference.status);
      });
    });

    test('a patch by taps on a phone, where the driver can tap', { skip: !touch && 'its driver taps as a mouse' }, async () => {
      await checkedSession({ width: 390, height: 844, touch: true }, async (session) => {
        await startWithThreeSaves(session, server.url, folder);
        const tapCell = async (row, column) => {
          const { x, y } = await session.evaluate(cellCentre, row, column, ROWS, COLUMNS);
          await session.tap(x, y);
        };
        // A tap away from the bar brings the bar there; a tap on it chooses.
        const tapTwice = async (row, column, item) => {
          await tapCell(row, column);
          await waitUntil(session, selectedIs, item);
          await tapCell(row, column);
        };
        await tapTwice(SLOT_ROW + 2, SLOT_COL + 4, 'Slot 2, SAVEGAM2.BM1: Jungle Run, The Caves, Medium');
        await waitForText(session, LEVEL_ROW, LEVEL_COL, 'A. Down Town');
        assert.deepEqual([...new Set(await session.evaluate(() => window.pointerTypes))], ['touch'], 'a finger, not a mouse');
        await tapTwice(LEVEL_ROW + 3, LEVEL_COL + 3, 'D. Secret Level 1');
        await waitForText(session, 10, 27, ' Choose Difficulty Setting ');
        await tapTwice(11, 49, 'Hard');
        await waitForText(session, 15, 22, 'Is This What You Want?');
        await tapCell(15, 47);  // < YES >, under the bar
        assert.deepEqual(await waitUntil(session, readDownload, 0), { name: 'SAVEGAM2.BM1', bytes: expected.patched });
        await waitForText(session, SLOT_ROW + 2, SLOT_COL + 40, ' - Secret Level 1 - Hard');
        // The Escape button, shown for a finger, leaves the program.
        if (await session.evaluate(() => document.getElementById('escape').offsetParent !== null)) {
          const { x, y } = await session.evaluate(boxCentre, 'escape');
          await session.tap(x, y);
          await waitUntil(session, () => !document.getElementById('end').hidden);
        }
      });
    });
  });
}

describe('Firefox with a minimum font size of 12 px', () => {
  test('the screen\'s letters are never pressed together: it scrolls sideways, and a tap still lands on its cell', async () => {
    const engine = await firefox({ 'font.minimum-size.x-western': 12, 'font.minimum-size.x-unicode': 12 });
    try {
      const session = await engine.session({ width: 320, height: 568, touch: true });
      await startWithThreeSaves(session, server.url, folder);
      const at = await session.evaluate(() => {
        const screen = document.getElementById('screen');
        const style = getComputedStyle(screen);
        // The glyphs' own advance at 12 px, from a row of them with nothing
        // between them.
        const probe = document.createElement('pre');
        probe.style.cssText = `position: absolute; margin: 0; font-family: ${style.fontFamily}; font-size: 12px; white-space: pre;`;
        probe.textContent = 'x'.repeat(80);
        document.body.append(probe);
        const width = probe.getBoundingClientRect().width;
        probe.remove();
        const stage = document.getElementById('stage');
        return { spacing: style.letterSpacing, width: screen.getBoundingClientRect().width, letters: width,
          stageScroll: stage.scrollWidth - stage.clientWidth };
      });
      assert.ok(at.spacing === 'normal' || parseFloat(at.spacing) >= 0, 'letters pressed together: ' + JSON.stringify(at));
      assert.ok(at.width >= at.letters - 0.5, JSON.stringify(at));
      assert.ok(at.stageScroll > 0, 'the screen scrolls sideways: ' + JSON.stringify(at));
      await session.evaluate(() => { const stage = document.getElementById('stage'); stage.scrollLeft = stage.scrollWidth; });
      const { x, y } = await session.evaluate(cellCentre, SLOT_ROW + 2, 60, ROWS, COLUMNS);
      await session.tap(x, y);
      await waitUntil(session, selectedIs, 'Slot 2, SAVEGAM2.BM1: Jungle Run, The Caves, Medium');
      await session.tap(x, y);
      await waitForText(session, LEVEL_ROW, LEVEL_COL, 'A. Down Town');
      for (const key of ['d', 'h']) await session.press(key);
      await waitForText(session, 10, 22, 'File  > SAVEGAM2.BM1');
      await session.close();
    } finally {
      await engine.close();
    }
  });
});

describe('Firefox with forced colours', () => {
  test('the bar and the hot keys take the system\'s highlight colours, and nothing else does', async () => {
    const engine = await firefox({ 'browser.display.document_color_use': 2 });
    try {
      const session = await engine.session({ width: 1024, height: 768 });
      await startWithThreeSaves(session, server.url, folder);
      await session.press('2');
      await waitForText(session, LEVEL_ROW, LEVEL_COL, 'A. Down Town');
      const looks = await session.evaluate(() => {
        const probe = document.createElement('span');
        probe.style.cssText = 'forced-color-adjust: none; background: Highlight; color: HighlightText';
        document.body.append(probe);
        const highlight = getComputedStyle(probe).backgroundColor, highlightText = getComputedStyle(probe).color;
        probe.remove();
        const out = { forced: matchMedia('(forced-colors: active)').matches, bar: [], hot: [], others: 0 };
        for (const span of document.querySelectorAll('#screen > span > span')) {
          const style = getComputedStyle(span);
          if (span.classList.contains('m')) out.bar.push(style.backgroundColor === highlight && style.color === highlightText);
          else if (span.classList.contains('h')) out.hot.push(style.color === highlight ? span.textContent : '?');
          else if (style.backgroundColor === highlight || style.color === highlight) ++out.others;
        }
        return out;
      });
      assert.deepEqual(looks, { forced: true, bar: [true], hot: [...'BCDEFGHIJKLMNOPQRX'], others: 0 });
      await session.close();
    } finally {
      await engine.close();
    }
  });
});
