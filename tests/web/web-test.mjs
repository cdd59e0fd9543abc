// SPDX-License-Identifier: GPL-2.0-or-later

// Drives quadrino.html in Debian's Chromium, Firefox (through puppeteer-core) or WebKitGTK's
// MiniBrowser (through WebKitWebDriver) and checks
// it against quadrino-convert: every test picture is dropped on the page, converted in every mode
// with the options of the command line, and the page's bytes must equal the command's. It also
// checks the background taken by a click on the zoomed picture, that the preview draws the picture
// exactly, that "Fit under" gives the command's lossy table and figures and shows its picture
// against the original, that Copy pastes into a contenteditable editor as the markup, that a
// damaged file gets its message while the page keeps working, and that the page makes no network
// request. Prints one
// line per check ("ok" / "not ok") and the time the page takes to open and convert a 640 x 480
// picture; exits 1 when any check fails.
//
// node web-test.mjs --browser chromium|firefox|webkit --executable PATH --page quadrino.html
//     --convert quadrino-convert --work DIR
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

import { decodePng, gradientPicture, testPictures, timingPicture } from './pictures.mjs';
import { launchPuppeteer, launchWebKit } from './sessions.mjs';

const options = {};
for (let i = 2; i < process.argv.length; i += 2) {
    options[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
}
for (const name of ['browser', 'executable', 'page', 'convert', 'work']) {
    if (!options[name]) {
        console.error(`usage: missing --${name}`);
        process.exit(2);
    }
}

let failures = 0;
function check(condition, name, detail = '') {
    if (condition) {
        console.log(`ok - ${name}`);
    } else {
        ++failures;
        console.log(`not ok - ${name}${detail ? `\n    ${detail.replace(/\n/g, '\n    ')}` : ''}`);
    }
    return condition;
}

const work = resolve(options.work);
rmSync(work, { recursive: true, force: true });
mkdirSync(join(work, 'pictures'), { recursive: true });
const pageUrl = pathToFileURL(resolve(options.page)).href;

// ---- The browser ------------------------------------------------------------------------------

function launch() {
    return options.browser === 'webkit'
        ? launchWebKit(options.executable)
        : launchPuppeteer(options.browser, options.executable);
}

// Every policy violation the page reports is kept for the last check.
function watchViolations() {
    window.policyViolations = [];
    document.addEventListener('securitypolicyviolation', (event) => {
        window.policyViolations.push(`${event.violatedDirective} ${event.blockedURI}`);
    });
}

const textOf = (id) => document.getElementById(id).textContent;

// The middle of an element, brought into view, in viewport coordinates.
async function placeOf(page, selector) {
    return page.evaluate((s) => {
        const element = document.querySelector(s);
        element.scrollIntoView({ block: 'center', inline: 'center' });
        const box = element.getBoundingClientRect();
        return { x: box.left, y: box.top, width: box.width, height: box.height,
            innerX: box.left + element.clientLeft, innerY: box.top + element.clientTop };
    }, selector);
}

async function conversions(page) {
    return page.evaluate(() => Number(document.body.dataset.conversions || 0));
}

// Waits for the conversion after `before` finished ones to end, converted or failed.
async function conversionAfter(page, before) {
    await page.waitFor(
        (n) => Number(document.body.dataset.conversions || 0) > n &&
            ['converted', 'failed'].includes(document.body.dataset.state),
        60000, before);
    return page.evaluate(() => document.body.dataset.state);
}

// Drops a file on the page as a drag from the desktop would.
async function dropFile(page, name, bytes) {
    await page.evaluate((fileName, base64) => {
        const data = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
        const transfer = new DataTransfer();
        transfer.items.add(new File([data], fileName));
        document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, name, Buffer.from(bytes).toString('base64'));
}

async function markupBytes(page) {
    const base64 = await page.evaluate(async () => {
        const blob = window.quadrinoMarkup();
        const bytes = new Uint8Array(await blob.arrayBuffer());
        let text = '';
        for (let i = 0; i < bytes.length; i += 0x8000) {
            text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
        }
        return btoa(text);
    });
    return Buffer.from(base64, 'base64');
}

// Sets the page's controls as the case says, without the change events each would send, then
// sends one, which converts once.
async function setControls(page, settings) {
    await page.evaluate((s) => {
        const $ = (id) => document.getElementById(id);
        $('mode').value = String(s.mode);
        $('vertical').checked = s.vertical;
        $('horizontal').checked = s.horizontal;
        $('scale').value = String(s.scale);
        $('page').checked = s.page;
        $('fit').value = s.fit || 'exact';
        if (s.size) {
            $('fit-size').value = s.size;
            $('fit-unit').value = s.unit;
        }
        document.querySelector(`input[name=background][value=${s.background}]`).checked = true;
        if (s.color) {
            $('bg-color').value = s.color;
        }
        if (s.at) {
            $('bg-x').value = String(s.at[0]);
            $('bg-y').value = String(s.at[1]);
        }
        if (s.send) {
            $('mode').dispatchEvent(new Event('change'));
        }
    }, settings);
}

// The command line's words for the same case.
function commandArguments(settings) {
    const args = ['--mode', ['table', 'style-sheet', 'frame', 'compact'][settings.mode]];
    if (settings.vertical) args.push('--vertical');
    if (settings.horizontal) args.push('--horizontal');
    if (settings.mode === 3) args.push('--scale', String(settings.scale));
    if (settings.page) args.push('--page');
    if (settings.budget) args.push('--max-bytes', String(settings.budget));
    if (settings.background === 'none') args.push('--background', 'none');
    if (settings.background === 'color') args.push('--background', settings.color.slice(1));
    if (settings.background === 'pixel') args.push('--background-at', settings.at.join(','));
    return args;
}

// The style sheet's class is numbered at random on each conversion, by the page as by the command.
function withoutClassNumber(bytes, mode) {
    return mode === 1 ? Buffer.from(bytes.toString('latin1').replace(/\bz\d+\b/g, 'zN'), 'latin1') : bytes;
}

function firstDifference(a, b) {
    let i = 0;
    while (i < a.length && i < b.length && a[i] === b[i]) ++i;
    return `${a.length} bytes against ${b.length}; first difference at ${i}:\n` +
        `page:    ${JSON.stringify(a.toString('latin1', Math.max(0, i - 40), i + 40))}\n` +
        `command: ${JSON.stringify(b.toString('latin1', Math.max(0, i - 40), i + 40))}`;
}

const cases = [
    { label: 'table', mode: 0, vertical: false, horizontal: false, scale: 1, page: false, background: 'color', color: '#ffffff' },
    { label: 'table, none, vertical, horizontal', mode: 0, vertical: true, horizontal: true, scale: 1, page: false, background: 'none' },
    { label: 'table, colour, page', mode: 0, vertical: false, horizontal: true, scale: 1, page: true, background: 'color', color: '#12a0fe' },
    { label: 'style sheet, clicked pixel, vertical', mode: 1, vertical: true, horizontal: false, scale: 1, page: false, background: 'pixel', click: true },
    { label: 'style sheet, none, page', mode: 1, vertical: false, horizontal: true, scale: 1, page: true, background: 'none' },
    { label: 'frame', mode: 2, vertical: false, horizontal: false, scale: 1, page: false, background: 'color', color: '#ffffff' },
    { label: 'compact, none', mode: 3, vertical: false, horizontal: false, scale: 1, page: false, background: 'none' },
    { label: 'compact, clicked pixel, scale 3, page', mode: 3, vertical: false, horizontal: false, scale: 3, page: true, background: 'pixel', click: true },
    { label: 'compact, colour, scale 100', mode: 3, vertical: true, horizontal: true, scale: 100, page: false, background: 'color', color: '#ffffff' },
];

// Clicks pixel (x, y) of the picture shown at zoom 4.
async function clickPixel(page, x, y) {
    await page.evaluate(() => {
        const zoom = document.getElementById('zoom');
        zoom.value = '4';
        zoom.dispatchEvent(new Event('change'));
    });
    const box = await placeOf(page, '#picture');
    await page.clickAt(box.x + x * 4 + 2, box.y + y * 4 + 2);
}

// ---- The checks -------------------------------------------------------------------------------

async function sameBytesAsCommand(page, pictures) {
    for (const picture of pictures) {
        const file = join(work, 'pictures', picture.name);
        writeFileSync(file, picture.file);
        let before = await conversions(page);
        await dropFile(page, picture.name, picture.file);
        if (!check(await conversionAfter(page, before) === 'converted', `${picture.name}: loads and converts`,
            await page.evaluate(textOf, 'error'))) {
            continue;
        }
        // WebKit keeps decoded pictures premultiplied whatever createImageBitmap is asked, so the
        // colours of half-transparent pixels (and of a bitmap's transparent ones) come out rounded
        // there: the page must say so, and must not where the colours come through as stored.
        const rounded = options.browser === 'webkit' && Boolean(picture.partialAlpha);
        const note = await page.evaluate(textOf, 'decoder-note');
        check((note !== '') === rounded,
            `${picture.name}: the page ${rounded ? 'notes' : 'has no note'} that colours are rounded in decoding`,
            JSON.stringify(note));
        if (rounded) {
            console.log(`# ${options.browser}: ${picture.name} is not held to quadrino-convert's bytes`);
            continue;
        }
        for (const [index, settings] of cases.entries()) {
            const s = { ...settings };
            before = await conversions(page);
            if (s.click) {
                // A pixel that differs from picture to picture and case to case.
                s.at = [(7 * index + 3) % picture.width, (5 * index + 2) % picture.height];
                await setControls(page, { ...s, background: 'color', send: false });
                await clickPixel(page, ...s.at);
                const chosen = await page.evaluate(() => [
                    Number(document.getElementById('bg-x').value), Number(document.getElementById('bg-y').value),
                    document.querySelector('input[name=background]:checked').value]);
                check(chosen[0] === s.at[0] && chosen[1] === s.at[1] && chosen[2] === 'pixel',
                    `${picture.name}: a click on the zoomed picture chooses pixel ${s.at}`, `chose ${chosen}`);
            } else {
                await setControls(page, { ...s, send: true });
            }
            const state = await conversionAfter(page, before);
            if (!check(state === 'converted', `${picture.name}, ${s.label}: converts`)) {
                continue;
            }
            const ours = withoutClassNumber(await markupBytes(page), s.mode);
            const theirs = withoutClassNumber(
                execFileSync(options.convert, [...commandArguments(s), file], { maxBuffer: 1 << 30 }), s.mode);
            check(ours.equals(theirs), `${picture.name}, ${s.label}: the same bytes as quadrino-convert ${commandArguments(s).join(' ')}`,
                ours.equals(theirs) ? '' : firstDifference(ours, theirs));
        }
    }
}

// The preview frame's content as drawn, from its top left corner.
async function previewPixels(page, width, height) {
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const box = await placeOf(page, '#preview');
    return page.shot({ x: box.innerX, y: box.innerY, width: width + 16, height: height + 16 });
}

// The fragment in the frame is an old page without a doctype, with the body's 8-pixel margin:
// the picture must be drawn there exactly, holes showing the frame's white.
async function previewIsExact(page, picture, settings, label) {
    const before = await conversions(page);
    await dropFile(page, picture.name, picture.file);
    await conversionAfter(page, before);
    const again = await conversions(page);
    await setControls(page, { ...settings, send: true });
    await conversionAfter(page, again);
    const scale = settings.mode === 3 ? settings.scale : 1;
    const shot = await previewPixels(page, picture.width * scale, picture.height * scale);
    let differing = 0;
    let firstBad = '';
    for (let y = 0; y < picture.height * scale; ++y) {
        for (let x = 0; x < picture.width * scale; ++x) {
            const p = (Math.floor(y / scale) * picture.width + Math.floor(x / scale)) * 4;
            const hole = picture.rgba[p + 3] === 0;
            const expected = hole ? [255, 255, 255] : [picture.rgba[p], picture.rgba[p + 1], picture.rgba[p + 2]];
            const s = ((y + 8) * shot.width + x + 8) * 4;
            const got = [shot.pixels[s], shot.pixels[s + 1], shot.pixels[s + 2]];
            if (got.some((v, c) => v !== expected[c])) {
                if (!differing) firstBad = `first at ${x},${y}: ${got} instead of ${expected}`;
                ++differing;
            }
        }
    }
    check(differing === 0, `preview of ${picture.name} (${label}) is pixel-exact`, `${differing} pixels differ, ${firstBad}`);
}

async function copyPastes(browser, page, picture) {
    const before = await conversions(page);
    await dropFile(page, picture.name, picture.file);
    await conversionAfter(page, before);
    const again = await conversions(page);
    await setControls(page, { mode: 0, vertical: false, horizontal: false, scale: 1, page: false, background: 'none', send: true });
    await conversionAfter(page, again);
    const markup = (await markupBytes(page)).toString('utf8');
    const copy = await placeOf(page, '#copy');
    await page.clickAt(copy.x + copy.width / 2, copy.y + copy.height / 2);
    const status = await page.evaluate(textOf, 'status');
    check(/Copied/.test(status), 'Copy reports that it copied', status);

    const editorFile = join(work, 'editor.html');
    writeFileSync(editorFile, `<!DOCTYPE html><html><body>
<div id="editor" contenteditable="true" style="min-height:50px;border:1px solid #000"></div>
<script>
window.pasted = null;
document.getElementById('editor').addEventListener('paste', (event) => {
    window.pasted = { html: event.clipboardData.getData('text/html'), text: event.clipboardData.getData('text/plain') };
});
</script></body></html>`);
    const editor = await browser.open(pathToFileURL(editorFile).href);
    const place = await placeOf(editor, '#editor');
    await editor.clickAt(place.x + 10, place.y + 10);
    await editor.pressPaste();
    await editor.waitFor(() => window.pasted !== null, 10000);
    const pasted = await editor.evaluate(() => ({
        clipboard: window.pasted,
        cells: [...document.querySelectorAll('#editor td')].map((td) => td.getAttribute('bgcolor') || ''),
        tables: document.querySelectorAll('#editor table').length,
    }));
    await editor.close();
    if (!check(pasted.clipboard !== null, 'Ctrl+V in a contenteditable editor pastes what Copy put on the clipboard')) {
        return;
    }
    // Firefox hands plain text to the clipboard with its line ends made LF; the characters
    // between them must still be the markup's.
    const lines = (text) => text.replace(/\r\n/g, '\n');
    check(lines(pasted.clipboard.text) === lines(markup),
        'the clipboard\'s text/plain is the markup (line ends aside)',
        `${pasted.clipboard.text.length} characters against ${markup.length}`);
    console.log(`# ${options.browser}: text/plain pasted with ${pasted.clipboard.text.includes('\r\n') ? 'CR LF' : 'LF'} line ends`);
    if (options.browser === 'webkit') {
        // WebKit hands a page's paste event its own serialisation of the HTML (every element with
        // a style attribute of computed values), never the bytes copied: the cells are checked in
        // the editor below.
        console.log(`# webkit: text/html reaches the paste event re-serialised (${pasted.clipboard.html.length} characters)`);
    } else check(pasted.clipboard.html.includes(markup.trim().split('\r\n')[0]) &&
        pasted.clipboard.html.replace(/\s/g, '').includes(markup.replace(/\s/g, '').slice(0, 2000)),
    'the clipboard\'s text/html carries the markup', pasted.clipboard.html.slice(0, 300));
    const expectedCells = [...markup.matchAll(/<td([^>]*)>/g)].map((m) => {
        const color = /bgcolor=("?)(#[0-9A-Fa-f]{6})\1/.exec(m[1]);
        return color ? color[2] : '';
    });
    check(pasted.tables === 1 && JSON.stringify(pasted.cells.map((c) => c.toUpperCase())) ===
        JSON.stringify(expectedCells.map((c) => c.toUpperCase())),
    'the editor holds the pasted table with every cell and its colour',
    `${pasted.tables} tables, ${pasted.cells.length} cells against ${expectedCells.length}`);
}

// The picture takes the keyboard: focused, an arrow key moves the background pixel and converts.
async function keyboardChoosesPixel(page) {
    const before = await conversions(page);
    const start = await page.evaluate(() => {
        document.querySelector('input[name=background][value=pixel]').checked = true;
        document.getElementById('bg-x').value = '2';
        document.getElementById('bg-y').value = '1';
        document.getElementById('picture').focus();
        return document.activeElement.id;
    });
    await page.pressKey('ArrowRight');
    await page.pressKey('ArrowDown');
    await page.waitFor((n) => Number(document.body.dataset.conversions || 0) > n + 1 &&
        document.body.dataset.state === 'converted', 20000, before);
    const [x, y, label] = await page.evaluate(() => [document.getElementById('bg-x').value,
        document.getElementById('bg-y').value, document.getElementById('picture').getAttribute('aria-label')]);
    check(start === 'picture' && x === '3' && y === '2',
        'arrow keys over the focused picture move the background pixel and convert', `${start} ${x},${y}`);
    check(/click a pixel/.test(label || ''), 'the picture has a label for screen readers', label);
}

// Lossy compact tables of a picture of gradients, over the Gmail preset and sizes of the reader's
// own: the page must write quadrino-convert's bytes for the same budget and show its --size
// figures.
const fitCases = [
    { label: 'Gmail preset', fit: 'gmail', budget: 100000 },
    { label: '20 KB of my own', fit: 'custom', size: '20', unit: '1000', budget: 20000 },
    { label: '5000 bytes of my own', fit: 'custom', size: '5000', unit: '1', budget: 5000, compare: true },
    { label: '200 KB, which the exact table fits', fit: 'custom', size: '200', unit: '1000', budget: 200000 },
];

// The picture area as drawn: each of the two canvases with its place on the screen, or null
// where it is not shown.
async function shownCanvases(page) {
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const places = await page.evaluate(() => {
        document.getElementById('canvas-box').scrollIntoView({ block: 'center', inline: 'center' });
        const place = (id) => {
            const box = document.getElementById(id).getBoundingClientRect();
            return box.width > 0 ? { x: box.left, y: box.top, width: box.width, height: box.height } : null;
        };
        return { original: place('picture'), reduced: place('reduced') };
    });
    const shot = await page.shot({ x: 0, y: 0, width: 4000, height: 4000 });
    return { ...places, shot };
}

// How many screen pixels of the canvas at `place` differ from rgba shown at `zoom`.
function pixelsOff(shot, place, rgba, width, height, zoom) {
    if (!place || place.width !== width * zoom || place.height !== height * zoom) {
        return -1;
    }
    let off = 0;
    for (let y = 0; y < height * zoom; ++y) {
        for (let x = 0; x < width * zoom; ++x) {
            const p = (Math.floor(y / zoom) * width + Math.floor(x / zoom)) * 4;
            const s = ((Math.round(place.y) + y) * shot.width + Math.round(place.x) + x) * 4;
            if ([0, 1, 2].some((c) => shot.pixels[s + c] !== rgba[p + c])) ++off;
        }
    }
    return off;
}

// The compare control, clicked as a reader would, must show the original, the fitted table's
// picture in its place, or both side by side, at the page's zoom.
async function compareSwitches(page, picture, reduced) {
    const zoom = 2;
    await page.evaluate((z) => {
        const select = document.getElementById('zoom');
        select.value = String(z);
        select.dispatchEvent(new Event('change'));
    }, zoom);
    const { width, height } = picture;
    let differing = 0;
    for (let i = 0; i < width * height * 4; i += 4) {
        if ([0, 1, 2].some((c) => picture.rgba[i + c] !== reduced[i + c])) ++differing;
    }
    check(differing > width * height / 4, 'the fitted picture differs from the original (so the comparison tells them apart)',
        `${differing} of ${width * height} pixels differ`);
    let originalPlace = null;
    for (const view of ['original', 'reduced', 'both']) {
        const radio = await placeOf(page, `input[name=view][value=${view}]`);
        await page.clickAt(radio.x + radio.width / 2, radio.y + radio.height / 2);
        const shown = await shownCanvases(page);
        const original = shown.original && pixelsOff(shown.shot, shown.original, picture.rgba, width, height, zoom);
        const fitted = shown.reduced && pixelsOff(shown.shot, shown.reduced, reduced, width, height, zoom);
        const detail = `original ${JSON.stringify(shown.original)}: ${original} pixels off; ` +
            `fitted ${JSON.stringify(shown.reduced)}: ${fitted} pixels off`;
        if (view === 'original') {
            originalPlace = shown.original;
            check(original === 0 && shown.reduced === null,
                'compare "Original" shows the original alone, at the zoom', detail);
        } else if (view === 'reduced') {
            check(fitted === 0 && shown.original === null && originalPlace !== null &&
                shown.reduced.x === originalPlace.x && shown.reduced.y === originalPlace.y,
            'compare "Result" shows the fitted table\'s picture in the original\'s place, at the zoom', detail);
        } else {
            check(original === 0 && fitted === 0 && shown.reduced.x >= shown.original.x + shown.original.width,
                'compare "Side by side" shows the original with the fitted picture to its right, at the zoom', detail);
        }
    }
}

async function fitUnder(page) {
    const picture = gradientPicture();
    const file = join(work, 'pictures', picture.name);
    writeFileSync(file, picture.file);
    const base = { mode: 3, vertical: false, horizontal: false, scale: 1, page: false, background: 'none' };
    const exact = execFileSync(options.convert, [...commandArguments(base), file], { maxBuffer: 1 << 30 });
    check(exact.length > 100000, `${picture.name}: the exact compact table is over the Gmail preset's 100000 bytes`,
        `${exact.length} bytes`);
    let before = await conversions(page);
    await dropFile(page, picture.name, picture.file);
    await conversionAfter(page, before);

    for (const settings of fitCases) {
        before = await conversions(page);
        await setControls(page, { ...base, ...settings, send: true });
        if (!check(await conversionAfter(page, before) === 'converted', `fit under ${settings.label}: converts`,
            await page.evaluate(textOf, 'error'))) {
            continue;
        }
        const args = commandArguments({ ...base, ...settings });
        const ours = await markupBytes(page);
        const theirs = execFileSync(options.convert, [...args, file], { maxBuffer: 1 << 30 });
        check(ours.equals(theirs), `fit under ${settings.label}: the same bytes as quadrino-convert ${args.join(' ')}`,
            ours.equals(theirs) ? '' : firstDifference(ours, theirs));
        // quadrino-convert --size: "CHARACTERS bytes=BYTES mean=M p99=P".
        const figures = execFileSync(options.convert, [...args, '--size', file]).toString().trim();
        const [characters, bytes, mean, p99] = /^(\d+) bytes=(\d+) mean=([\d.]+) p99=([\d.]+)$/.exec(figures).slice(1);
        const shown = await page.evaluate(() => [document.getElementById('size').textContent,
            document.getElementById('fit-result').textContent, !document.getElementById('compare').hidden]);
        const size = /Size: ([\d,]+) characters, ([\d,]+) bytes/.exec(shown[0]);
        const fit = /: ([\d,]+) bytes\. Colour error \(CIEDE2000\): mean ([\d.]+), 99th percentile ([\d.]+)\./.exec(shown[1]);
        const plain = (text) => text.replace(/,/g, '');
        check(size && fit && plain(size[1]) === characters && plain(size[2]) === bytes && plain(fit[1]) === bytes &&
            fit[2] === mean && fit[3] === p99 && shown[2],
        `fit under ${settings.label}: the page shows quadrino-convert's figures (${figures}) and offers the comparison`,
        JSON.stringify(shown));
        if (settings.compare) {
            const preview = join(work, 'fitted.png');
            execFileSync(options.convert, [...args, '--preview', preview, file], { maxBuffer: 1 << 30 });
            await compareSwitches(page, picture, decodePng(readFileSync(preview)).pixels);
        }
    }

    // Budgets that cannot be met: the message with the smallest size the command reaches, and
    // nothing left to save or compare, not even the last fit's.
    const command = spawnSync(options.convert, [...commandArguments({ ...base, budget: 100 }), file]);
    const smallest = /the smallest it reaches is (\d+) bytes/.exec(command.stderr.toString());
    check(command.status !== 0 && command.stdout.length === 0 && smallest,
        'quadrino-convert refuses a budget of 100 bytes and names the smallest size', command.stderr.toString());
    const refusals = [
        { label: 'an unreachable 100 bytes', size: '100', unit: '1',
            message: smallest ? new RegExp(`into 100 bytes: the smallest it reaches is ${smallest[1]} bytes`) : /^$/ },
        { label: 'an empty size', size: '0', unit: '1000', message: /must be at least 1 byte/ },
    ];
    for (const refusal of refusals) {
        before = await conversions(page);
        await setControls(page, { ...base, fit: 'custom', ...refusal, send: true });
        const state = await conversionAfter(page, before);
        const shown = await page.evaluate(() => ({
            error: document.getElementById('error').textContent,
            download: document.getElementById('download').disabled,
            copy: document.getElementById('copy').disabled,
            markup: window.quadrinoMarkup() !== null,
            compare: !document.getElementById('compare').hidden,
            reduced: !document.getElementById('reduced').hidden,
            figures: document.getElementById('fit-result').textContent + document.getElementById('size').textContent,
        }));
        check(state === 'failed' && refusal.message.test(shown.error.replace(/,/g, '')) && shown.download &&
            shown.copy && !shown.markup && !shown.compare && !shown.reduced && shown.figures === '',
        `fit under ${refusal.label}: the page says so and offers nothing to save`, JSON.stringify(shown));
    }

    // Back to exact: the page's exact table again, with no comparison.
    before = await conversions(page);
    await setControls(page, { ...base, send: true });
    await conversionAfter(page, before);
    const ours = await markupBytes(page);
    const after = await page.evaluate(() => [document.getElementById('compare').hidden,
        document.getElementById('reduced').hidden, document.getElementById('fit-result').textContent]);
    check(ours.equals(exact) && after[0] && after[1] && after[2] === '',
        'fit under "exact" gives the exact table again, with nothing to compare', JSON.stringify(after));
}

async function russianTexts(browser) {
    const page = await browser.openInLanguage(pageUrl, 'ru-RU,ru;q=0.9');
    if (!page) {
        console.log(`# ${options.browser}: the Russian texts are checked in Chromium`);
        return;
    }
    const texts = await page.evaluate(() => [document.documentElement.lang,
        document.getElementById('load').textContent, document.getElementById('convert').textContent,
        document.getElementById('copy').textContent, document.querySelector('h1').textContent,
        document.querySelector('#fit option[value=gmail]').textContent]);
    check(JSON.stringify(texts) === JSON.stringify(['ru', 'Загрузить', 'Конвертировать', 'Копировать HTML', 'Конвертор Quadrino',
        'Gmail (100 КБ, меньше его обрезки в 102 КБ)']),
        'a browser that prefers Russian gets the window\'s Russian captions', JSON.stringify(texts));
    await page.close();
}

async function damagedFiles(page, good) {
    const garbage = Buffer.from('This is not a picture at all, though its name says PNG.');
    const cut = Buffer.concat([good.file.subarray(0, 40)]);
    for (const [name, bytes] of [['garbage.png', garbage], ['header-only.png', cut]]) {
        const before = await conversions(page);
        await dropFile(page, name, bytes);
        await page.waitFor((n) => document.getElementById('error').textContent !== '' ||
            Number(document.body.dataset.conversions || 0) > n, 20000, before);
        const message = await page.evaluate(textOf, 'error');
        if (options.browser === 'webkit' && name === 'header-only.png') {
            // WebKit decodes a PNG cut after its header as a picture of that size, all transparent.
            console.log(`# webkit: ${name} gives ${message ? `the message ${JSON.stringify(message)}` : 'no message: it is converted as a picture'}`);
            continue;
        }
        check(message.includes(name) && /could not be read as a picture/.test(message),
            `a damaged file (${name}) gets its message`, `message: ${JSON.stringify(message)}`);
    }
    const before = await conversions(page);
    await dropFile(page, good.name, good.file);
    const state = await conversionAfter(page, before);
    check(state === 'converted' && (await page.evaluate(textOf, 'error')) === '',
        'after a damaged file the page still loads and converts a good one');
}

async function timeToConvert(browser, picture) {
    const started = Date.now();
    const page = await browser.open(pageUrl);
    await dropFile(page, picture.name, picture.file);
    await conversionAfter(page, 0);
    const total = Date.now() - started;
    const figures = await page.evaluate(() => ({
        opened: Math.round(performance.getEntriesByType('navigation')[0].loadEventEnd),
        pictureToMarkup: document.body.dataset.pictureToMarkup,
        conversion: document.body.dataset.milliseconds,
        steps: document.body.dataset.loadSteps,
    }));
    console.log(`# ${options.browser}: opens and converts ${picture.width} x ${picture.height} ` +
        `(${picture.name}, table mode): page loaded in ` +
        `${figures.opened} ms, dropped picture to markup in the preview in ${figures.pictureToMarkup} ms ` +
        `(ms from the drop: ${figures.steps}; from the request to the worker on ${figures.conversion} ms); ${total} ms ` +
        'with the driver\'s own round trips');
    await page.close();
}

// ---- Run --------------------------------------------------------------------------------------

const browser = await launch();
try {
    const page = await browser.open(pageUrl, watchViolations);
    const language = await page.evaluate(() => document.documentElement.lang);
    check(language === 'en', 'the page follows the browser\'s language (en)', language);

    const pictures = testPictures();
    await sameBytesAsCommand(page, pictures);
    await previewIsExact(page, pictures[0], { mode: 0, vertical: false, horizontal: false, scale: 1, page: false, background: 'none' }, 'table');
    const exactPicture = pictures.find((p) => p.name === (options.browser === 'webkit' ? 'transparent.gif' : 'alpha.png'));
    await previewIsExact(page, exactPicture, { mode: 3, vertical: false, horizontal: false, scale: 3, page: false, background: 'color', color: '#ffffff' }, 'compact, scale 3');
    await keyboardChoosesPixel(page);
    await fitUnder(page);
    await russianTexts(browser);
    if (browser.pastes) {
        await copyPastes(browser, page, pictures[0]);
    } else {
        console.log(`# ${options.browser}: Copy and paste are not driven here`);
    }
    await damagedFiles(page, pictures[2]);

    const violations = await page.evaluate(() => window.policyViolations);
    if (browser.seesRequests) {
        const foreign = page.requests.filter((url) => url !== pageUrl && !url.startsWith('blob:'));
        check(foreign.length === 0, 'the page made no request but its own file', foreign.join(' '));
    } else {
        console.log(`# ${options.browser}: the driver does not see requests; the policy checks stand for them`);
    }
    check(violations.length === 0, 'the page broke no rule of its policy', violations.join(' '));
    // The policy itself must refuse the network, whatever a script tries.
    const refused = await page.evaluate(() => fetch('http://127.0.0.1:9/').then(() => false, () => true));
    check(refused, 'the page\'s policy refuses a fetch');
    await page.close();

    if (options.browser === 'webkit') {
        // MiniBrowser stops answering the driver while it lays out the preview's 2.8 MB table.
        console.log('# webkit: the 640 x 480 timing is taken in Chromium and Firefox');
    } else {
        await timeToConvert(browser, timingPicture());
    }
} finally {
    await browser.close();
}
console.log(failures === 0 ? '# all checks passed' : `# ${failures} checks failed`);
process.exit(failures === 0 ? 0 : 1);
