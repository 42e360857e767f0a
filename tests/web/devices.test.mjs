// The web page for every player, in headless Chromium: phones and tablets
// in Playwright's mobile emulation (the screen's box against the viewport,
// in portrait, in landscape, and after a rotation and back), a whole patch
// by taps alone, the keyboard alone (Tab out of the screen and back, focus
// outlines), axe-core's checks, and the site offline after one visit (its
// service worker and the cache of each build), its manifest and icons.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { after, afterEach, before, describe, test } from 'node:test';

import {
  chooseFiles, cellCentre, folderOf, launch, linesAfter, oracle, patched, screenAttributes, screenText, serveSite,
  SITE, textAt, threeSaves, waitForText,
} from './harness.mjs';

const require = createRequire(import.meta.url);
const AXE = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

const SLOT_ROW = 7, SLOT_COL = 6;     // slot n on row 7 + n
const LEVEL_ROW = 3, LEVEL_COL = 31;  // level item k on row 3 + k
const PHONE = { width: 390, height: 844 };
const PORTRAITS = [{ width: 320, height: 568 }, PHONE, { width: 768, height: 1024 }];
const LANDSCAPE = { width: 844, height: 390 };

let server, browser;
const contexts = [];
before(async () => {
  server = await serveSite();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
});
afterEach(async () => {
  for (const context of contexts.splice(0)) await context.close();
});

async function newContext(options) {
  const context = await browser.newContext({ acceptDownloads: true, ...options });
  contexts.push(context);
  return context;
}
const phoneContext = (viewport = PHONE, options = {}) => newContext({ viewport, isMobile: true, hasTouch: true, ...options });
const desktopContext = (options = {}) => newContext({ viewport: { width: 1024, height: 768 }, ...options });

async function open(context, url = server.url) {
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForSelector('#screen[data-frames]');
  return page;
}

async function startWithThreeSaves(context) {
  const page = await open(context);
  const files = threeSaves();
  await chooseFiles(page, files);
  await waitForText(page, SLOT_ROW, SLOT_COL, 'SAVEGAM0.BM1 - Snake Logan');
  return { page, files };
}

// Where the page's parts are, and how wide the page is, in CSS pixels.
function layout(page) {
  return page.evaluate(() => {
    const box = (id) => {
      const element = document.getElementById(id);
      if (!element || !element.offsetParent) return null;
      const { left, top, right, bottom } = element.getBoundingClientRect();
      return { left, top, right, bottom };
    };
    const root = document.documentElement;
    return { screen: box('screen'), escape: box('escape'), innerWidth, scrollWidth: root.scrollWidth,
      clientWidth: root.clientWidth, scrollX, scrollY, fontSize: document.getElementById('screen').style.fontSize };
  });
}

function assertInside(box, viewport, what) {
  assert.ok(box, what + ' is shown');
  assert.ok(box.left >= 0 && box.top >= 0 && box.right <= viewport.width && box.bottom <= viewport.height,
    what + ' in the viewport: ' + JSON.stringify({ viewport, box }));
}

async function tapCell(page, row, column) {
  const { x, y } = await cellCentre(page, row, column);
  await page.touchscreen.tap(x, y);
}

async function tap(page, selector) {
  const box = await page.locator(selector).boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
}

async function streamBytes(stream) {
  const chunks = [];
  for await (const chunk of stream) chunks.push(chunk);
  return Buffer.concat(chunks);
}

describe('every screen size', () => {
  test('in portrait at 320, 390 and 768 px the 80 columns fill the width without a sideways scroll', async () => {
    for (const viewport of PORTRAITS) {
      const page = await open(await phoneContext(viewport));
      await waitForText(page, SLOT_ROW, SLOT_COL, 'EMPTY');
      const at = await layout(page);
      assertInside(at.screen, viewport, 'the screen');
      assertInside(at.escape, viewport, 'the Escape key');
      // The layout viewport did not grow to fit a wider page.
      assert.equal(at.innerWidth, viewport.width, JSON.stringify(at));
      assert.ok(at.scrollWidth <= at.clientWidth, 'no sideways scroll: ' + JSON.stringify(at));
      assert.ok(at.screen.right - at.screen.left >= 0.95 * (viewport.width - 8), 'the screen fills the width: ' + JSON.stringify(at));
      // The last column is in the page's text, not cut off.
      assert.equal(await textAt(page, 24, 79, 1), '╜');
      await page.close();
    }
  });

  test('pinch zoom stays allowed', async () => {
    const page = await open(await phoneContext());
    const viewport = await page.getAttribute('meta[name="viewport"]', 'content');
    assert.doesNotMatch(viewport, /user-scalable\s*=\s*(no|0)|maximum-scale/);
    assert.notEqual(await page.$eval('#screen', (screen) => getComputedStyle(screen).touchAction), 'none');
  });

  test('a phone in landscape shows the whole screen and the Escape key together, without scrolling', async () => {
    const page = await open(await phoneContext(LANDSCAPE));
    const at = await layout(page);
    assertInside(at.screen, LANDSCAPE, 'the screen');
    assertInside(at.escape, LANDSCAPE, 'the Escape key');
    assert.equal(at.scrollY, 0);
    assert.ok(at.scrollWidth <= at.clientWidth, JSON.stringify(at));
    assert.ok(at.screen.bottom - at.screen.top >= 0.9 * (LANDSCAPE.height - 8), 'the screen fills the height: ' + JSON.stringify(at));
    // The help says where the Escape key is: beside the screen here.
    assert.ok(at.escape.left >= at.screen.right, JSON.stringify(at));
    assert.match(await page.innerText('#help'), /the Escape button to the right of the screen/);
  });

  test('after a rotation and back the layout is as before', async () => {
    const page = await open(await phoneContext());
    const portrait = await layout(page);
    await page.setViewportSize(LANDSCAPE);
    await page.waitForFunction(() => innerWidth === 844);
    const landscape = await layout(page);
    assertInside(landscape.screen, LANDSCAPE, 'the screen turned');
    assertInside(landscape.escape, LANDSCAPE, 'the Escape key turned');
    await page.setViewportSize(PHONE);
    await page.waitForFunction(() => innerWidth === 390);
    assert.deepEqual(await layout(page), portrait);
  });

  test('turned while the program has ended, the next run fits the new window', async () => {
    const page = await open(await phoneContext(LANDSCAPE));
    await tap(page, '#escape');
    await linesAfter(page);
    await page.setViewportSize(PHONE);
    await page.waitForFunction(() => innerWidth === 390);
    await tap(page, '#again');
    await page.waitForSelector('#end', { state: 'hidden' });
    await waitForText(page, SLOT_ROW, SLOT_COL, 'EMPTY');
    const at = await layout(page);
    assertInside(at.screen, PHONE, 'the screen');
    assertInside(at.escape, PHONE, 'the Escape key');
  });

  test('the page\'s controls are at least 24 px tall, on a phone and at a desk', async () => {
    for (const context of [await phoneContext(), await desktopContext()]) {
      const page = await open(context);
      const heights = await page.$$eval('button, input', (controls) => controls.filter((control) => control.offsetParent)
        .map((control) => [control.id, control.getBoundingClientRect().height]));
      assert.ok(heights.length >= 3, JSON.stringify(heights));
      for (const [id, height] of heights) assert.ok(height >= 24, id + ' is ' + height + ' px tall');
    }
  });
});

describe('touch', () => {
  // The slot list as the program drew it, with the bar on slot n: only its
  // rows changed from the list with the bar on slot 0.
  const barOn = async (page, n) => {
    const line = (await screenText(page)).split('\n')[SLOT_ROW + n];
    return { line, attributes: (await screenAttributes(page)).slice((SLOT_ROW + n) * 80 + SLOT_COL, (SLOT_ROW + n) * 80 + SLOT_COL + 5) };
  };
  // The option of the bar's item, once it is the one named.
  const waitSelected = (page, name) => page.waitForFunction(({ source, flags }) => {
    const selected = document.querySelector('#menu [aria-selected="true"]');
    return selected && new RegExp(source, flags).test(selected.textContent);
  }, { source: name.source, flags: name.flags });

  test('by taps on the screen: a tap away from the bar moves it there and says it, a tap on the bar chooses; a whole patch', async () => {
    const { page, files } = await startWithThreeSaves(await phoneContext());
    const list = oracle(folderOf(files)).slots;
    // Before any tap: no mouse pointer in the middle of the screen, where no
    // finger has been.
    assert.equal(await screenText(page), list.text);
    assert.deepEqual(await screenAttributes(page), list.attributes);
    const barAttribute = list.attributes[SLOT_ROW * 80 + SLOT_COL];
    // Slot 2 tapped: the bar goes there, and nothing is chosen.
    await tapCell(page, SLOT_ROW + 2, SLOT_COL + 4);
    await page.waitForFunction(() => /^Slot 2, SAVEGAM2\.BM1/.test(document.getElementById('announce').textContent));
    assert.deepEqual((await barOn(page, 2)).attributes, Array(5).fill(barAttribute));
    assert.equal(await textAt(page, SLOT_ROW, SLOT_COL, 12), 'SAVEGAM0.BM1', 'still the list');
    // Tapped again, on the bar: chosen. Into the level menu and back out.
    await tapCell(page, SLOT_ROW + 2, SLOT_COL + 4);
    await waitForText(page, LEVEL_ROW, LEVEL_COL, 'A. Down Town');
    await tap(page, '#escape');
    await waitForText(page, 3, 0, list.text.split('\n')[3]);
    // The slot list as the program drew it: no cell left marked by the
    // mouse pointer where the finger was.
    assert.equal(await screenText(page), list.text);
    assert.deepEqual(await screenAttributes(page), list.attributes);
    // The patch: slot 2, Secret Level 1, Hard, YES; each item tapped twice
    // but YES, which the bar is on.
    for (const [row, column, item, wait] of [
      [SLOT_ROW + 2, SLOT_COL + 4, /^Slot 2,/, () => waitForText(page, LEVEL_ROW, LEVEL_COL, 'A. Down Town')],
      [LEVEL_ROW + 3, LEVEL_COL + 3, /^D\. /, () => waitForText(page, 10, 27, ' Choose Difficulty Setting ')],
      [11, 49, /^Hard$/, () => waitForText(page, 15, 22, 'Is This What You Want?')],
    ]) {
      await tapCell(page, row, column);
      await waitSelected(page, item);
      await tapCell(page, row, column);
      await wait();
    }
    assert.equal(await textAt(page, 12, 22, 22), 'Level > Secret Level 1');
    assert.equal(await textAt(page, 13, 22, 12), 'Mode  > Hard');
    const [download] = await Promise.all([page.waitForEvent('download'), tapCell(page, 15, 47)]);
    assert.equal(download.suggestedFilename(), 'SAVEGAM2.BM1');
    assert.deepEqual(new Uint8Array(await streamBytes(await download.createReadStream())), patched(files.get('SAVEGAM2.BM1')));
    await waitForText(page, SLOT_ROW + 2, SLOT_COL + 40, ' - Secret Level 1 - Hard');
    // Out of the program from the slot list.
    await tap(page, '#escape');
    assert.deepEqual(await linesAfter(page), [oracle('--demo').credit]);
  });

  test('a tap on an EMPTY slot, on its word or beside it on its row, moves the bar there and nothing else', async () => {
    const { page, files } = await startWithThreeSaves(await phoneContext({ width: 320, height: 568 }));
    const list = oracle(folderOf(files)).slots;
    const barAttribute = list.attributes[SLOT_ROW * 80 + SLOT_COL];
    for (const column of [SLOT_COL + 2, SLOT_COL + 40]) {
      await page.keyboard.press('Home');
      await waitSelected(page, /^Slot 0,/);
      await tapCell(page, SLOT_ROW + 1, column);
      await page.waitForFunction(() => document.getElementById('announce').textContent === 'Slot 1, SAVEGAM1.BM1: empty');
      await page.waitForTimeout(300);  // time for anything more to happen
      assert.deepEqual((await barOn(page, 1)).attributes, Array(5).fill(barAttribute), 'column ' + column);
      assert.equal(await textAt(page, SLOT_ROW, SLOT_COL, 12), 'SAVEGAM0.BM1', 'still the list');
      assert.equal(await page.isVisible('#end'), false);
      assert.equal(await page.getByRole('option', { selected: true }).textContent(), 'Slot 1, SAVEGAM1.BM1: empty');
    }
  });

  test('two taps on an item in quick succession: the first brings the bar, the second chooses', async () => {
    const { page } = await startWithThreeSaves(await phoneContext());
    await tapCell(page, SLOT_ROW + 3, SLOT_COL + 4);
    await tapCell(page, SLOT_ROW + 3, SLOT_COL + 4);
    await page.waitForSelector('#menu[aria-label="Choose New Level"]');
    assert.match(await page.textContent('#announce'), /^Slot 3, SAVEGAM3\.BM1: Exactly twenty-five chars/);
  });

  test('the help line names taps and the Escape key below the screen on a touch screen only', async () => {
    const phone = await open(await phoneContext());
    assert.ok(await phone.isVisible('#escape'));
    assert.match(await phone.innerText('#help'),
      /A tap on an item moves the bar there, a tap on the bar's item chooses it.*the Escape button below the screen/);
    const escape = await phone.locator('#escape').boundingBox();
    const screen = await phone.locator('#screen').boundingBox();
    assert.ok(escape.y >= screen.y + screen.height, 'the Escape button is below the screen');
    const desk = await open(await desktopContext());
    assert.equal(await desk.isVisible('#escape'), false);
    assert.doesNotMatch(await desk.innerText('#help'), /tap/i);
  });
});

describe('the menu as controls', () => {
  const SMALL_PHONE = { width: 320, height: 568 };
  // A tap at the middle of the option of that name.
  async function tapOption(page, name) {
    const box = await page.getByRole('option', { name }).boundingBox();
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  }

  test('at 320 x 568 a whole patch by tapping the controls alone, big buttons under the screen, the download exact', async () => {
    const { page, files } = await startWithThreeSaves(await phoneContext(SMALL_PHONE));
    const steps = [
      [/^Slot 2, SAVEGAM2\.BM1: Jungle Run/, 'Choose New Level', 19],
      ['D. Secret Level 1', 'Choose Difficulty Setting', 3],
      ['Hard', 'Verify Choices', 2],
    ];
    const screenBox = await page.locator('#screen').boundingBox();
    for (const [name, nextTitle, nextCount] of steps) {
      const boxes = await page.$$eval('#menu [role="option"]', (options) => options.map((option) => {
        const { left, top, right, bottom } = option.getBoundingClientRect();
        return { left, top, right, bottom };
      }));
      for (const box of boxes) {
        assert.ok(box.bottom - box.top >= 44, 'at least 44 px tall: ' + JSON.stringify(box));
        assert.ok(box.left >= 0 && box.right <= SMALL_PHONE.width, 'inside the width: ' + JSON.stringify(box));
        assert.ok(box.top >= screenBox.y + screenBox.height, 'under the screen');
      }
      await tapOption(page, name);
      await page.waitForSelector(`#menu[aria-label="${nextTitle}"]`);
      assert.equal(await page.locator('#menu [role="option"]').count(), nextCount);
    }
    await waitForText(page, 15, 22, 'Is This What You Want?');
    assert.equal(await textAt(page, 12, 22, 22), 'Level > Secret Level 1');
    const [download] = await Promise.all([page.waitForEvent('download'), tapOption(page, 'YES')]);
    assert.equal(download.suggestedFilename(), 'SAVEGAM2.BM1');
    assert.deepEqual(new Uint8Array(await streamBytes(await download.createReadStream())), patched(files.get('SAVEGAM2.BM1')));
    await waitForText(page, SLOT_ROW + 2, SLOT_COL + 40, ' - Secret Level 1 - Hard');
    assert.equal(await page.$eval('html', (root) => root.scrollWidth <= root.clientWidth), true, 'no sideways scroll');
  });

  // A phone held sideways: the buttons in a column to the right of the
  // screen, the page itself never scrolled; the column scrolls by itself.
  const SIDEWAYS = [{ width: 568, height: 320 }, LANDSCAPE];
  function sideways(page) {
    return page.evaluate(() => {
      const box = (element) => {
        const { left, top, right, bottom } = element.getBoundingClientRect();
        return { left, top, right, bottom };
      };
      const root = document.documentElement;
      return {
        screen: box(document.getElementById('screen')), escape: box(document.getElementById('escape')),
        menu: box(document.getElementById('menu')),
        options: [...document.querySelectorAll('#menu [role="option"]')].map(box),
        selected: box(document.querySelector('#menu [aria-selected="true"]')),
        page: { scrollHeight: root.scrollHeight, innerHeight, scrollWidth: root.scrollWidth, innerWidth },
        column: { scrollHeight: document.body.scrollHeight, clientHeight: document.body.clientHeight,
          scrollWidth: document.body.scrollWidth, clientWidth: document.body.clientWidth },
        help: document.getElementById('help').innerText,
      };
    });
  }
  function assertBeside(at, viewport) {
    const what = JSON.stringify({ viewport, ...at, options: undefined, help: undefined });
    assert.ok(at.menu.left >= at.screen.right, 'the buttons beside the screen: ' + what);
    assertInside(at.screen, viewport, 'the screen');
    assertInside(at.escape, viewport, 'the Escape key');
    assert.ok(at.page.scrollHeight <= at.page.innerHeight, 'no page scroll: ' + what);
    assert.ok(at.page.scrollWidth <= at.page.innerWidth && at.column.scrollWidth <= at.column.clientWidth, 'no sideways scroll: ' + what);
    for (const box of at.options) {
      assert.ok(box.bottom - box.top >= 44, 'at least 44 px tall: ' + JSON.stringify(box));
      assert.ok(box.left >= at.screen.right && box.right <= viewport.width, 'inside the width, beside the screen: ' + JSON.stringify(box));
    }
    // The bar's button is in sight.
    assert.ok(at.selected.top >= 0 && at.selected.bottom <= viewport.height, 'the bar\'s button in sight: ' + what);
    // The help says where the Escape key and the buttons are.
    const escapeBeside = at.escape.left >= at.screen.right;
    assert.ok(escapeBeside || at.escape.top >= at.screen.bottom, what);
    assert.match(at.help, new RegExp('the buttons to the right of the screen choose too; the Escape button '
      + (escapeBeside ? 'to the right of' : 'below') + ' the screen'));
  }

  test('on a phone held sideways the buttons stand in a column beside the screen, the page unscrolled', async () => {
    for (const viewport of SIDEWAYS) {
      const page = await open(await phoneContext(viewport));
      await page.locator('#demo').tap();
      await waitForText(page, SLOT_ROW, SLOT_COL, 'SAVEGAM0.BM1 - Snake on the roof');
      assertBeside(await sideways(page), viewport);
      // The 19 levels: the column scrolls by itself, the page still does not,
      // and the bar's button comes into sight where the bar goes.
      await page.getByRole('option', { name: /^Slot 0,/ }).tap();
      await page.waitForSelector('#menu[aria-label="Choose New Level"]');
      let at = await sideways(page);
      assert.equal(at.options.length, 19);
      assert.ok(at.column.scrollHeight > at.column.clientHeight, 'the column scrolls: ' + JSON.stringify(at.column));
      assertBeside(at, viewport);
      await page.focus('#screen');
      await page.keyboard.press('End');
      await page.waitForFunction(() => document.querySelector('#menu [role="option"]:last-child').ariaSelected === 'true');
      at = await sideways(page);
      assertBeside(at, viewport);
      assert.deepEqual(at.selected, at.options[18]);
      await page.close();
    }
  });

  test('on a phone held sideways a whole patch by tapping the buttons alone, the download exact', async () => {
    for (const viewport of SIDEWAYS) {
      const { page, files } = await startWithThreeSaves(await phoneContext(viewport));
      const steps = [
        [/^Slot 2, SAVEGAM2\.BM1: Jungle Run/, 'Choose New Level', 19],
        ['D. Secret Level 1', 'Choose Difficulty Setting', 3],
        ['Hard', 'Verify Choices', 2],
      ];
      // A finger scrolls the column to the button first, then taps its middle.
      const tapInColumn = async (name) => {
        const option = page.getByRole('option', { name });
        await option.scrollIntoViewIfNeeded();
        const box = await option.boundingBox();
        assert.ok(box.y >= 0 && box.y + box.height <= viewport.height, 'in sight: ' + JSON.stringify(box));
        await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
      };
      for (const [name, nextTitle, nextCount] of steps) {
        assertBeside(await sideways(page), viewport);
        await tapInColumn(name);
        await page.waitForSelector(`#menu[aria-label="${nextTitle}"]`);
        assert.equal(await page.locator('#menu [role="option"]').count(), nextCount);
      }
      await waitForText(page, 15, 22, 'Is This What You Want?');
      assert.equal(await textAt(page, 12, 22, 22), 'Level > Secret Level 1');
      assertBeside(await sideways(page), viewport);
      const [download] = await Promise.all([page.waitForEvent('download'), tapInColumn('YES')]);
      assert.equal(download.suggestedFilename(), 'SAVEGAM2.BM1');
      assert.deepEqual(new Uint8Array(await streamBytes(await download.createReadStream())), patched(files.get('SAVEGAM2.BM1')));
      await waitForText(page, SLOT_ROW + 2, SLOT_COL + 40, ' - Secret Level 1 - Hard');
      assertBeside(await sideways(page), viewport);
      await page.close();
    }
  });

  test('the bar\'s item is the selected option of a listbox named by the menu, inside the screen\'s application', async () => {
    for (const context of [await desktopContext(), await phoneContext()]) {
      const { page } = await startWithThreeSaves(context);
      await page.keyboard.press('ArrowDown');
      await page.waitForFunction(() => document.getElementById('announce').textContent === 'Slot 1, SAVEGAM1.BM1: empty');
      const tree = await page.locator('#screen').ariaSnapshot();
      assert.match(tree, /^- '?application "The bmlevel screen[^"]*"'?:\n {2}- listbox "FileName Save Name Current Level Difficulty":\n/);
      const options = tree.split('\n').filter((line) => /option "/.test(line));
      // (The snapshot quotes a line that holds a colon.)
      assert.deepEqual(options.map((line) => line.trim().replace(/^- '(.*)'$/, '- $1')), [
        '- option "Slot 0, SAVEGAM0.BM1: Snake Logan, Down Town, Easy"',
        '- option "Slot 1, SAVEGAM1.BM1: empty" [selected]',
        '- option "Slot 2, SAVEGAM2.BM1: Jungle Run, The Caves, Medium"',
        '- option "Slot 3, SAVEGAM3.BM1: Exactly twenty-five chars, Secret Level 1, Hard"',
        '- option "Slot 4, SAVEGAM4.BM1: empty"',
        '- option "Slot 5, SAVEGAM5.BM1: empty"',
      ]);
      assert.doesNotMatch(tree, /BIO MENACE/, 'the screen\'s cells are not offered');
      // Chromium's own tree: the listbox is the application's child.
      const client = await context.newCDPSession(page);
      const { nodes } = await client.send('Accessibility.getFullAXTree');
      const byId = new Map(nodes.map((node) => [node.nodeId, node]));
      const listbox = nodes.find((node) => node.role && node.role.value === 'listbox');
      let parent = byId.get(listbox.parentId);
      while (parent && parent.ignored) parent = byId.get(parent.parentId);
      assert.equal(parent.role.value, 'application');
      assert.ok(!nodes.some((node) => !node.ignored && node.name && /BIO MENACE/.test(node.name.value)));
      // Next menu: a new listbox, its first item selected.
      await page.keyboard.press('3');
      await page.waitForSelector('#menu[aria-label="Choose New Level"]');
      assert.match(await page.locator('#menu').ariaSnapshot(), /^- listbox "Choose New Level":\n {2}- option "A\. Down Town" \[selected\]\n/);
    }
  });

  test('at a desk the controls are out of sight and a screen reader\'s activation of one chooses that one', async () => {
    const { page } = await startWithThreeSaves(await desktopContext());
    const box = await page.locator('#menu').boundingBox();
    assert.ok(box.width <= 1 && box.height <= 1, 'hidden from sight: ' + JSON.stringify(box));
    // A screen reader's default action is a click on the element itself.
    await page.getByRole('option', { name: /^Slot 3,/ }).evaluate((option) => option.click());
    await page.waitForSelector('#menu[aria-label="Choose New Level"]');
    assert.match(await page.textContent('#announce'), /^Slot 3, SAVEGAM3\.BM1: Exactly twenty-five chars/);
    await page.getByRole('option', { name: 'X. Exit' }).evaluate((option) => option.click());
    await page.waitForSelector('#menu[aria-label="FileName Save Name Current Level Difficulty"]');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen', 'the keys still go to the screen');
  });

  test('a touch screen reader\'s activation lands at the middle of what it is on: an option chooses itself, the screen chooses nothing', async () => {
    const { page } = await startWithThreeSaves(await phoneContext());
    // On the screen, its middle: slot 5 is there, away from the bar.
    const screen = await page.locator('#screen').boundingBox();
    await page.touchscreen.tap(screen.x + screen.width / 2, screen.y + screen.height / 2);
    await page.waitForFunction(() => document.getElementById('announce').textContent === 'Slot 5, SAVEGAM5.BM1: empty');
    await page.waitForTimeout(300);
    assert.equal(await textAt(page, SLOT_ROW, SLOT_COL, 12), 'SAVEGAM0.BM1', 'still the list: nothing chosen');
    assert.equal(await page.getByRole('option', { selected: true }).textContent(), 'Slot 5, SAVEGAM5.BM1: empty');
    // On an option, its middle: that one is chosen, and it is said.
    for (const [name, title] of [[/^Slot 2,/, 'Choose New Level'], ['K. No Man\'s Land', 'Choose Difficulty Setting']]) {
      const box = await page.getByRole('option', { name }).boundingBox();
      await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
      await page.waitForSelector(`#menu[aria-label="${title}"]`);
    }
    assert.equal(await page.textContent('#announce'), "Level K, No Man's Land. Choose Difficulty Setting: Easy");
  });

  test('on a focused option the arrows move the bar with the focus, and Enter chooses the focused option', async () => {
    const { page } = await startWithThreeSaves(await desktopContext());
    // A screen reader in its focus mode puts the focus on an option.
    await page.getByRole('option', { name: /^Slot 0,/ }).focus();
    await page.keyboard.press('ArrowDown');
    await page.waitForFunction(() => document.activeElement.textContent === 'Slot 1, SAVEGAM1.BM1: empty');
    assert.equal(await page.getByRole('option', { selected: true }).textContent(), 'Slot 1, SAVEGAM1.BM1: empty');
    await page.keyboard.press('ArrowDown');
    await page.waitForFunction(() => /^Slot 2,/.test(document.activeElement.textContent));
    await page.keyboard.press('Enter');
    await page.waitForSelector('#menu[aria-label="Choose New Level"]');
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'A. Down Town', 'the focus in the next menu');
    assert.match(await page.textContent('#announce'), /^Slot 2, SAVEGAM2\.BM1: Jungle Run/);
    // Escape there goes back, as on the screen.
    await page.keyboard.press('Escape');
    await page.waitForSelector('#menu[aria-label="FileName Save Name Current Level Difficulty"]');
  });

  test('a control of a menu that has gone chooses nothing in the next one', async () => {
    const { page } = await startWithThreeSaves(await desktopContext());
    // Slot 2's option kept from the list, activated once the level menu is up.
    const stale = await page.getByRole('option', { name: /^Slot 2,/ }).elementHandle();
    await page.keyboard.press('2');
    await page.waitForSelector('#menu[aria-label="Choose New Level"]');
    await stale.evaluate((option) => option.click());
    await page.waitForTimeout(300);
    assert.equal(await page.getByRole('option', { selected: true }).textContent(), 'A. Down Town');
    assert.equal(await page.locator('#menu').getAttribute('aria-label'), 'Choose New Level');
  });
});

describe('the keyboard alone', () => {
  const focused = (page) => page.evaluate(() => {
    const element = document.activeElement;
    const style = getComputedStyle(element);
    return { id: element.id, outline: style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 1 };
  });

  test('Tab and Shift-Tab move out of the screen to the controls and back, each focus outlined', async () => {
    const { page } = await startWithThreeSaves(await desktopContext());
    assert.deepEqual(await focused(page), { id: 'screen', outline: true });
    const frames = await page.$eval('#screen', (screen) => screen.dataset.frames);
    const seen = [];
    for (let i = 0; i < 3; ++i) {
      await page.keyboard.press('Tab');
      seen.push(await focused(page));
    }
    assert.deepEqual(seen, [{ id: 'open-folder', outline: true }, { id: 'saves', outline: true }, { id: 'demo', outline: true }]);
    for (let i = 0; i < 3; ++i) await page.keyboard.press('Shift+Tab');
    assert.deepEqual(await focused(page), { id: 'screen', outline: true });
    // The program saw none of it, and takes the keys again.
    assert.equal(await page.$eval('#screen', (screen) => screen.dataset.frames), frames);
    await page.keyboard.press('2');
    await waitForText(page, LEVEL_ROW, LEVEL_COL, 'A. Down Town');
  });

  test('the screen takes the focus again when a run starts from a control', async () => {
    const page = await open(await desktopContext());
    await page.focus('#demo');
    await page.keyboard.press('Enter');
    await waitForText(page, SLOT_ROW, SLOT_COL, 'SAVEGAM0.BM1 - Snake on the roof');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    await page.keyboard.press('Escape');
    await linesAfter(page);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'again');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#end', { state: 'hidden' });
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
  });
});

describe('accessibility', () => {
  async function violations(page) {
    if (!await page.evaluate(() => typeof window.axe === 'object')) await page.evaluate(AXE);
    return page.evaluate(async () => (await window.axe.run(document)).violations
      .map((v) => ({ id: v.id, nodes: v.nodes.map((node) => node.target.join(' ')) })));
  }

  // Every screen of the program, in order: the slot list, the level menu,
  // the difficulty menu, the verify window, back to the list, an empty
  // slot's error box, and the end.
  const SCREENS = [
    ['the slot list', null, null],
    ['the level menu', '2', (page) => waitForText(page, LEVEL_ROW, LEVEL_COL, 'A. Down Town')],
    ['the difficulty menu', 'd', (page) => waitForText(page, 10, 27, ' Choose Difficulty Setting ')],
    ['the verify window', 'h', (page) => waitForText(page, 15, 22, 'Is This What You Want?')],
    ['the slot list again', 'n', (page) => waitForText(page, SLOT_ROW, SLOT_COL, 'SAVEGAM0.BM1 - Snake Logan')],
    ['the error box', ['1', 'd', 'h'], (page) => waitForText(page, 20, 46, ` ${oracle('--demo').errorBoxes.open}`)],
    ['the end', 'Enter', (page) => linesAfter(page)],
  ];
  async function throughEveryScreen(page, check) {
    for (const [name, keys, wait] of SCREENS) {
      for (const key of [keys ?? []].flat()) await page.keyboard.press(key);
      if (wait) await wait(page);
      await check(name);
    }
  }

  test('axe-core finds no violation on any screen, at a desk and on a phone', async () => {
    for (const context of [await desktopContext({ bypassCSP: true }), await phoneContext(PHONE, { bypassCSP: true })]) {
      const { page } = await startWithThreeSaves(context);
      // The mouse pointer on the screen too, in its own colours, at a desk.
      if (!(await page.evaluate(() => matchMedia('(pointer: coarse)').matches))) {
        const { x, y } = await cellCentre(page, 15, 47);
        await page.mouse.move(x, y);
      }
      await throughEveryScreen(page, async (name) => assert.deepEqual(await violations(page), [], name));
    }
  });

  test('every colour the screen shows has a contrast of more than 4.5:1 with its background', async () => {
    const page = await open(await desktopContext());
    const pairs = await page.evaluate(() => {
      const luminance = (rgb) => {
        const [r, g, b] = rgb.match(/\d+/g).slice(0, 3).map((c) => {
          const v = Number(c) / 255;
          return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
        });
        return 0.2126 * r + 0.7152 * g + 0.0722 * b;
      };
      const out = [];
      const probe = document.createElement('span');
      document.getElementById('screen').append(probe);
      for (let b = 0; b < 8; ++b) {
        for (let f = 0; f < 16; ++f) {
          probe.className = `f${f} b${b}`;
          const style = getComputedStyle(probe);
          const fg = luminance(style.color), bg = luminance(style.backgroundColor);
          out.push({ f, b, contrast: (Math.max(fg, bg) + 0.05) / (Math.min(fg, bg) + 0.05), same: style.color === style.backgroundColor });
        }
      }
      probe.remove();
      return out;
    });
    for (const { f, b, contrast, same } of pairs) {
      if (same) continue;  // text drawn in its background's colour, meant unseen
      assert.ok(contrast > 4.5, `f${f} on b${b}: ${contrast.toFixed(2)}:1`);
    }
  });

  test('with forced colours the bar and the hot keys take the system\'s highlight colours', async () => {
    const { page } = await startWithThreeSaves(await desktopContext({ forcedColors: 'active' }));
    const looks = () => page.evaluate(() => {
      const probe = document.createElement('span');
      probe.style.cssText = 'forced-color-adjust: none; background: Highlight; color: HighlightText';
      document.body.append(probe);
      const system = { highlight: getComputedStyle(probe).backgroundColor, highlightText: getComputedStyle(probe).color };
      probe.remove();
      const spans = [...document.querySelectorAll('#screen > span > span')];
      const rowOf = (span) => [...span.parentElement.parentElement.children].indexOf(span.parentElement);
      const look = (span) => ({ row: rowOf(span), text: span.textContent, background: getComputedStyle(span).backgroundColor,
        color: getComputedStyle(span).color });
      return { system, bar: spans.filter((s) => s.classList.contains('m')).map(look),
        hot: spans.filter((s) => s.classList.contains('h')).map(look),
        rest: spans.filter((s) => !s.classList.contains('m') && !s.classList.contains('h') && s.textContent.trim()).map(look) };
    });
    const check = async (what, barRow, hotKeys) => {
      const { system, bar, hot, rest } = await looks();
      assert.notEqual(system.highlight, system.highlightText, what);
      assert.ok(bar.length > 0, what + ': a bar');
      for (const cell of bar) {
        assert.equal(cell.row, barRow, what);
        assert.deepEqual([cell.background, cell.color], [system.highlight, system.highlightText], what + ': the bar');
      }
      assert.deepEqual(hot.map((cell) => cell.text), hotKeys, what + ': the hot keys');
      for (const cell of hot) assert.equal(cell.color, system.highlight, what + ': a hot key');
      for (const cell of rest) {
        assert.notEqual(cell.background, system.highlight, what + ': ' + cell.text);
        assert.notEqual(cell.color, system.highlight, what + ': ' + cell.text);
      }
    };
    await check('the slot list', SLOT_ROW, ['2', '3']);
    await page.keyboard.press('ArrowDown');
    await page.waitForFunction((row) => document.getElementById('screen').children[row].querySelector('.m'), SLOT_ROW + 1);
    await check('the bar moved', SLOT_ROW + 1, ['0', '2', '3']);
    await page.keyboard.press('2');
    await waitForText(page, LEVEL_ROW, LEVEL_COL, 'A. Down Town');
    await check('the level menu', LEVEL_ROW, [...'BCDEFGHIJKLMNOPQRX']);
    for (const key of ['d', 'h']) await page.keyboard.press(key);
    await waitForText(page, 15, 22, 'Is This What You Want?');
    await check('the verify window', 15, ['N']);
  });

  test('the page has one heading and its landmarks', async () => {
    const page = await open(await desktopContext());
    assert.equal(await page.locator('h1').count(), 1);
    assert.match(await page.textContent('h1'), /bmlevel/);
    assert.equal(await page.locator('main').count(), 1);
    assert.equal(await page.locator('body > footer').count(), 1);
    assert.match(await page.locator('body').ariaSnapshot(), /^- main:\n {2}- 'heading "bmlevel[^"]*" \[level=1\]'[\s\S]*\n- contentinfo:/);
  });
});

describe('the browser\'s text settings', () => {
  // The page's own text, by the element that shows it; the end's lines and
  // button once the program ended.
  const TEXTS = ['#help', '#focus-help', '#status', '#demo', '#saves', '.file'];
  const AFTER = ['#after', '#again'];
  const sizes = (page, selectors) => page.evaluate((list) => Object.fromEntries(list.map((selector) =>
    [selector, parseFloat(getComputedStyle(document.querySelector(selector)).fontSize)])), selectors);

  async function withBrowser(args, body) {
    const own = await launch(args);
    try {
      await body(own);
    } finally {
      await own.close();
    }
  }

  test('a text size of 32 px doubles the page\'s text and the end\'s lines, and the screen still fits the window', async () => {
    const measure = async (own) => {
      const context = await own.newContext({ viewport: { width: 1024, height: 768 } });
      const page = await context.newPage();
      await page.goto(server.url);
      await page.waitForSelector('#screen[data-frames]');
      await page.evaluate(() => { document.getElementById('status').textContent = 'A status line'; });
      const page_ = await sizes(page, TEXTS);
      const at = await layout(page);
      await page.keyboard.press('Escape');
      await linesAfter(page);
      const after = await sizes(page, AFTER);
      await context.close();
      return { page: page_, after, screen: at.screen };
    };
    let normal, large;
    await withBrowser([], async (own) => { normal = await measure(own); });
    await withBrowser(['--blink-settings=defaultFontSize=32'], async (own) => { large = await measure(own); });
    for (const selector of TEXTS) assert.equal(large.page[selector], 2 * normal.page[selector], selector + ': ' + JSON.stringify({ normal, large }));
    for (const selector of AFTER) assert.equal(large.after[selector], 2 * normal.after[selector], selector);
    // The end's lines are the page's text, not the screen's cells.
    assert.equal(normal.after['#after'], 16);
    assertInside(large.screen, { width: 1024, height: 768 }, 'the screen');
  });

  test('the end\'s lines keep the page\'s text size on the narrowest phone', async () => {
    const page = await open(await phoneContext({ width: 280, height: 653 }));
    const screenSize = parseFloat(await page.$eval('#screen', (screen) => getComputedStyle(screen).fontSize));
    assert.ok(screenSize < 8, 'the screen is shrunk: ' + screenSize);
    await tap(page, '#escape');
    await linesAfter(page);
    assert.equal((await sizes(page, ['#after']))['#after'], 16);
    const box = await page.$eval('#after', (after) => after.getBoundingClientRect().right);
    assert.ok(box <= 280, 'the lines wrap inside the window: ' + box);
  });

  test('a minimum font size of 12 px never presses the screen\'s letters together: the screen scrolls sideways', async () => {
    await withBrowser(['--blink-settings=minimumFontSize=12'], async (own) => {
      const context = await own.newContext({ viewport: { width: 320, height: 568 }, isMobile: true, hasTouch: true });
      const page = await context.newPage();
      await page.goto(server.url);
      await page.waitForSelector('#screen[data-frames]');
      const files = threeSaves();
      await chooseFiles(page, files);
      await waitForText(page, SLOT_ROW, SLOT_COL, 'SAVEGAM0.BM1 - Snake Logan');
      const at = await page.evaluate(() => {
        const screen = document.getElementById('screen');
        const style = getComputedStyle(screen);
        // The glyphs' own advance at the font size shown, from a row of
        // them with nothing between them.
        const probe = document.createElement('pre');
        probe.style.cssText = `position: absolute; margin: 0; font-family: ${style.fontFamily}; font-size: ${style.fontSize};`
          + ' letter-spacing: normal; white-space: pre;';
        probe.textContent = 'x'.repeat(80);
        document.body.append(probe);
        const advance = probe.getBoundingClientRect().width / 80;
        probe.remove();
        const stage = document.getElementById('stage');
        return { fontSize: parseFloat(style.fontSize), spacing: style.letterSpacing, advance,
          width: screen.getBoundingClientRect().width, stageScroll: stage.scrollWidth - stage.clientWidth,
          pageScroll: document.documentElement.scrollWidth - document.documentElement.clientWidth };
      });
      assert.ok(at.fontSize >= 12, JSON.stringify(at));
      assert.ok(at.spacing === 'normal' || parseFloat(at.spacing) >= 0, 'letters pressed together: ' + JSON.stringify(at));
      assert.ok(at.width >= 80 * at.advance - 0.5, 'the row is narrower than its letters: ' + JSON.stringify(at));
      assert.ok(at.stageScroll > 0, 'the screen scrolls sideways: ' + JSON.stringify(at));
      assert.ok(at.pageScroll <= 0, 'the page itself does not: ' + JSON.stringify(at));
      // Scrolled to its right edge, a tap still lands on its cell: the
      // first brings the bar to slot 2, the second chooses it.
      await page.$eval('#stage', (stage) => { stage.scrollLeft = stage.scrollWidth; });
      await tapCell(page, SLOT_ROW + 2, 60);
      await page.waitForFunction(() => /^Slot 2,/.test(document.querySelector('#menu [aria-selected="true"]').textContent));
      await tapCell(page, SLOT_ROW + 2, 60);
      await waitForText(page, LEVEL_ROW, LEVEL_COL, 'A. Down Town');
      await page.keyboard.press('d');
      await page.keyboard.press('h');
      await waitForText(page, 15, 22, 'Is This What You Want?');
      assert.equal(await textAt(page, 10, 22, 20), 'File  > SAVEGAM2.BM1');
      await context.close();
    });
  });
});

describe('offline and installable', () => {
  // The page controlled by its worker, the site's files in its cache.
  async function underWorker(page) {
    const controlled = await page.evaluate(() => Promise.race([
      new Promise((resolve) => setTimeout(() => resolve(false), 15000)),
      (async () => {
        await navigator.serviceWorker.ready;
        if (!navigator.serviceWorker.controller) {
          await new Promise((resolve) => navigator.serviceWorker.addEventListener('controllerchange', resolve, { once: true }));
        }
        return true;
      })(),
    ]));
    assert.ok(controlled, 'the worker took the page within 15 s');
  }
  const cacheNames = (page) => page.evaluate(() => caches.keys());

  test('after one visit the page loads and runs with no network', async () => {
    const context = await desktopContext();
    const page = await open(context);
    await underWorker(page);
    await context.setOffline(true);
    const response = await page.reload();
    assert.ok(response.fromServiceWorker(), 'the page from the worker');
    await page.waitForSelector('#screen[data-frames]');
    const files = threeSaves();
    await chooseFiles(page, files);
    await waitForText(page, SLOT_ROW, SLOT_COL, 'SAVEGAM0.BM1 - Snake Logan');
    assert.equal(await screenText(page), oracle(folderOf(files)).slots.text);
    await page.keyboard.press('2');
    await waitForText(page, LEVEL_ROW, LEVEL_COL, 'A. Down Town');
    // The screen's font came from the cache too.
    assert.ok(await page.evaluate(() => document.fonts.check('16px "bmlevel screen"')));
  });

  for (const how of ['the button', 'a reload']) test(`a new build is said and waits for the player: the running program goes on, ${how} starts the new one and drops the old cache`, async () => {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'bmlevel-site-'));
    fs.cpSync(SITE, folder, { recursive: true });
    const copy = await serveSite(folder);
    try {
      const context = await desktopContext();
      const page = await open(context, copy.url);
      await underWorker(page);
      const [first] = await cacheNames(page);
      assert.equal((await cacheNames(page)).length, 1);
      await page.evaluate(async () => (await caches.open('another page of this host')).put('x', new Response('kept')));
      assert.equal(await page.isVisible('#new-version'), false);
      // A run under way, in the level menu.
      await chooseFiles(page, threeSaves());
      await waitForText(page, SLOT_ROW, SLOT_COL, 'SAVEGAM0.BM1 - Snake Logan');
      await page.keyboard.press('2');
      await waitForText(page, LEVEL_ROW, LEVEL_COL, 'A. Down Town');
      // A new build: one file changed, the worker written again; the
      // browser finds it when it looks (on a visit, or asked as here).
      fs.appendFileSync(path.join(folder, 'style.css'), '\n/* the next build */\n');
      const names = fs.readdirSync(folder).filter((name) => name !== 'worker.js');
      execFileSync('python3', [path.resolve('src/platform/web/site.py'), 'worker', path.resolve('src/platform/web/page/worker.js.in'),
        path.join(folder, 'worker.js'), folder, ...names]);
      await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
      await page.waitForSelector('#new-version', { state: 'visible', timeout: 15000 });
      assert.match(await page.textContent('#status'), /^A new version of this page is ready: reload the page, or press "Start the new version" below, to start it\./);
      // The old build goes on: the same run, its keys, its files.
      assert.equal(await textAt(page, LEVEL_ROW, LEVEL_COL, 12), 'A. Down Town');
      await page.keyboard.press('Escape');
      await waitForText(page, SLOT_ROW, SLOT_COL, 'SAVEGAM0.BM1 - Snake Logan');
      assert.ok((await cacheNames(page)).includes(first));
      assert.doesNotMatch(await page.evaluate(async () => (await fetch('style.css')).text()), /the next build/);
      // The button, or a reload: the page loaded anew from the new build,
      // whose worker dropped the old build's cache.
      if (how === 'the button') {
        await Promise.all([page.waitForEvent('load'), page.click('#new-version')]);
      } else {
        // The reload itself comes from the old build, which hands over and
        // loads the page once more, from the new one.
        let loads = 0;
        page.on('load', () => ++loads);
        await page.reload();
        for (let tries = 0; tries < 300 && loads < 2; ++tries) await page.waitForTimeout(50);
        assert.equal(loads, 2, 'the page loaded again from the new build');
      }
      await page.waitForSelector('#screen[data-frames]');
      assert.match(await page.evaluate(async () => (await fetch('style.css')).text()), /the next build/);
      let now = [];
      for (let tries = 0; tries < 100; ++tries) {
        now = await cacheNames(page);
        if (now.length === 2 && !now.includes(first)) break;
        await page.waitForTimeout(50);
      }
      assert.ok(now.includes('another page of this host'), JSON.stringify(now));
      const current = now.find((name) => name !== 'another page of this host');
      assert.notEqual(current, first);
      assert.equal(current.split(' ').slice(0, -1).join(' '), first.split(' ').slice(0, -1).join(' '));
      assert.match(await page.evaluate(async (name) => (await (await caches.open(name)).match('style.css')).text(), current),
        /the next build/);
      assert.equal(await page.isVisible('#new-version'), false);
    } finally {
      await copy.close();
      fs.rmSync(folder, { recursive: true, force: true });
    }
  });

  test('the manifest names the app, starts at the page and has PNG icons of 192 and 512 px', async () => {
    const context = await desktopContext();
    const page = await open(context);
    const href = await page.getAttribute('link[rel="manifest"]', 'href');
    const manifest = await page.evaluate(async (url) => (await fetch(url)).json(), href);
    assert.equal(manifest.short_name, 'bmlevel');
    assert.match(manifest.name, /^bmlevel/);
    assert.equal(manifest.start_url, '.');
    assert.equal(manifest.display, 'standalone');
    assert.match(manifest.background_color, /^#[0-9a-f]{6}$/i);
    assert.match(manifest.theme_color, /^#[0-9a-f]{6}$/i);
    const sizes = [];
    for (const icon of manifest.icons) {
      assert.equal(icon.type, 'image/png');
      const size = await page.evaluate(async (url) => {
        const image = await createImageBitmap(await (await fetch(url)).blob());
        return image.width + 'x' + image.height;
      }, icon.src);
      assert.equal(size, icon.sizes);
      sizes.push(size);
    }
    assert.deepEqual(sizes.sort(), ['192x192', '512x512']);
    // What Chromium itself says stands in the way of installing it.
    const session = await context.newCDPSession(page);
    await underWorker(page);
    const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);
  });
});
