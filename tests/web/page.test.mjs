// The web page in headless Chromium: its screens against the oracle, the
// whole patch by keys and by the mouse through the file choice (the changed
// file downloaded) and through an opened folder (the private file system of
// the origin standing in for the folder picker), the ways out, the error
// box, starting again, and no request to any other origin.
import assert from 'node:assert/strict';
import zlib from 'node:zlib';
import { after, afterEach, before, beforeEach, describe, test } from 'node:test';

import {
  cellCentre, chooseFiles, clickCell, folderOf, launch, linesAfter, makeSave, openPage, oracle, patched,
  screenAttributes, screenText, serveSite, textAt, threeSaves, waitForText,
} from './harness.mjs';

const SLOT_ROW = 7, SLOT_COL = 6;     // slot n on row 7 + n
const LEVEL_ROW = 3, LEVEL_COL = 31;  // level item k on row 3 + k
const MOUSE_ROW = 12, MOUSE_COL = 40; // the mouse driver's pointer before any motion
const POINTER_XOR = 0x77;             // how the menus' pointer shows on its cell

let server, browser, context, requests;
before(async () => {
  server = await serveSite();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
});
beforeEach(async () => {
  context = await browser.newContext({ viewport: { width: 1024, height: 768 }, acceptDownloads: true });
  requests = [];
  context.on('request', (request) => requests.push(request.url()));
});
afterEach(async () => {
  await context.close();
  const origin = new URL(server.url).origin;
  const elsewhere = requests.filter((url) => !url.startsWith(origin + '/') && !url.startsWith('blob:' + origin));
  assert.deepEqual(elsewhere, [], 'requests to another origin');
});

async function waitSlotList(page, line0 = 'SAVEGAM0.BM1 - Snake Logan') {
  await waitForText(page, SLOT_ROW, SLOT_COL, line0);
}
const waitLevelMenu = (page) => waitForText(page, LEVEL_ROW, LEVEL_COL, 'A. Down Town');
const waitDifficultyMenu = (page) => waitForText(page, 10, 27, ' Choose Difficulty Setting ');
const waitVerify = (page) => waitForText(page, 15, 22, 'Is This What You Want?');

// The screen equal to an oracle's, text and colours; the pointer's cell
// shows its colours changed as the menus' text cursor does.
async function expectScreen(page, expected, pointer = { row: MOUSE_ROW, column: MOUSE_COL }) {
  assert.equal(await screenText(page), expected.text);
  const attributes = await screenAttributes(page);
  assert.equal(attributes.length, 2000);
  const want = expected.attributes.slice();
  if (pointer) want[pointer.row * 80 + pointer.column] ^= POINTER_XOR;
  assert.deepEqual(attributes, want);
}

async function startWithThreeSaves() {
  const page = await openPage(context, server.url);
  const files = threeSaves();
  await chooseFiles(page, files);
  await waitSlotList(page);
  return { page, files };
}

// Into a menu and back, so that the program scans the folder again: slot
// 2's row then shows `now`'s SAVEGAM2.BM1 as the oracle lists it; then
// Escape ends the program.
async function listAgainAndLeave(page, now) {
  await page.keyboard.press('1');
  await waitLevelMenu(page);
  await page.keyboard.press('Escape');
  const expected = oracle(folderOf(now)).slots.text.split('\n');
  await waitForText(page, SLOT_ROW + 2, 0, expected[SLOT_ROW + 2]);
  await page.keyboard.press('Escape');
}

// From the slot list by hot keys to the verify window for slot 2, Secret
// Level 1, Hard.
async function chooseThePatchByKeys(page) {
  await page.keyboard.press('2');
  await waitLevelMenu(page);
  await page.keyboard.press('d');
  await waitDifficultyMenu(page);
  await page.keyboard.press('H');  // either case
  await waitVerify(page);
  assert.equal(await textAt(page, 10, 22, 20), 'File  > SAVEGAM2.BM1');
  assert.equal(await textAt(page, 12, 22, 22), 'Level > Secret Level 1');
  assert.equal(await textAt(page, 13, 22, 12), 'Mode  > Hard');
}

describe('the screen', () => {
  test('the first screen, with no saves yet, is the slot list of six empty slots', async () => {
    const page = await openPage(context, server.url);
    await waitForText(page, SLOT_ROW, SLOT_COL, 'EMPTY');
    const expected = oracle(folderOf(new Map())).slots;
    assert.equal(await screenText(page), expected.text);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    // The pointer where the browser may have put it at load, then on a cell
    // of the test's choice: its colours follow it.
    await pointAt(page, 3, 5);
    await expectScreen(page, expected, { row: 3, column: 5 });
  });

  test('the demo saves are made in the page and listed as the oracle lists them', async () => {
    const page = await openPage(context, server.url);
    await page.click('#demo');
    await waitForText(page, SLOT_ROW, SLOT_COL, 'SAVEGAM0.BM1 - Snake on the roof');
    await expectScreen(page, oracle('--demo').slots);
  });

  test('the screen box is its cells alone and fits a window of 640 x 400 and larger ones', async () => {
    for (const viewport of [{ width: 640, height: 400 }, { width: 1920, height: 1080 }, { width: 700, height: 1000 }]) {
      const page = await context.newPage();
      await page.setViewportSize(viewport);
      await page.goto(server.url);
      await page.waitForSelector('#screen[data-frames]');
      const box = await page.evaluate(() => {
        const screen = document.getElementById('screen');
        const style = getComputedStyle(screen);
        const rect = screen.getBoundingClientRect();
        return { left: rect.left, top: rect.top, right: rect.right, bottom: rect.bottom,
          padding: style.padding, border: style.borderWidth, select: style.userSelect };
      });
      assert.ok(box.left >= 0 && box.top >= 0, JSON.stringify(box));
      assert.ok(box.right <= viewport.width && box.bottom <= viewport.height, JSON.stringify({ viewport, box }));
      assert.ok(box.right - box.left >= viewport.width * 0.9 || box.bottom - box.top >= (viewport.height - 110) * 0.9,
        'scaled up to the window: ' + JSON.stringify({ viewport, box }));
      assert.equal(box.padding, '0px');
      assert.equal(box.border, '0px');
      assert.notEqual(box.select, 'none');
      await page.close();
    }
  });

  test('a page whose program or code cannot be fetched says that the program could not start', async () => {
    for (const [file, reason] of [['bmlevel.wasm', 'bmlevel.wasm: 404'], ['bmlevel.js', 'bmlevel.js could not be loaded']]) {
      // No service worker: it would fetch the site past the page's route.
      const own = await browser.newContext({ serviceWorkers: 'block' });
      const page = await own.newPage();
      await page.route('**/' + file, (route) => route.fulfill({ status: 404, body: '' }));
      await page.goto(server.url);
      await page.waitForFunction(() => document.getElementById('status').textContent !== '');
      assert.equal(await page.textContent('#status'), 'The program could not start: ' + reason);
      assert.equal(await page.$eval('#screen', (screen) => screen.dataset.frames), undefined);
      await own.close();
    }
  });

  test('Open game folder is offered only where the browser can open a folder', async () => {
    await context.addInitScript(() => { delete window.showDirectoryPicker; });
    const page = await openPage(context, server.url);
    assert.equal(await page.isVisible('#open-folder'), false);
    assert.equal(await page.isVisible('#saves'), true);
  });

  test('save files dropped on the page are listed, and other files left out', async () => {
    const page = await openPage(context, server.url);
    const files = threeSaves();
    await page.evaluate((entries) => {
      const transfer = new DataTransfer();
      for (const [name, bytes] of entries) transfer.items.add(new File([new Uint8Array(bytes)], name));
      document.getElementById('help').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, [...files, ['README.TXT', [65, 66]]].map(([name, bytes]) => [name, [...bytes]]));
    await waitSlotList(page);
    await pointAt(page, 20, 70);
    await expectScreen(page, oracle(folderOf(files)).slots, { row: 20, column: 70 });
    assert.match(await page.textContent('#status'), /README\.TXT/);
  });

  test('only the rows that changed are drawn again', async () => {
    const { page } = await startWithThreeSaves();
    const rows = await page.evaluate(() => {
      window.redrawn = new Set();
      const screen = document.getElementById('screen');
      new MutationObserver((changes) => {
        for (const change of changes) window.redrawn.add([...screen.children].indexOf(change.target));
      }).observe(screen, { childList: true, subtree: true });
    });
    assert.equal(rows, undefined);
    await page.keyboard.press('ArrowDown');
    await page.waitForFunction(() => window.redrawn.size > 0);
    await page.waitForTimeout(100);
    // The bar leaves slot 0 and rests on slot 1.
    assert.deepEqual([...await page.evaluate(() => [...window.redrawn])].sort((a, b) => a - b),
      [SLOT_ROW, SLOT_ROW + 1]);
  });

  test('box-drawing characters join without a gap from row to row', async () => {
    const page = await openPage(context, server.url);
    await waitForText(page, SLOT_ROW, SLOT_COL, 'EMPTY');
    // The main window's left edge is a double line in column 0 from row 1
    // to row 23: a vertical line of its colour through every row boundary.
    const top = await cellCentre(page, 1, 0), bottom = await cellCentre(page, 23, 0);
    const box = await page.locator('#screen').boundingBox();
    const cellWidth = box.width / 80;
    const shot = await page.screenshot({ clip: { x: box.x, y: top.y, width: cellWidth, height: bottom.y - top.y } });
    const image = decodePng(shot);
    // A column of pixels through which the line runs all the way.
    let unbroken = false;
    for (let x = 0; x < image.width && !unbroken; ++x) {
      let lit = true;
      for (let y = 0; y < image.height && lit; ++y) {
        const [r, g, b] = image.pixel(x, y);
        lit = r > 0x80 && g > 0x80 && b > 0x80;  // the light grey of the border, never the blue behind it
      }
      unbroken = lit;
    }
    assert.ok(unbroken, 'the vertical line has a gap');
  });
});

describe('the patch', () => {
  test('by keys, through chosen files: the changed file is downloaded with the four bytes', async () => {
    const { page, files } = await startWithThreeSaves();
    await expectScreen(page, oracle(folderOf(files)).slots);
    await chooseThePatchByKeys(page);
    const [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('y')]);
    assert.equal(download.suggestedFilename(), 'SAVEGAM2.BM1');
    const bytes = new Uint8Array(await streamBytes(await download.createReadStream()));
    assert.deepEqual(bytes, patched(files.get('SAVEGAM2.BM1')));
    await waitForText(page, SLOT_ROW + 2, SLOT_COL + 40, ' - Secret Level 1 - Hard');
    assert.match(await page.textContent('#status'), /SAVEGAM2\.BM1.*put it back into the game's folder/);
  });

  test('by the mouse: left clicks choose, a right click goes back, and no context menu opens', async () => {
    const { page, files } = await startWithThreeSaves();
    await page.evaluate(() => {
      window.menus = 0;
      window.addEventListener('contextmenu', (event) => { if (!event.defaultPrevented) ++window.menus; });
    });
    await clickCell(page, SLOT_ROW + 2, SLOT_COL + 4);
    await waitLevelMenu(page);
    await clickCell(page, LEVEL_ROW + 2, LEVEL_COL + 3, 'right');
    await waitSlotList(page);
    await expectScreen(page, oracle(folderOf(files)).slots, { row: LEVEL_ROW + 2, column: LEVEL_COL + 3 });
    await clickCell(page, SLOT_ROW + 2, SLOT_COL + 4);
    await waitLevelMenu(page);
    await clickCell(page, LEVEL_ROW + 3, LEVEL_COL + 3);  // D. Secret Level 1
    await waitDifficultyMenu(page);
    await clickCell(page, 11, 49);  // Hard
    await waitVerify(page);
    assert.equal(await textAt(page, 12, 22, 22), 'Level > Secret Level 1');
    const [download] = await Promise.all([page.waitForEvent('download'), clickCell(page, 15, 47)]);  // < YES >
    const bytes = new Uint8Array(await streamBytes(await download.createReadStream()));
    assert.deepEqual(bytes, patched(files.get('SAVEGAM2.BM1')));
    assert.equal(await page.evaluate(() => window.menus), 0);
  });

  test('arrows, Home, End and Enter choose too, and none of them scrolls the page', async () => {
    await context.close();
    context = await browser.newContext({ viewport: { width: 640, height: 400 }, acceptDownloads: true });
    context.on('request', (request) => requests.push(request.url()));
    const page = await openPage(context, server.url);
    await chooseFiles(page, threeSaves());
    await waitSlotList(page);
    assert.ok(await page.evaluate(() => document.documentElement.scrollHeight > window.innerHeight), 'the page can scroll');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');  // slot 2
    await waitLevelMenu(page);
    await page.keyboard.press('End');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('Home');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');  // D. Secret Level 1
    await waitDifficultyMenu(page);
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('Enter');  // Medium
    await waitVerify(page);
    assert.equal(await textAt(page, 13, 22, 14), 'Mode  > Medium');
    await page.keyboard.press(' ');
    await page.keyboard.press('PageDown');
    assert.equal(await page.evaluate(() => window.scrollY), 0);
    await page.keyboard.press('n');
    await waitSlotList(page);
    await page.keyboard.press('Escape');
    assert.equal((await linesAfter(page))[0], oracle('--demo').credit);
  });

  test('through an opened folder: exactly the four bytes are written back into it', async () => {
    await context.addInitScript(() => {
      // The folder picker cannot be answered by a test: a folder of the
      // origin's private file system has the same handle interface.
      window.showDirectoryPicker = async () => (await navigator.storage.getDirectory()).getDirectoryHandle('game');
      // Every write into a file of it, where and how long.
      window.writes = [];
      const write = FileSystemWritableFileStream.prototype.write;
      FileSystemWritableFileStream.prototype.write = function (chunk) {
        window.writes.push(chunk && chunk.type === 'write' ? { position: chunk.position, size: chunk.data.length }
          : { position: null, size: chunk.length ?? chunk.size });
        return write.call(this, chunk);
      };
    });
    const page = await context.newPage();
    await page.goto(server.url);
    await page.waitForSelector('#screen[data-frames]');
    assert.equal(await page.isVisible('#open-folder'), true);
    // The saves' names in any case, as the game's folder may have them.
    const files = new Map([...threeSaves()].map(([name, bytes]) => [name === 'SAVEGAM2.BM1' ? 'savegam2.bm1' : name, bytes]));
    files.set('BMENACE1.EXE', Uint8Array.from({ length: 300 }, (_, i) => i % 251));
    await page.evaluate(async (entries) => {
      const root = await navigator.storage.getDirectory();
      await root.removeEntry('game', { recursive: true }).catch(() => {});
      const game = await root.getDirectoryHandle('game', { create: true });
      for (const [name, bytes] of entries) {
        const writable = await (await game.getFileHandle(name, { create: true })).createWritable();
        await writable.write(new Uint8Array(bytes));
        await writable.close();
      }
      window.writes = [];  // the page's writes from here on
    }, [...files].map(([name, bytes]) => [name, [...bytes]]));
    await page.click('#open-folder');
    await waitSlotList(page);
    await chooseThePatchByKeys(page);  // the verify window names the slot's file in capitals
    let downloads = 0;
    page.on('download', () => ++downloads);
    await page.keyboard.press('y');
    await page.waitForFunction(() => /changed in the game's folder/.test(document.getElementById('status').textContent));
    await waitForText(page, SLOT_ROW + 2, SLOT_COL + 40, ' - Secret Level 1 - Hard');
    const inFolder = await page.evaluate(async () => {
      const game = await (await navigator.storage.getDirectory()).getDirectoryHandle('game');
      const out = {};
      for await (const [name, handle] of game.entries()) out[name] = [...new Uint8Array(await (await handle.getFile()).arrayBuffer())];
      return out;
    });
    const expected = Object.fromEntries([...files].map(([name, bytes]) => [name, [...bytes]]));
    expected['savegam2.bm1'] = [...patched(files.get('savegam2.bm1'))];
    assert.deepEqual(inFolder, expected);
    assert.equal(downloads, 0);
    // Only the bytes the patch changed were written: the level (49), the
    // lives (79) and the difficulty (82); the health (81) was 4 already.
    const written = new Set();
    for (const { position, size } of await page.evaluate(() => window.writes)) {
      assert.notEqual(position, null, 'a write of the whole file');
      for (let i = 0; i < size; ++i) written.add(position + i);
    }
    const programs = [...written].sort((a, b) => a - b);
    assert.deepEqual(programs, [49, 79, 82]);
  });
});

describe('the end', () => {
  test('Escape in the slot list ends the program with the credit line, and Start again runs it on the same files', async () => {
    const { page } = await startWithThreeSaves();
    await chooseThePatchByKeys(page);
    await Promise.all([page.waitForEvent('download'), page.keyboard.press('y')]);
    await waitForText(page, SLOT_ROW + 2, SLOT_COL + 40, ' - Secret Level 1 - Hard');
    await page.keyboard.press('Escape');
    assert.deepEqual(await linesAfter(page), [oracle('--demo').credit]);
    assert.equal(await page.isVisible('#screen'), false);
    await page.click('#again');
    await page.waitForSelector('#end', { state: 'hidden' });
    // The patched file is the one the program finds again.
    await waitForText(page, SLOT_ROW + 2, SLOT_COL, 'SAVEGAM2.BM1 - Jungle Run                - Secret Level 1 - Hard');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Control+c');
    assert.deepEqual(await linesAfter(page), [oracle('--demo').credit]);
  });

  test('Ctrl-C ends the program from any menu; over a selection of the screen it copies instead', async () => {
    const { page } = await startWithThreeSaves();
    await page.keyboard.press('2');
    await waitLevelMenu(page);
    await page.evaluate(() => {
      const range = document.createRange();
      range.selectNodeContents(document.getElementById('screen').children[3]);
      getSelection().removeAllRanges();
      getSelection().addRange(range);
    });
    await page.keyboard.press('Control+c');
    await page.waitForTimeout(300);
    assert.equal(await page.isVisible('#end'), false);
    await page.evaluate(() => getSelection().removeAllRanges());
    await page.keyboard.press('Control+C');
    assert.deepEqual(await linesAfter(page), [oracle('--demo').credit]);
  });

  test('an empty slot chosen shows error box [2], and its reason follows the credit line', async () => {
    const { page, files } = await startWithThreeSaves();
    await page.keyboard.press('1');
    await waitLevelMenu(page);
    await page.keyboard.press('d');
    await waitDifficultyMenu(page);
    await page.keyboard.press('h');
    await waitForText(page, 20, 46, ` ${oracle('--demo').errorBoxes.open}`);
    await expectScreen(page, oracle(folderOf(files)).openError, null);
    await page.keyboard.press('Enter');
    assert.deepEqual(await linesAfter(page),
      [oracle('--demo').credit, oracle('--demo').slotEmpty[1]]);
  });
});

describe('screen readers', () => {
  // Every text the live region is given, in order, from the page's load on.
  async function recordAnnouncements() {
    await context.addInitScript(() => {
      window.announced = [];
      document.addEventListener('DOMContentLoaded', () => {
        const region = document.getElementById('announce');
        new MutationObserver(() => {
          if (region.textContent) window.announced.push(region.textContent);
        }).observe(region, { childList: true, characterData: true, subtree: true });
      });
    });
  }
  const said = (text) => text.replace(/ +/g, ' ').trim();
  const SLOT_HEADING = 'FileName Save Name Current Level Difficulty';

  test('the live region is polite, hidden from sight and the last of the main content', async () => {
    const page = await openPage(context, server.url);
    const region = await page.$eval('#announce', (element) => {
      const box = element.getBoundingClientRect();
      return {
        live: element.getAttribute('aria-live'), width: box.width, height: box.height,
        last: element.parentElement.tagName === 'MAIN' && element === element.parentElement.lastElementChild,
      };
    });
    assert.equal(region.live, 'polite');
    assert.ok(region.width <= 1 && region.height <= 1, `shown at ${region.width} x ${region.height}`);
    assert.ok(region.last, 'not at the end of <main>');
  });

  // What the tests' three saves are said as, in the slot list.
  const SLOT0 = 'Slot 0, SAVEGAM0.BM1: Snake Logan, Down Town, Easy';
  const LIST = `${SLOT_HEADING}: ${SLOT0}`;

  test('each menu, each move of the bar, each choice and the error box are said once, in order', async () => {
    await recordAnnouncements();
    const { page } = await startWithThreeSaves();
    const expected = [LIST, 'Slot 1, SAVEGAM1.BM1: empty'];
    const steps = [
      ['ArrowDown', () => waitForText(page, SLOT_ROW + 1, SLOT_COL, 'EMPTY')],
      ['2', () => waitLevelMenu(page)],
      ['ArrowDown', null],
      ['Escape', () => waitSlotList(page)],
      ['1', () => waitLevelMenu(page)],
      ['d', () => waitDifficultyMenu(page)],
      ['ArrowRight', null],
      ['h', () => waitForText(page, 20, 46, ` ${oracle('--demo').errorBoxes.open}`)],
    ];
    expected.push('Slot 2, SAVEGAM2.BM1: Jungle Run, The Caves, Medium. Choose New Level: A. Down Town',
      'B. High Rise', LIST,
      'Slot 1, SAVEGAM1.BM1: empty. Choose New Level: A. Down Town',
      'Level D, Secret Level 1. Choose Difficulty Setting: Easy', 'Medium',
      `Hard. Error: ${oracle('--demo').errorBoxes.open}`);
    const heard = async () => {
      const all = await page.evaluate(() => window.announced);
      return all.slice(all.indexOf(expected[0]));
    };
    await page.waitForFunction((first) => window.announced.includes(first), expected[0]);
    let count = 1;
    for (const [key, wait] of steps) {
      if (key === 'h') {
        // Frames drawn meanwhile (the pointer moved over the screen) say nothing again.
        await pointAt(page, 2, 2);
        await pointAt(page, 3, 3);
        assert.deepEqual(await heard(), expected.slice(0, count));
      }
      await page.keyboard.press(key);
      if (wait) await wait();
      ++count;
      await page.waitForFunction(([first, n]) => {
        const all = window.announced;
        return all.length - all.indexOf(first) >= n;
      }, [expected[0], count]);
    }
    assert.deepEqual(await heard(), expected);
    // Why the program ended, said once it has: the lines after the credit.
    await page.keyboard.press('Enter');
    await page.waitForSelector('#end:not([hidden])');
    const ending = [oracle('--demo').credit, oracle('--demo').slotEmpty[1]].join(' ');
    await page.waitForFunction((text) => window.announced[window.announced.length - 1] === text, ending);
    assert.deepEqual(await heard(), [...expected, ending]);
  });

  test('a whole patch by keys: the choice, the verify window, what the file now is, then the status', async () => {
    // Both live regions recorded in one list: the page's polite one and its status.
    await context.addInitScript(() => {
      window.heard = [];
      document.addEventListener('DOMContentLoaded', () => {
        for (const id of ['announce', 'status']) {
          const region = document.getElementById(id);
          new MutationObserver(() => {
            if (region.textContent) window.heard.push([id, region.textContent]);
          }).observe(region, { childList: true, characterData: true, subtree: true });
        }
      });
    });
    const { page, files } = await startWithThreeSaves();
    await page.waitForFunction((list) => window.heard.some(([, text]) => text === list), LIST);
    const from = await page.evaluate(() => window.heard.length);
    await page.keyboard.press('2');
    await waitLevelMenu(page);
    await page.keyboard.press('k');
    await waitDifficultyMenu(page);
    await page.keyboard.press('h');
    await waitVerify(page);
    const [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('y')]);
    assert.deepEqual(new Uint8Array(await streamBytes(await download.createReadStream())),
      patched(files.get('SAVEGAM2.BM1'), 8, 3));
    await page.waitForFunction(() => window.heard.some(([id]) => id === 'status'));
    const heard = (await page.evaluate(() => window.heard)).slice(from);
    assert.deepEqual(heard.slice(0, 4), [
      ['announce', 'Slot 2, SAVEGAM2.BM1: Jungle Run, The Caves, Medium. Choose New Level: A. Down Town'],
      ['announce', "Level K, No Man's Land. Choose Difficulty Setting: Easy"],
      ['announce', "Hard. Verify Choices. File SAVEGAM2.BM1. Name Jungle Run. Level No Man's Land. Mode Hard. "
        + 'Is This What You Want? YES'],
      ['announce', `SAVEGAM2.BM1 is now No Man's Land, Hard. ${LIST}`],
    ]);
    // Then the page's note of where the changed file went, once.
    assert.equal(heard.length, 5, JSON.stringify(heard));
    assert.equal(heard[4][0], 'status');
    assert.match(heard[4][1], /SAVEGAM2\.BM1/);
    // No text of the screen's wallpaper or of the boxes' frames was said.
    for (const [, text] of heard) assert.doesNotMatch(text, /BIO MENACE|[<>]|  /);
  });
});

describe('Back goes back', () => {
  // Back in the browser in each menu below the list is Escape there; in the
  // list it leaves the page (to the blank page the test opened first).
  test('Back in each menu acts as Escape there, and leaves the page only from the list of saves', async () => {
    const { page } = await startWithThreeSaves();
    const back = () => page.evaluate(() => history.back());
    const menus = [
      ['the level menu', ['2'], waitLevelMenu],
      ['the difficulty menu', ['2', 'd'], waitDifficultyMenu],
      ['the verify window', ['2', 'd', 'h'], waitVerify],
    ];
    let downloads = 0;
    page.on('download', () => ++downloads);
    for (const [what, keys, wait] of menus) {
      for (const key of keys) await page.keyboard.press(key);
      await wait(page);
      await back();
      await waitSlotList(page).catch(() => assert.fail('Back in ' + what + ' did not go back to the list'));
      assert.equal(await page.isVisible('#end'), false, what);
      assert.equal(new URL(page.url()).href, server.url, what);
    }
    assert.equal(downloads, 0, 'nothing was written');
    // A menu deep again, left by its key: Back then still leaves from the list.
    await page.keyboard.press('2');
    await waitLevelMenu(page);
    await page.keyboard.press('Escape');
    await waitSlotList(page);
    await Promise.all([page.waitForURL('about:blank'), back()]);
  });
});

describe('the files', () => {
  // The folder picker answered with the private file system's folder
  // "game"; every write into one of its files waits window.slowWrite ms
  // first, as a slow disk would.
  async function folderPicker() {
    await context.addInitScript(() => {
      window.showDirectoryPicker = async () => (await navigator.storage.getDirectory()).getDirectoryHandle('game');
      window.slowWrite = 0;
      const write = FileSystemWritableFileStream.prototype.write;
      FileSystemWritableFileStream.prototype.write = async function (chunk) {
        if (window.slowWrite) await new Promise((resolve) => setTimeout(resolve, window.slowWrite));
        return write.call(this, chunk);
      };
    });
  }
  const putIntoFolder = (page, files) => page.evaluate(async (entries) => {
    const root = await navigator.storage.getDirectory();
    const game = await root.getDirectoryHandle('game', { create: true });
    for (const [name, bytes] of entries) {
      const writable = await (await game.getFileHandle(name, { create: true })).createWritable();
      await writable.write(new Uint8Array(bytes));
      await writable.close();
    }
  }, [...files].map(([name, bytes]) => [name, [...bytes]]));
  const folderNow = (page) => page.evaluate(async () => {
    const game = await (await navigator.storage.getDirectory()).getDirectoryHandle('game');
    const out = {};
    for await (const [name, handle] of game.entries()) out[name] = [...new Uint8Array(await (await handle.getFile()).arrayBuffer())];
    return out;
  });
  const asObject = (files) => Object.fromEntries([...files].map(([name, bytes]) => [name, [...bytes]]));
  const statusMatches = (page, pattern) => page.waitForFunction((source) =>
    new RegExp(source).test(document.getElementById('status').textContent), pattern.source);
  const downloadOf = async (download) => ({
    name: download.suggestedFilename(), bytes: new Uint8Array(await streamBytes(await download.createReadStream())),
  });

  async function openGameFolder(files) {
    await folderPicker();
    const page = await openPage(context, server.url);
    await page.evaluate(async () => {
      await (await navigator.storage.getDirectory()).removeEntry('game', { recursive: true }).catch(() => {});
    });
    await putIntoFolder(page, files);
    await page.click('#open-folder');
    await waitSlotList(page);
    return page;
  }

  test('new files chosen while a folder write is pending: the write goes to the folder, the new files keep their bytes', async () => {
    const folder = threeSaves();
    const page = await openGameFolder(folder);
    await chooseThePatchByKeys(page);
    await page.evaluate(() => { window.slowWrite = 1500; });
    const downloads = [];
    page.on('download', (download) => downloads.push(download));
    await page.keyboard.press('y');
    await statusMatches(page, /SAVEGAM2\.BM1.*not there yet/);
    // Other saves of the same names, chosen at once.
    const other = new Map([
      ['SAVEGAM0.BM1', makeSave('Other zero', 2, 2, 7)],
      ['SAVEGAM2.BM1', makeSave('Other two', 3, 1, 8)],
    ]);
    await chooseFiles(page, other);
    await waitSlotList(page, 'SAVEGAM0.BM1 - Other zero');
    await expectScreen(page, oracle(folderOf(other)).slots);
    assert.deepEqual(await folderNow(page), asObject(new Map([...folder, ['SAVEGAM2.BM1', patched(folder.get('SAVEGAM2.BM1'))]])));
    assert.match(await page.textContent('#status'), /SAVEGAM2\.BM1 was changed in the game's folder/);
    // A change in the new files is theirs alone, downloaded.
    await page.evaluate(() => { window.slowWrite = 0; });
    await chooseThePatchByKeys(page);
    const [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('y')]);
    assert.deepEqual(await downloadOf(download), { name: 'SAVEGAM2.BM1', bytes: patched(other.get('SAVEGAM2.BM1')) });
    assert.equal(downloads.length, 1);
    assert.deepEqual(await folderNow(page), asObject(new Map([...folder, ['SAVEGAM2.BM1', patched(folder.get('SAVEGAM2.BM1'))]])));
  });

  test('closing or reloading while a folder write is pending asks first, and the write is done', async () => {
    const folder = threeSaves();
    const page = await openGameFolder(folder);
    await chooseThePatchByKeys(page);
    await page.evaluate(() => { window.slowWrite = 1500; });
    const dialogs = [];
    page.on('dialog', (dialog) => {
      dialogs.push(dialog.type());
      dialog.dismiss();
    });
    await page.keyboard.press('y');
    await statusMatches(page, /not there yet/);
    await page.evaluate(() => { window.stayed = true; });
    await page.reload({ timeout: 1000 }).catch(() => {});
    assert.deepEqual(dialogs, ['beforeunload']);
    await statusMatches(page, /SAVEGAM2\.BM1 was changed in the game's folder/);
    assert.equal(await page.evaluate(() => window.stayed), true, 'the page was not reloaded');
    assert.deepEqual((await folderNow(page))['SAVEGAM2.BM1'], [...patched(folder.get('SAVEGAM2.BM1'))]);
    // Nothing pending: a reload goes without a question.
    await page.reload();
    await page.waitForSelector('#screen[data-frames]');
    assert.deepEqual(dialogs, ['beforeunload']);
  });

  test('a failed folder write says why, leaves the file as it was and offers the download', async () => {
    const folder = threeSaves();
    const page = await openGameFolder(folder);
    await chooseThePatchByKeys(page);
    await page.evaluate(() => {
      FileSystemWritableFileStream.prototype.write = async () => { throw new DOMException('The disk is full', 'QuotaExceededError'); };
    });
    const [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('y')]);
    assert.deepEqual(await downloadOf(download), { name: 'SAVEGAM2.BM1', bytes: patched(folder.get('SAVEGAM2.BM1')) });
    assert.match(await page.textContent('#status'),
      /SAVEGAM2\.BM1 could not be written into the game's folder \(The disk is full\); the file there is as it was\..*download/);
    assert.deepEqual(await folderNow(page), asObject(folder));
  });

  // The folder's SAVEGAM2.BM1 changed by the test at the confirmation: another
  // save written over it, the same bytes written again, or the file removed.
  const changedBehind = [
    { what: 'rewritten with other bytes', after: makeSave('Jungle Run', 7, 1, 5), written: false },
    { what: 'rewritten with the same bytes', after: threeSaves().get('SAVEGAM2.BM1'), written: true },
    { what: 'removed', after: null, written: false },
  ];
  for (const c of changedBehind) {
    test(`a folder's save ${c.what} after the page read it: ${c.written ? 'the change is written' : 'nothing is written, and the next list shows it as it is'}`, async () => {
      const folder = threeSaves();
      const page = await openGameFolder(folder);
      await chooseThePatchByKeys(page);
      if (c.after) await putIntoFolder(page, new Map([['SAVEGAM2.BM1', c.after]]));
      else await page.evaluate(async () => (await (await navigator.storage.getDirectory()).getDirectoryHandle('game')).removeEntry('SAVEGAM2.BM1'));
      let downloads = 0;
      page.on('download', () => ++downloads);
      await page.keyboard.press('y');
      const line = 'bmlevel: SAVEGAM2.BM1: the save was changed by another program after it was listed; nothing was written';
      const now = new Map(folder);
      if (c.written) {
        await statusMatches(page, /SAVEGAM2\.BM1 was changed in the game's folder/);
        now.set('SAVEGAM2.BM1', patched(c.after));
      } else {
        await page.waitForFunction((text) => document.getElementById('status').textContent === text, line);
        if (c.after) now.set('SAVEGAM2.BM1', c.after);
        else now.delete('SAVEGAM2.BM1');
      }
      assert.deepEqual(await folderNow(page), asObject(now));
      await listAgainAndLeave(page, now);
      assert.deepEqual(await linesAfter(page), c.written ? [oracle('--demo').credit] : [oracle('--demo').credit, line]);
      assert.equal(downloads, 0);
    });
  }

  test('another program writes the save while the page writes its change: nothing of the page\'s replaces it, and both the status and the lines after the end say so', async () => {
    const folder = threeSaves();
    const page = await openGameFolder(folder);
    await chooseThePatchByKeys(page);
    // The other program writes its save just as the page begins to write
    // into its copy of the file: after the page compared the file.
    const other = makeSave('Jungle Run', 9, 1, 6);
    await page.evaluate((bytes) => {
      const write = FileSystemWritableFileStream.prototype.write;
      let first = true;
      FileSystemWritableFileStream.prototype.write = async function (chunk) {
        if (first) {
          first = false;
          const game = await (await navigator.storage.getDirectory()).getDirectoryHandle('game');
          const writable = await (await game.getFileHandle('SAVEGAM2.BM1')).createWritable();
          await writable.write(new Uint8Array(bytes));
          await writable.close();
        }
        return write.call(this, chunk);
      };
    }, [...other]);
    let downloads = 0;
    page.on('download', () => ++downloads);
    await page.keyboard.press('y');
    const line = 'bmlevel: SAVEGAM2.BM1: the save was changed by another program while it was being written; nothing was written';
    await page.waitForFunction((text) => document.getElementById('status').textContent === text, line);
    const now = new Map([...folder, ['SAVEGAM2.BM1', other]]);
    assert.deepEqual(await folderNow(page), asObject(now));
    // The program lists the file as the other program left it.
    await listAgainAndLeave(page, now);
    assert.deepEqual(await linesAfter(page), [oracle('--demo').credit, line]);
    assert.equal(downloads, 0);
  });

  test('a patched demo save stays in the page: no download, and the status says it was the demo', async () => {
    const page = await openPage(context, server.url);
    let downloads = 0;
    page.on('download', () => ++downloads);
    await page.click('#demo');
    await waitForText(page, SLOT_ROW, SLOT_COL, 'SAVEGAM0.BM1 - Snake on the roof');
    for (const key of ['0', 'd', 'h']) await page.keyboard.press(key);
    await waitVerify(page);
    await page.keyboard.press('y');
    await statusMatches(page, /SAVEGAM0\.BM1 was one of the demo saves/);
    await waitForText(page, SLOT_ROW, SLOT_COL + 40, ' - Secret Level 1 - Hard');
    const status = await page.textContent('#status');
    assert.match(status, /nothing was downloaded, and your own saves are untouched/);
    assert.doesNotMatch(status, /game's folder|put it/);
    // Started again, the program finds the changed demo save.
    await page.keyboard.press('Escape');
    await linesAfter(page);
    await page.click('#again');
    await waitForText(page, SLOT_ROW, SLOT_COL + 40, ' - Secret Level 1 - Hard');
    assert.equal(downloads, 0);
  });

  test('200 files chosen: a short status of what was taken and left out, every file in a list outside the status', async () => {
    const page = await openPage(context, server.url);
    const chosen = threeSaves();
    for (let k = 1; k <= 50; ++k) chosen.set(`SAVEGAM0 (${k}).BM1`, makeSave('A copy', 1, 1, 9));
    for (let k = 1; k <= 147; ++k) chosen.set(`photo-${String(k).padStart(3, '0')}.jpg`, Uint8Array.of(k));
    assert.equal(chosen.size, 200);
    await chooseFiles(page, chosen);
    await waitSlotList(page);
    await expectScreen(page, oracle(folderOf(threeSaves())).slots);
    const status = await page.textContent('#status');
    assert.ok(status.length <= 300, status.length + ' characters: ' + status);
    assert.match(status, /^200 files chosen: 3 taken, 197 left out, for example SAVEGAM0 \(50\)\.BM1 left out: SAVEGAM0\.BM1 is slot 0\./);
    // The list is not in the status region, closed until asked for, and
    // names each file left out once.
    assert.equal(await page.locator('[role=status] #file-notes, [aria-live] #file-notes').count(), 0);
    assert.equal(await page.isVisible('#file-notes'), true);
    assert.equal(await page.isVisible('#file-notes-list'), false);
    await page.click('#file-notes summary');
    const items = await page.$$eval('#file-notes-list li', (list) => list.map((item) => item.textContent));
    assert.equal(items.length, 197);
    assert.equal(new Set(items).size, 197);
    assert.ok(items.includes('SAVEGAM0 (50).BM1 left out: SAVEGAM0.BM1 is slot 0.'));
    assert.ok(items.includes('photo-147.jpg: not a save slot, left out.'));
    // A short choice after it is said whole, and the list goes.
    await chooseFiles(page, new Map([...threeSaves(), ['notes.txt', Uint8Array.of(1)]]));
    await statusMatches(page, /^Not save slots, left out: notes\.txt$/);
    assert.equal(await page.isVisible('#file-notes'), false);
  });

  test('a browser\'s copy of a slot\'s file counts as the slot, its own name wins, and downloads keep the chosen names', async () => {
    const page = await openPage(context, server.url);
    const chosen = new Map([
      ['savegam0.bm1', makeSave('Snake Logan', 0, 1, 1)],
      ['SAVEGAM2 (1).BM1', makeSave('Jungle Run', 5, 2, 2)],
      ['SAVEGAM3.BM1', makeSave('Exactly twenty-five chars', 20, 3, 3)],
      ['savegam3 (2).bm1', makeSave('An older copy', 4, 1, 4)],
      ['SAVEGAM4(1).BM1', makeSave('First copy', 6, 1, 5)],
      ['SAVEGAM4(2).BM1', makeSave('Second copy', 7, 2, 6)],
    ]);
    await chooseFiles(page, chosen);
    await waitSlotList(page);
    const status = await page.textContent('#status');
    for (const part of ['SAVEGAM2 (1).BM1 was taken as SAVEGAM2.BM1.', 'savegam3 (2).bm1 left out: SAVEGAM3.BM1 is slot 3.',
      'SAVEGAM4(2).BM1 was taken as SAVEGAM4.BM1.', 'SAVEGAM4(1).BM1 left out: SAVEGAM4(2).BM1 was taken as SAVEGAM4.BM1.'])
      assert.ok(status.includes(part), status + ' lacks ' + part);
    const listed = new Map([
      ['SAVEGAM0.BM1', chosen.get('savegam0.bm1')], ['SAVEGAM2.BM1', chosen.get('SAVEGAM2 (1).BM1')],
      ['SAVEGAM3.BM1', chosen.get('SAVEGAM3.BM1')], ['SAVEGAM4.BM1', chosen.get('SAVEGAM4(2).BM1')],
    ]);
    await expectScreen(page, oracle(folderOf(listed)).slots);
    await chooseThePatchByKeys(page);
    let [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('y')]);
    assert.deepEqual(await downloadOf(download), { name: 'SAVEGAM2.BM1', bytes: patched(chosen.get('SAVEGAM2 (1).BM1')) });
    await waitSlotList(page);
    for (const key of ['0', 'd', 'h']) await page.keyboard.press(key);
    await waitVerify(page);
    [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('y')]);
    assert.deepEqual(await downloadOf(download), { name: 'savegam0.bm1', bytes: patched(chosen.get('savegam0.bm1')) });
  });

  test('of two dropped files of the same name the first is used, and the status says so', async () => {
    const page = await openPage(context, server.url);
    const first = makeSave('Snake Logan', 0, 1, 1), second = makeSave('The other one', 3, 2, 9);
    await page.evaluate((entries) => {
      const transfer = new DataTransfer();
      for (const [name, bytes] of entries) transfer.items.add(new File([new Uint8Array(bytes)], name));
      document.getElementById('help').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, [['SAVEGAM0.BM1', [...first]], ['SAVEGAM0.BM1', [...second]]]);
    await waitSlotList(page);
    await expectScreen(page, oracle(folderOf(new Map([['SAVEGAM0.BM1', first]]))).slots);
    assert.match(await page.textContent('#status'), /Two files named SAVEGAM0\.BM1 were chosen: the first one is used/);
  });

  test('the lines after the end say what the page\'s user can do, and name no folder of the page\'s own', async () => {
    const page = await openPage(context, server.url);
    await waitForText(page, SLOT_ROW, SLOT_COL, 'EMPTY');
    await page.keyboard.press('Escape');
    const lines = await linesAfter(page);
    assert.deepEqual(lines, [oracle('--demo').credit, oracle('--demo').noSaves]);
    assert.match(lines[1], /choose or drop the save files, or open the game's folder/);
    assert.doesNotMatch(lines.join('\n'), /\/saves|bmlevel DIR/);
  });
});

// ---- Helpers ----

// The pointer moved over a cell, and the screen drawn with it there.
async function pointAt(page, row, column) {
  const { x, y } = await cellCentre(page, row, column);
  const frames = await page.$eval('#screen', (screen) => Number(screen.dataset.frames));
  await page.mouse.move(x, y);
  await page.waitForFunction((n) => Number(document.getElementById('screen').dataset.frames) > n, frames);
}

async function streamBytes(stream) {
  const chunks = [];
  for await (const chunk of stream) chunks.push(chunk);
  return Buffer.concat(chunks);
}

// The pixels of a PNG as Chromium writes its screenshots: 8 bits a channel,
// RGB or RGBA, not interlaced.
function decodePng(buffer) {
  let offset = 8;
  let width = 0, height = 0, channels = 0;
  const data = [];
  while (offset < buffer.length) {
    const length = buffer.readUInt32BE(offset);
    const type = buffer.toString('ascii', offset + 4, offset + 8);
    const body = buffer.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.equal(body[8], 8, 'bit depth');
      channels = { 2: 3, 6: 4 }[body[9]];
      assert.ok(channels, 'colour type ' + body[9]);
      assert.equal(body[12], 0, 'interlace');
    } else if (type === 'IDAT') {
      data.push(body);
    }
    offset += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; ++x) {
      const value = raw[y * (stride + 1) + 1 + x];
      const left = x >= channels ? pixels[y * stride + x - channels] : 0;
      const up = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const upLeft = y > 0 && x >= channels ? pixels[(y - 1) * stride + x - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = left;
      else if (filter === 2) predicted = up;
      else if (filter === 3) predicted = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft, pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - upLeft);
        predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      pixels[y * stride + x] = (value + predicted) & 0xff;
    }
  }
  return { width, height, pixel: (x, y) => [...pixels.subarray(y * stride + x * channels, y * stride + x * channels + 3)] };
}
