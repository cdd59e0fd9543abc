// SPDX-License-Identifier: GPL-2.0-or-later

// Passes each IN file through DOMPurify with its default configuration and writes the result to
// OUT. One jsdom window serves every pair, so a page of fragments costs one start of Node.
import { readFileSync, writeFileSync } from 'node:fs';
import { JSDOM } from 'jsdom';
import createDOMPurify from 'dompurify';

const pairs = process.argv.slice(2);
if (pairs.length === 0 || pairs.length % 2 !== 0) {
    console.error('sanitize dompurify: expected IN OUT pairs');
    process.exit(2);
}

const purify = createDOMPurify(new JSDOM('').window);
if (!purify.isSupported) {
    console.error('sanitize dompurify: DOMPurify does not support this jsdom window');
    process.exit(1);
}

for (let i = 0; i < pairs.length; i += 2) {
    const [input, output] = [pairs[i], pairs[i + 1]];
    let html;
    try {
        html = readFileSync(input, 'utf8');
    } catch (error) {
        console.error(`sanitize dompurify: ${input}: ${error.message}`);
        process.exit(1);
    }
    try {
        writeFileSync(output, purify.sanitize(html));
    } catch (error) {
        console.error(`sanitize dompurify: ${output}: ${error.message}`);
        process.exit(1);
    }
}
