// Puts the page together in one file: page.html with, in place of its
// marker, one script holding the WebAssembly (base64), the program's
// script and the page's own.
//   node make_page.js page.html page.js zarev_page.js zarev_page.wasm zarev.html
'use strict';
const fs = require('fs');

const [template, pageScript, programScript, wasm, output] = process.argv.slice(2);
const MARKER = '<!-- script -->';

const html = fs.readFileSync(template, 'utf8');
const script = [
  'var ZAREV_WASM = "' + fs.readFileSync(wasm).toString('base64') + '";',
  fs.readFileSync(programScript, 'utf8'),
  fs.readFileSync(pageScript, 'utf8'),
].join('\n');
// Inside a script element these would end it or start a comment.
for (const sequence of ['</script', '<!--']) {
  if (script.toLowerCase().includes(sequence)) {
    throw new Error('the scripts hold "' + sequence + '", which cannot stand in a script element');
  }
}
const parts = html.split(MARKER);
if (parts.length !== 2) throw new Error(template + ' must hold ' + MARKER + ' once');
fs.writeFileSync(output, parts[0] + '<script>\n' + script + '\n</script>' + parts[1]);
