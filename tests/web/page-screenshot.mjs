// SPDX-License-Identifier: GPL-2.0-or-later

// Takes the README's picture of the page: headless Chromium at 1280 x 860 with a picture loaded,
// shown at zoom 4, its top left pixel clicked for the background, converted in compact mode.
//
//   node tests/web/page-screenshot.mjs PAGE.html PICTURE OUTPUT.png
import { readFileSync } from 'node:fs';
import { basename, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

const [pagePath, picturePath, output] = process.argv.slice(2);
const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--lang=en-US', '--force-device-scale-factor=1', '--use-angle=swiftshader',
        '--enable-unsafe-swiftshader', '--host-resolver-rules=MAP * ~NOTFOUND'],
    defaultViewport: { width: 1280, height: 860, deviceScaleFactor: 1 },
});
try {
    const page = await browser.newPage();
    await page.goto(pathToFileURL(resolve(pagePath)).href, { waitUntil: 'load' });
    await page.evaluate((name, base64) => {
        const data = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
        const transfer = new DataTransfer();
        transfer.items.add(new File([data], name));
        document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, basename(picturePath), readFileSync(picturePath).toString('base64'));
    await page.waitForFunction(() => document.body.dataset.state === 'converted');
    await page.evaluate(() => {
        const zoom = document.getElementById('zoom');
        zoom.value = '4';
        zoom.dispatchEvent(new Event('change'));
        const mode = document.getElementById('mode');
        mode.value = '3';
        mode.dispatchEvent(new Event('change'));
    });
    const box = await (await page.$('#picture')).boundingBox();
    await page.mouse.click(box.x + 2, box.y + 2);
    await page.waitForFunction(() => document.body.dataset.state === 'converted' &&
        document.querySelector('input[name=background]:checked').value === 'pixel');
    await new Promise((r) => setTimeout(r, 300));
    await page.screenshot({ path: output });
} finally {
    await browser.close();
}
