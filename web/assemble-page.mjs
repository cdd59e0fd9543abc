// SPDX-License-Identifier: GPL-2.0-or-later

// Writes quadrino.html: the page's template with its style, its script and the worker (the
// WebAssembly loader with the module inside, and the worker's own code) put in, and a
// Content-Security-Policy that allows the one inline script by its hash and no network at all.
//
//   node assemble-page.mjs PAGE_FOLDER QUADRINO_CORE_JS OUTPUT
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [folder, corePath, output] = process.argv.slice(2);
const read = (name) => readFileSync(join(folder, name), 'utf8');

// Text inside a script element ends at the first "</script": none may occur in what goes in.
function scriptText(text, what) {
    if (/<\/script/i.test(text) || /<!--/.test(text)) {
        throw new Error(`${what} holds text that would end its script element`);
    }
    return text;
}

const core = readFileSync(corePath, 'utf8');
// The loader fetches its own data URL when it sees fetch(), which the policy refuses; shadowed, it
// decodes the module from the URL's base64 instead.
const worker = scriptText(`(() => {\nconst fetch = undefined;\n${core}\n${read('worker.js')}\n})();\n`,
    'the worker');
const script = scriptText(`\n${read('texts.js')}\n${read('page.js')}\n`, 'the page script');
const hash = createHash('sha256').update(script, 'utf8').digest('base64');

const policy = [
    "default-src 'none'",
    `script-src 'sha256-${hash}' 'wasm-unsafe-eval'`,
    // The worker is made from a blob of the page's own text; it inherits this policy.
    'worker-src blob:',
    'child-src blob:',
    // The preview's markup carries a style sheet in style-sheet mode, and a srcdoc frame is under
    // this policy too.
    "style-src 'unsafe-inline'",
    "connect-src 'none'",
    "img-src 'none'",
    "font-src 'none'",
    "media-src 'none'",
    "object-src 'none'",
    "frame-src 'none'",
    "form-action 'none'",
    "base-uri 'none'",
].join('; ');

let page = read('quadrino.html');
const put = (marker, text) => {
    if (!page.includes(marker)) {
        throw new Error(`the template has no ${marker}`);
    }
    page = page.replace(marker, () => text);
};
put('@CSP@', policy);
put('@STYLE@', read('page.css'));
put('@WORKER@', worker);
put('@SCRIPT@', script);
writeFileSync(output, page);
console.log(`${output}: ${Buffer.byteLength(page)} bytes`);
