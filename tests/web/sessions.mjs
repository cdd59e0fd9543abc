// SPDX-License-Identifier: GPL-2.0-or-later

// The few things the page tests do with a browser, over two drivers: puppeteer-core for Chromium
// (CDP) and Firefox (WebDriver BiDi), and classic WebDriver for WebKitGTK's MiniBrowser through
// WebKitWebDriver. A browser opens pages; a page runs a function in the document, waits for one to
// be true, clicks and types as a user does, and takes a picture of part of its viewport.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import puppeteer from 'puppeteer-core';

import { decodePng } from './pictures.mjs';
import { offlineFirefoxPreferences } from '../support/offline-firefox.mjs';

export const viewport = { width: 1400, height: 1000 };

function crop(png, clip) {
    const x0 = Math.round(clip.x);
    const y0 = Math.round(clip.y);
    const width = Math.min(clip.width, png.width - x0);
    const height = Math.min(clip.height, png.height - y0);
    const pixels = Buffer.alloc(width * height * 4);
    for (let y = 0; y < height; ++y) {
        png.pixels.copy(pixels, y * width * 4, ((y0 + y) * png.width + x0) * 4,
            ((y0 + y) * png.width + x0 + width) * 4);
    }
    return { width, height, pixels };
}

// ---- puppeteer-core ---------------------------------------------------------------------------

const firefoxPreferences = {
    ...offlineFirefoxPreferences,
    'intl.accept_languages': 'en-US',
    'layout.css.devPixelsPerPx': '1.0',
    // The page reads pixels unpremultiplied through WebGL, which Firefox leaves off for a software
    // renderer (Mesa's llvmpipe here) unless forced, and has none at all when headless.
    'webgl.force-enabled': true,
};

const chromiumArguments = [
    // CI runs as root, where Chromium's sandbox cannot start.
    '--no-sandbox',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--disable-extensions',
    '--disable-default-apps',
    '--disable-breakpad',
    '--no-pings',
    '--host-resolver-rules=MAP * ~NOTFOUND',
    '--force-device-scale-factor=1',
    '--lang=en-US',
    // WebGL on the processor, as a machine without a GPU has it.
    '--use-angle=swiftshader',
    '--enable-unsafe-swiftshader',
];

class PuppeteerPage {
    constructor(page) {
        this.page = page;
        this.requests = [];
        page.on('request', (request) => this.requests.push(request.url()));
    }

    evaluate(fn, ...args) {
        return this.page.evaluate(fn, ...args);
    }

    async waitFor(fn, timeout, ...args) {
        return this.page.waitForFunction(fn, { timeout, polling: 20 }, ...args).then(() => true, () => false);
    }

    clickAt(x, y) {
        return this.page.mouse.click(x, y);
    }

    pressKey(key) {
        return this.page.keyboard.press(key);
    }

    async pressPaste() {
        await this.page.keyboard.down('Control');
        await this.page.keyboard.press('KeyV');
        await this.page.keyboard.up('Control');
    }

    async shot(clip) {
        const png = await this.page.screenshot({ captureBeyondViewport: false });
        return crop(decodePng(Buffer.from(png)), clip);
    }

    close() {
        return this.page.close();
    }
}

export async function launchPuppeteer(name, executable) {
    const common = {
        executablePath: executable,
        // Firefox runs windowed, on the test's own Xvfb display: headless, it has no WebGL.
        headless: name === 'chromium',
        defaultViewport: { ...viewport, deviceScaleFactor: 1 },
        timeout: 120000,
        protocolTimeout: 120000,
    };
    const browser = name === 'chromium'
        ? await puppeteer.launch({ ...common, browser: 'chrome', args: chromiumArguments })
        : await puppeteer.launch({ ...common, browser: 'firefox', extraPrefsFirefox: firefoxPreferences });
    return {
        seesRequests: true,
        pastes: true,
        async open(url, beforeLoad) {
            const page = new PuppeteerPage(await browser.newPage());
            if (beforeLoad) {
                await page.page.evaluateOnNewDocument(beforeLoad);
            }
            await page.page.goto(url, { waitUntil: 'load' });
            return page;
        },
        // A page whose browser prefers these languages (Chromium only: through CDP).
        async openInLanguage(url, languages) {
            if (name !== 'chromium') {
                return null;
            }
            const page = await browser.newPage();
            const client = await page.createCDPSession();
            await client.send('Network.setUserAgentOverride',
                { userAgent: await browser.userAgent(), acceptLanguage: languages });
            await page.goto(url, { waitUntil: 'load' });
            return new PuppeteerPage(page);
        },
        close: () => browser.close(),
    };
}

// ---- WebKitWebDriver --------------------------------------------------------------------------

function freePort() {
    return new Promise((resolve, reject) => {
        const server = createServer();
        server.listen(0, '127.0.0.1', () => {
            const { port } = server.address();
            server.close(() => resolve(port));
        });
        server.on('error', reject);
    });
}

class WebDriverPage {
    constructor(driver, handle) {
        this.driver = driver;
        this.handle = handle;
        this.requests = null;
    }

    async command(method, path, body) {
        await this.driver.focus(this.handle);
        return this.driver.call(method, path, body);
    }

    async evaluate(fn, ...args) {
        const script = `const done = arguments[arguments.length - 1];
            const args = Array.prototype.slice.call(arguments, 0, -1);
            Promise.resolve().then(() => (${fn.toString()})(...args)).then(
                (value) => done({ value: value === undefined ? null : value }),
                (error) => done({ error: String((error && error.stack) || error) }));`;
        const result = await this.command('POST', '/execute/async', { script, args });
        if (result.error) {
            throw new Error(result.error);
        }
        return result.value;
    }

    async waitFor(fn, timeout, ...args) {
        const end = Date.now() + timeout;
        while (Date.now() < end) {
            if (await this.evaluate(fn, ...args)) {
                return true;
            }
            await new Promise((resolve) => setTimeout(resolve, 30));
        }
        return false;
    }

    clickAt(x, y) {
        return this.command('POST', '/actions', { actions: [{
            type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
            actions: [
                { type: 'pointerMove', x: Math.round(x), y: Math.round(y), origin: 'viewport', duration: 0 },
                { type: 'pointerDown', button: 0 },
                { type: 'pointerUp', button: 0 },
            ],
        }] });
    }

    pressKey(key) {
        const value = { ArrowRight: '\uE014', ArrowDown: '\uE015', Tab: '\uE004' }[key] || key;
        return this.command('POST', '/actions', { actions: [{
            type: 'key', id: 'keyboard', actions: [{ type: 'keyDown', value }, { type: 'keyUp', value }],
        }] });
    }

    pressPaste() {
        const control = '\uE009';
        return this.command('POST', '/actions', { actions: [{
            type: 'key', id: 'keyboard',
            actions: [
                { type: 'keyDown', value: control }, { type: 'keyDown', value: 'v' },
                { type: 'keyUp', value: 'v' }, { type: 'keyUp', value: control },
            ],
        }] });
    }

    async shot(clip) {
        const png = await this.command('GET', '/screenshot');
        return crop(decodePng(Buffer.from(png, 'base64')), clip);
    }

    // The session ends with its last window, so that one is kept, emptied, for the next page.
    async close() {
        if (this.driver.windows.size > 1) {
            await this.command('DELETE', '/window');
            this.driver.windows.delete(this.handle);
        } else {
            await this.command('POST', '/url', { url: 'about:blank' });
            this.driver.spare = this.handle;
        }
    }
}

export async function launchWebKit(miniBrowser) {
    const port = await freePort();
    const process = spawn('WebKitWebDriver', [`--port=${port}`], { stdio: ['ignore', 'ignore', 'inherit'] });
    const base = `http://127.0.0.1:${port}`;
    let session = null;
    let focused = null;
    const raw = async (method, path, body) => {
        const response = await fetch(base + path, {
            method, headers: { 'content-type': 'application/json' },
            body: body === undefined ? undefined : JSON.stringify(body),
        });
        const answer = await response.json();
        if (answer.value && answer.value.error) {
            throw new Error(`WebDriver ${method} ${path}: ${answer.value.error}: ${answer.value.message}`);
        }
        return answer.value;
    };
    for (let tries = 0; ; ++tries) {
        try {
            await raw('GET', '/status');
            break;
        } catch (error) {
            if (tries > 100) throw error;
            await new Promise((resolve) => setTimeout(resolve, 100));
        }
    }
    const created = await raw('POST', '/session', { capabilities: { alwaysMatch: {
        'webkitgtk:browserOptions': { binary: miniBrowser, args: ['--automation'] },
    } } });
    session = created.sessionId;
    const driver = {
        call: (method, path, body) => raw(method, `/session/${session}${path}`, body),
        async focus(handle) {
            if (focused !== handle) {
                await raw('POST', `/session/${session}/window`, { handle });
                focused = handle;
            }
        },
    };
    await driver.call('POST', '/timeouts', { script: 120000, pageLoad: 120000 });
    driver.spare = await driver.call('GET', '/window');
    driver.windows = new Set();
    focused = driver.spare;
    await driver.call('POST', '/window/rect', { x: 0, y: 0, width: viewport.width, height: viewport.height });
    return {
        seesRequests: false,
        pastes: true,
        async open(url, beforeLoad) {
            let handle = driver.spare;
            driver.spare = null;
            if (!handle) {
                // A window of its own: MiniBrowser leaves input to a tab in the background waiting.
                handle = (await driver.call('POST', '/window/new', { type: 'window' })).handle;
            }
            driver.windows.add(handle);
            const page = new WebDriverPage(driver, handle);
            await page.command('POST', '/url', { url });
            if (beforeLoad) {
                // WebDriver has no script for documents to come: the watch starts once loaded.
                await page.evaluate(beforeLoad);
            }
            return page;
        },
        // The language is the session's, fixed at its start.
        openInLanguage: async () => null,
        async close() {
            await raw('DELETE', `/session/${session}`).catch(() => {});
            process.kill();
        },
    };
}
