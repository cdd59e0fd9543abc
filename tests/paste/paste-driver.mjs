// SPDX-License-Identifier: GPL-2.0-or-later

// Pastes the X clipboard into contenteditable editors in a real, windowed Chromium or Firefox and
// records what came of it, for BrowserPasteTest to judge. The clipboard is filled in turn by each
// SOURCE of --clipboards, all pasted in the one browser session; for each SOURCE and EDITOR of
// --editors:
//   OUT/SOURCE-EDITOR.png    the page after the paste
//   OUT/SOURCE-EDITOR.html   the editor's innerHTML
//   OUT/SOURCE-EDITOR.json   { place: {left, top} }, where the editor's content starts on the page
// "native" is a bare contenteditable, where the browser's own editing rules take the paste;
// "composer" takes the paste itself from the paste event, as webmail composers do. With
// --sanitizer, each KIND of --kinds then gets `SANITIZER KIND IN OUT` on the innerHTML of
// --sanitize-editor, and its output shown in a page styled like the editor:
//   OUT/SOURCE-EDITOR-KIND.html, .png, .json ({ place } or { error })
// The clipboard belongs to another process (the Quadrino window, or xclip), which answers the
// browser's request for it from its own event loop; the paste is a real Ctrl+V typed through XTEST.
// Before pasting a SOURCE the driver writes `clipboard SOURCE` on standard output and waits for the
// test to answer on standard input: `ready` once that SOURCE owns the clipboard, anything else to
// leave SOURCE out.
//
// node paste-driver.mjs --browser chromium|firefox --executable PATH --out DIR
//     --page-color '#RRGGBB' --editors native,composer --clipboards window,compact
//     [--sanitizer PATH --kinds roundcube,dompurify --sanitize-editor composer]

import { execFile } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { pathToFileURL } from 'node:url';
import { promisify } from 'node:util';
import puppeteer from 'puppeteer-core';

import { offlineFirefoxPreferences } from '../support/offline-firefox.mjs';

const run = promisify(execFile);

// Progress on standard error, with the time since the start, for the test's log.
const started = Date.now();
function step(what) {
    console.error(`paste-driver: ${((Date.now() - started) / 1000).toFixed(1)} s: ${what}`);
}

function parseArguments(argv) {
    const options = {};
    for (let i = 0; i < argv.length; i += 2) {
        if (!argv[i].startsWith('--') || i + 1 >= argv.length) {
            throw new Error(`unexpected argument ${argv[i]}`);
        }
        options[argv[i].slice(2)] = argv[i + 1];
    }
    for (const required of ['browser', 'executable', 'out', 'page-color', 'editors', 'clipboards']) {
        if (!options[required]) {
            throw new Error(`--${required} is missing`);
        }
    }
    return options;
}

const options = parseArguments(process.argv.slice(2));
const title = `quadrino-paste-${options.browser}`;
const windowSize = { width: 900, height: 700 };

// The editor of a mail composer reduced to what matters here: a contenteditable block in a
// standards-mode page, without padding, border, focus ring or caret, so that every pixel around the
// pasted table is the page's colour.
function pageText(body, composer = false) {
    return `<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>${title}</title><style>
html, body { margin: 0; padding: 0; background: ${options['page-color']}; }
#editor { position: absolute; left: 16px; top: 16px; width: 820px; min-height: 600px;
          margin: 0; padding: 0; border: 0; outline: none; caret-color: transparent;
          background: ${options['page-color']}; }
</style></head><body><div id="editor"${body === null ? ' contenteditable="true"' : ''}>${body ?? ''}</div>
${composer ? composerScript : ''}</body></html>
`;
}

// Webmail composers take a paste themselves: they read the clipboard's HTML from the paste event
// and put it into the document as they see fit, so the browser's own editing rules never see it.
const composerScript = `<script>
document.querySelector('#editor').addEventListener('paste', (event) => {
    const html = event.clipboardData.getData('text/html');
    if (!html) {
        return;
    }
    event.preventDefault();
    const range = document.getSelection().getRangeAt(0);
    range.deleteContents();
    range.insertNode(range.createContextualFragment(html));
});
</script>`;

// Chromium as the fidelity suite starts it: no sandbox (the tests run as root), nothing that
// reaches the network, every name lookup refused.
const chromiumArguments = [
    '--no-sandbox',
    '--disable-gpu',
    '--no-first-run',
    '--no-default-browser-check',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--disable-quic',
    '--disable-extensions',
    '--disable-default-apps',
    '--disable-breakpad',
    '--disable-domain-reliability',
    '--disable-client-side-phishing-detection',
    '--metrics-recording-only',
    '--no-pings',
    '--host-resolver-rules=MAP * ~NOTFOUND',
    '--hide-scrollbars',
    '--force-device-scale-factor=1',
    '--window-position=0,0',
    `--window-size=${windowSize.width},${windowSize.height}`,
];

// Firefox offline, at scale 1.
const firefoxPreferences = {
    ...offlineFirefoxPreferences,
    'layout.css.devPixelsPerPx': '1.0',
};

async function launch() {
    // Firefox alone takes 10 to 20 seconds to start on two busy cores; puppeteer's 30 would be
    // too close.
    const common = {
        executablePath: options.executable,
        headless: false,
        defaultViewport: null,
        timeout: 120000,
    };
    if (options.browser === 'chromium') {
        return puppeteer.launch({
            ...common,
            browser: 'chrome',
            args: chromiumArguments,
        });
    }
    return puppeteer.launch({
        ...common,
        browser: 'firefox',
        args: [`--width=${windowSize.width}`, `--height=${windowSize.height}`],
        extraPrefsFirefox: firefoxPreferences,
    });
}

// Waits for layout and two paints, so that a screenshot shows the page as it now stands.
async function settled(page) {
    await page.evaluate(
        () =>
            new Promise((resolve) =>
                requestAnimationFrame(() => requestAnimationFrame(() => resolve()))),
    );
}

async function editorPlace(page) {
    return page.$eval('#editor', (editor) => {
        const box = editor.getBoundingClientRect();
        return {
            left: Math.round(box.left + editor.clientLeft),
            top: Math.round(box.top + editor.clientTop),
        };
    });
}

// The browser's own X window, by the page's title in its caption.
async function browserWindow() {
    const { stdout } = await run('xdotool', ['search', '--sync', '--onlyvisible', '--name', title]);
    const windows = stdout.split('\n').filter((line) => line.trim() !== '');
    if (windows.length === 0) {
        throw new Error(`no window captioned ${title}`);
    }
    return windows[windows.length - 1];
}

async function pasteWithCtrlV(page) {
    const window = await browserWindow();
    step(`clicking into window ${window}`);
    // No window manager runs on the test's display. A browser takes keys only once it counts
    // itself the active window, which a click into the editor makes it, as it would for the user;
    // the X keyboard focus, which the window manager would move, is moved by hand, away from the
    // Quadrino window that had it last.
    await run('xdotool', [
        'mousemove', '--window', window,
        String(windowSize.width / 2), String(windowSize.height / 2),
        'click', '1',
    ]);
    await run('xdotool', ['windowfocus', window]);
    await page.waitForFunction(() => document.hasFocus(), { timeout: 30000 });
    await page.focus('#editor');
    step('pressing Ctrl+V');
    await run('xdotool', ['key', '--clearmodifiers', 'ctrl+v']);
    await page.waitForFunction(() => document.querySelector('#editor table') !== null, {
        timeout: 60000,
    });
}

// The test's answers, a line each; a test that never answers must not leave the browser open.
const answers = createInterface({ input: process.stdin })[Symbol.asyncIterator]();

// Whether the test put SOURCE on the clipboard; a source it could not is left out, not the run.
async function clipboardFrom(source) {
    step(`asking for the clipboard from ${source}`);
    process.stdout.write(`clipboard ${source}\n`);
    let timer;
    const timeout = new Promise((_, reject) => {
        timer = setTimeout(() => reject(new Error(`no answer for ${source} in time`)), 90000);
    });
    try {
        const { value, done } = await Promise.race([answers.next(), timeout]);
        if (done) {
            throw new Error('the test closed its answers');
        }
        return value.trim() === 'ready';
    } finally {
        clearTimeout(timer);
    }
}

async function main() {
    step(`starting ${options.browser}`);
    const browser = await launch();
    step('started');
    try {
        const [page] = await browser.pages();
        for (const source of options.clipboards.split(',')) {
            if (!(await clipboardFrom(source))) {
                step(`no clipboard from ${source}: left out`);
                continue;
            }
            for (const editor of options.editors.split(',')) {
                const name = `${source}-${editor}`;
                const editorFile = path.join(options.out, `${name}-editor.html`);
                writeFileSync(editorFile, pageText(null, editor === 'composer'));
                await page.goto(pathToFileURL(editorFile).href);
                await settled(page);

                step(`pasting into the ${editor} editor`);
                await pasteWithCtrlV(page);
                await settled(page);
                await page.screenshot({ path: path.join(options.out, `${name}.png`) });
                const innerHTML = await page.$eval('#editor', (element) => element.innerHTML);
                writeFileSync(path.join(options.out, `${name}.html`), innerHTML);
                writeFileSync(
                    path.join(options.out, `${name}.json`),
                    JSON.stringify({ place: await editorPlace(page) }),
                );
            }

            // Webmail keeps only what its sanitiser lets through: each one's output is shown as
            // it stands, in a page styled as the editor was.
            const kinds = options.kinds ? options.kinds.split(',') : [];
            for (const kind of kinds) {
                const pastedName = `${source}-${options['sanitize-editor']}`;
                const pasted = path.join(options.out, `${pastedName}.html`);
                const name = `${pastedName}-${kind}`;
                const sanitized = path.join(options.out, `${name}.html`);
                const result = path.join(options.out, `${name}.json`);
                step(`sanitising with ${kind}`);
                try {
                    await run(options.sanitizer, [kind, pasted, sanitized], { timeout: 60000 });
                } catch (error) {
                    writeFileSync(result, JSON.stringify({ error: `${error.message}` }));
                    continue;
                }
                const shown = path.join(options.out, `${name}-page.html`);
                writeFileSync(shown, pageText(readFileSync(sanitized, 'utf8')));
                await page.goto(pathToFileURL(shown).href);
                await settled(page);
                await page.screenshot({ path: path.join(options.out, `${name}.png`) });
                writeFileSync(result, JSON.stringify({ place: await editorPlace(page) }));
            }
        }
    } finally {
        step('closing');
        await browser.close();
        step('closed');
    }
}

main()
    .then(() => process.exit(0))
    .catch((error) => {
        console.error(error.stack ?? String(error));
        process.exit(1);
    });
