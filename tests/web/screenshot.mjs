// The README's picture of the page: headless Chromium on the demo saves, the
// level menu open over the slot list, at 1024 x 768.
//   node tests/web/screenshot.mjs [SITE] [PNG]
import { launch, openPage, serveSite, waitForText } from './harness.mjs';

const site = process.argv[2] || process.env.BMLEVEL_SITE || 'build-web/site';
const output = process.argv[3] || 'docs/web-page.png';
const server = await serveSite(site);
const browser = await launch();
try {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  const page = await openPage(context, server.url);
  await page.click('#demo');
  await waitForText(page, 7, 6, 'SAVEGAM0.BM1 - Snake on the roof');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await waitForText(page, 3, 31, 'A. Down Town');
  await page.keyboard.press('ArrowDown');
  await page.screenshot({ path: output });
  console.log(output);
} finally {
  await browser.close();
  await server.close();
}
