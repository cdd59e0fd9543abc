// SPDX-License-Identifier: GPL-2.0-or-later

// The conversion's worker: runs inside the same scope as the WebAssembly loader, which is given a
// 'fetch' of undefined so that it decodes its embedded module instead of fetching its data URL.
// One job at a time: the page terminates the worker to cancel one.
const quadrinoCore = createQuadrinoCore({ print() {}, printErr() {} });

// A lossy table's figures and the picture it shows, copied out of the module's memory, which the
// next conversion reuses; null after an exact table.
function reducedPicture(core, job) {
    const bytes = core._quadrino_reduced_bytes();
    if (bytes === 0) {
        return null;
    }
    const reduced = { bytes, tolerance: core._quadrino_reduced_tolerance(),
        mean: core._quadrino_reduced_mean(), percentile99: core._quadrino_reduced_percentile99(),
        pixels: null };
    const block = core._quadrino_reduced_pixels();
    if (block !== 0) {
        reduced.pixels = core.HEAPU8.slice(block, block + job.width * job.height * 4).buffer;
        core._quadrino_release(block);
    }
    return reduced;
}

self.onmessage = async (event) => {
    const job = event.data;
    let core;
    try {
        core = await quadrinoCore;
    } catch (error) {
        self.postMessage({ type: 'failed', message: String(error) });
        return;
    }
    const pixels = new Uint8Array(job.pixels);
    const pointer = core._quadrino_allocate(pixels.length);
    if (pointer === 0) {
        self.postMessage({ type: 'failed', message: 'out of memory' });
        return;
    }
    core.HEAPU8.set(pixels, pointer);
    const titleLength = core.lengthBytesUTF8(job.title) + 1;
    const title = core._malloc(titleLength);
    core.stringToUTF8(job.title, title, titleLength);
    core.quadrinoChunk = (view) => {
        const piece = view.slice();
        self.postMessage({ type: 'chunk', bytes: piece.buffer }, [piece.buffer]);
    };
    core.quadrinoProgress = (rows, height) => {
        self.postMessage({ type: 'progress', rows, height });
    };
    const started = performance.now();
    try {
        const status = core._quadrino_convert(pointer, job.width, job.height, job.holes ? 1 : 0,
            job.mode, job.backgroundKind, job.color, job.x, job.y, job.vertical ? 1 : 0,
            job.horizontal ? 1 : 0, job.scale, job.page ? 1 : 0, title, job.budget, job.tolerance);
        if (status === 0) {
            const reduced = reducedPicture(core, job);
            self.postMessage({ type: 'done', characters: core._quadrino_size(), reduced,
                milliseconds: performance.now() - started }, reduced && reduced.pixels ? [reduced.pixels] : []);
        } else {
            self.postMessage({ type: 'failed', message: core.UTF8ToString(core._quadrino_message()),
                smallest: core._quadrino_smallest_bytes() });
        }
    } catch (error) {
        self.postMessage({ type: 'failed', message: String(error) });
    } finally {
        core._free(title);
        core._quadrino_release(pointer);
    }
};
