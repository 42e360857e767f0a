// The site's scripts as it serves them: the page's own and the program's
// loader made smaller by Debian's terser (node-terser), names inside them
// shortened, licence comments kept. Top-level names stay as they are (the
// page calls createBmlevel by its name).
//   node minify.mjs IN OUT
import fs from 'node:fs';
import { createRequire } from 'node:module';

const [input, output] = process.argv.slice(2);
if (!output) {
  console.error('usage: node minify.mjs IN OUT');
  process.exit(2);
}
const { minify } = createRequire(import.meta.url)('terser');
const result = await minify(fs.readFileSync(input, 'utf8'), {
  ecma: 2020, compress: { passes: 2 }, mangle: true, format: { comments: 'some' },
});
fs.writeFileSync(output, result.code);
