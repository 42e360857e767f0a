// What the page's tests share: the site served on this computer's loopback
// address, Debian's headless Chromium through Playwright, the screens the
// page must show (from the oracle program), save files, and reading the
// page's screen back cell by cell.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

import { chromium } from 'playwright-core';

export const SITE = process.env.BMLEVEL_SITE || 'build-web/site';
export const ORACLE = process.env.BMLEVEL_ORACLE || 'build-web-tests/tests/web_oracle.js';
export const CHROMIUM = process.env.BMLEVEL_CHROMIUM || '/usr/bin/chromium-headless-shell';
export const ROWS = 25;
export const COLUMNS = 80;

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript',
  '.css': 'text/css; charset=utf-8', '.wasm': 'application/wasm', '.png': 'image/png', '.txt': 'text/plain',
  '.woff': 'font/woff', '.woff2': 'font/woff2', '.webmanifest': 'application/manifest+json',
};

// A static server of the site folder on 127.0.0.1 at a free port.
export async function serveSite(folder = SITE) {
  const root = path.resolve(folder);
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    let file = path.join(root, decodeURIComponent(url.pathname));
    if (!file.startsWith(root)) {
      response.writeHead(403).end();
      return;
    }
    if (file.endsWith(path.sep)) file = path.join(file, 'index.html');
    fs.readFile(file, (error, bytes) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
      response.end(bytes);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise((r) => server.close(r)) };
}

// Chromium, with more command-line switches if given (a player's settings).
export function launch(args = []) {
  return chromium.launch({ executablePath: CHROMIUM, args: ['--no-sandbox', ...args] });
}

// The oracle's screens for the demo saves ('--demo') or a folder.
export function oracle(source) {
  return JSON.parse(execFileSync('node', [ORACLE, source], { encoding: 'utf8' }));
}

// The bytes the oracle makes with the C++ tests' helpers and game rules.
function bytesFromOracle(args) {
  return Uint8Array.from(JSON.parse(execFileSync('node', [ORACLE, ...args], { encoding: 'utf8' })));
}

// Each save asked for once: every test starts from the same few.
const saves = new Map();

// A 131-byte save as the game writes it, every byte a distinct filler, with
// the name, level and difficulty given (the C++ tests' make_save).
export function makeSave(name, level, difficulty, seed = 0) {
  const args = ['--save', name, String(level), String(difficulty), String(seed)];
  const key = JSON.stringify(args);
  if (!saves.has(key)) saves.set(key, bytesFromOracle(args));
  return Uint8Array.from(saves.get(key));
}

// The saves the whole-program tests start from: slots 0, 2 and 3.
export function threeSaves() {
  return new Map([
    ['SAVEGAM0.BM1', makeSave('Snake Logan', 0, 1, 1)],
    ['SAVEGAM2.BM1', makeSave('Jungle Run', 5, 2, 2)],
    ['SAVEGAM3.BM1', makeSave('Exactly twenty-five chars', 20, 3, 3)],
  ]);
}

// The patch the tests make: by default to Secret Level 1 (20) on Hard (3),
// as the game rules of the C++ tests write it.
export function patched(bytes, level = 20, difficulty = 3) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'bmlevel-web-patch-'));
  try {
    const file = path.join(folder, 'save');
    fs.writeFileSync(file, bytes);
    return bytesFromOracle(['--patch', String(level), String(difficulty), file]);
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

// The files written into a new temporary folder, which is returned.
export function folderOf(files) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'bmlevel-web-'));
  for (const [name, bytes] of files) fs.writeFileSync(path.join(folder, name), bytes);
  return folder;
}

// ---- The page ----

export async function screenText(page) {
  return page.$eval('#screen', (screen) => screen.textContent);
}

// The text at a row and column, as long as `expected`.
export async function textAt(page, row, column, length) {
  const text = await screenText(page);
  return [...text.split('\n')[row]].slice(column, column + length).join('');
}

export async function waitForText(page, row, column, expected, timeout = 5000) {
  await page.waitForFunction(({ row, column, expected }) => {
    const line = document.getElementById('screen').textContent.split('\n')[row] || '';
    return [...line].slice(column, column + [...expected].length).join('') === expected;
  }, { row, column, expected }, { timeout });
}

// Every cell's attribute, read back from the rows' spans and their classes.
export async function screenAttributes(page) {
  return page.$eval('#screen', (screen) => {
    const attributes = [];
    for (const row of screen.children) {
      for (const span of row.children) {
        const fg = Number(/\bf(\d+)\b/.exec(span.className)[1]);
        const bg = Number(/\bb(\d+)\b/.exec(span.className)[1]);
        const blink = /\bk\b/.test(span.className) ? 0x80 : 0;
        for (let i = 0; i < [...span.textContent].length; ++i) attributes.push(blink | bg << 4 | fg);
      }
    }
    return attributes;
  });
}

// Where to point for a cell: its centre, from the screen's box.
export async function cellCentre(page, row, column) {
  const box = await page.locator('#screen').boundingBox();
  return { x: box.x + (column + 0.5) * box.width / COLUMNS, y: box.y + (row + 0.5) * box.height / ROWS };
}

export async function clickCell(page, row, column, button = 'left') {
  const { x, y } = await cellCentre(page, row, column);
  await page.mouse.move(x, y);
  await page.mouse.click(x, y, { button });
}

// The page loaded, its program drawn and waiting.
export async function openPage(context, url) {
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForSelector('#screen[data-frames]');
  return page;
}

export async function chooseFiles(page, files) {
  await page.setInputFiles('#saves', [...files].map(([name, bytes]) => ({
    name, mimeType: 'application/octet-stream', buffer: Buffer.from(bytes),
  })));
}

// The lines the page shows once the program ended.
export async function linesAfter(page) {
  await page.waitForSelector('#end:not([hidden])');
  return (await page.$eval('#after', (after) => after.textContent)).split('\n').filter((line) => line !== '');
}
