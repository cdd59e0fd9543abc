// SPDX-License-Identifier: GPL-2.0-or-later

// The WebAssembly side of bench/wasm-vs-native.sh: the page's module (quadrino-core.js from the
// web preset) converts a binary PPM under Node, its output counted and dropped as the pieces
// arrive, and prints the processor time of each conversion, as web_conversion_baseline does.
//
//   node bench/wasm-benchmark.mjs QUADRINO_CORE_JS PICTURE.ppm MODE REPEATS
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { resolve } from 'node:path';

const [corePath, picturePath, modeName, repeatText] = process.argv.slice(2);
const mode = ['table', 'style-sheet', 'frame', 'compact'].indexOf(modeName);
if (mode < 0 || !repeatText) {
    console.error('usage: node wasm-benchmark.mjs QUADRINO_CORE_JS PICTURE.ppm MODE REPEATS');
    process.exit(2);
}
const createQuadrinoCore = createRequire(import.meta.url)(resolve(corePath));
const core = await createQuadrinoCore({ print() {}, printErr() {} });

const file = readFileSync(picturePath);
const header = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(file.toString('latin1', 0, 64));
if (!header) {
    console.error('wasm-benchmark: not a P6 picture with maxval 255 and no comments');
    process.exit(2);
}
const [width, height] = [Number(header[1]), Number(header[2])];
const rgb = file.subarray(header[0].length);
const pointer = core._quadrino_allocate(width * height * 4);
const heap = core.HEAPU8;
for (let i = 0, o = pointer; i < width * height * 3; i += 3, o += 4) {
    heap[o] = rgb[i];
    heap[o + 1] = rgb[i + 1];
    heap[o + 2] = rgb[i + 2];
    heap[o + 3] = 255;
}
const title = core._malloc(1);
core.HEAPU8[title] = 0;
let bytes = 0;
core.quadrinoChunk = (view) => {
    bytes += view.length;
};

for (let run = 0; run < Number(repeatText); ++run) {
    bytes = 0;
    const before = process.cpuUsage();
    const status = core._quadrino_convert(pointer, width, height, 0, mode, 0, 0xffffff, 0, 0, 0, 0,
        1, 0, title);
    const used = process.cpuUsage(before);
    if (status !== 0) {
        console.error(`wasm-benchmark: ${core.UTF8ToString(core._quadrino_message())}`);
        process.exit(1);
    }
    console.log(`${modeName} ${((used.user + used.system) / 1000).toFixed(1)} ms ${bytes} bytes`);
}
