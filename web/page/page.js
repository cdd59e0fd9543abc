// SPDX-License-Identifier: GPL-2.0-or-later

'use strict';

(() => {
    const language = quadrinoLanguage(navigator.languages || [navigator.language || 'en']);
    const texts = quadrinoTexts[language];
    const $ = (id) => document.getElementById(id);

    function say(key, values = {}) {
        return texts[key].replace(/\{(\w+)\}/g, (_, name) => String(values[name]));
    }

    document.documentElement.lang = language;
    for (const element of document.querySelectorAll('[data-text]')) {
        element.textContent = texts[element.dataset.text];
    }
    for (const element of document.querySelectorAll('[data-label]')) {
        element.setAttribute('aria-label', texts[element.dataset.label]);
    }
    for (const element of document.querySelectorAll('[data-title]')) {
        element.title = texts[element.dataset.title];
    }

    // Past this many bytes the markup is neither previewed nor copied, which would need it as one
    // string; Download still saves it, from the pieces the worker sent.
    const previewLimit = 16 * 1024 * 1024;
    const gmailLimit = 102 * 1024;
    // What the Gmail choice of "Fit under" asks for: under the clipping limit, with some room left
    // for the rest of the message.
    const gmailBudget = 100000;

    const state = {
        picture: null, // { name, width, height, pixels, holes }
        parts: [],
        bytes: 0,
        text: null,
        blob: null,
        worker: null,
        busy: false,
        pending: false,
        job: null, // the request in the worker, without its pixels
        reduced: false, // whether the picture area holds a lossy table's picture to compare
    };

    // ---- Decoding -------------------------------------------------------------------------------

    // The bitmap's pixels as stored: WebGL hands them over unpremultiplied, where a 2D canvas would
    // lose the colour of transparent pixels, which a bitmap keeps (its alpha is not relied on).
    function pixelsThroughWebGL(bitmap) {
        const canvas = document.createElement('canvas');
        canvas.width = 1;
        canvas.height = 1;
        const gl = canvas.getContext('webgl', { premultipliedAlpha: false, antialias: false });
        if (!gl || bitmap.width > gl.getParameter(gl.MAX_TEXTURE_SIZE) ||
            bitmap.height > gl.getParameter(gl.MAX_TEXTURE_SIZE)) {
            return null;
        }
        try {
            const texture = gl.createTexture();
            gl.bindTexture(gl.TEXTURE_2D, texture);
            gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
            gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
            gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
            gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, bitmap);
            const framebuffer = gl.createFramebuffer();
            gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
            gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
            if (gl.checkFramebufferStatus(gl.FRAMEBUFFER) !== gl.FRAMEBUFFER_COMPLETE) {
                return null;
            }
            const pixels = new Uint8Array(bitmap.width * bitmap.height * 4);
            gl.readPixels(0, 0, bitmap.width, bitmap.height, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
            return gl.getError() === gl.NO_ERROR ? pixels : null;
        } finally {
            const lose = gl.getExtension('WEBGL_lose_context');
            if (lose) {
                lose.loseContext();
            }
        }
    }

    function pixelsThroughCanvas(bitmap) {
        const canvas = document.createElement('canvas');
        canvas.width = bitmap.width;
        canvas.height = bitmap.height;
        const context = canvas.getContext('2d', { willReadFrequently: true });
        context.drawImage(bitmap, 0, 0);
        const data = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
        return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
    }

    // Whether this browser hands over the colour a pixel stores where its alpha is partial (a PNG
    // pixel of alpha 128) and where it is 0 (in a bitmap, whose alpha the converters ignore). Some
    // keep decoded pictures premultiplied whatever they are asked, or have no WebGL to read them
    // unpremultiplied; tried once, on two one-pixel pictures of the colour 200, 100, 50.
    const probePictures = {
        partial: 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGM4kWLUAAAFNQHfc2Lj2wAAAABJRU5ErkJggg==',
        bitmap: 'Qk1+AAAAAAAAAHoAAABsAAAAAQAAAAEAAAABACAAAwAAAAQAAAATCwAAEwsAAAAAAAAAAAAAAAD/AAD/AAD/' +
            'AAAAAAAA/0JHUnMAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAyZMgA',
    };
    let alphaProbe = null;

    async function storedColourSurvives(base64) {
        try {
            const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
            const bitmap = await createImageBitmap(new Blob([bytes]),
                { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
            const pixels = pixelsThroughWebGL(bitmap) || pixelsThroughCanvas(bitmap);
            bitmap.close();
            return pixels[0] === 200 && pixels[1] === 100 && pixels[2] === 50;
        } catch (error) {
            return false;
        }
    }

    function alphaReadout() {
        if (!alphaProbe) {
            alphaProbe = Promise.all([storedColourSurvives(probePictures.partial),
                storedColourSurvives(probePictures.bitmap)])
                .then(([partial, bitmap]) => ({ partial, bitmap }));
        }
        return alphaProbe;
    }

    async function isBitmapFile(file) {
        const head = new Uint8Array(await file.slice(0, 2).arrayBuffer());
        return head.length === 2 && head[0] === 0x42 && head[1] === 0x4d;
    }

    async function loadPicture(file, name) {
        showError('');
        state.loadStarted = performance.now();
        const marks = { };
        let bitmap;
        try {
            bitmap = await createImageBitmap(file, {
                colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
        } catch (error) {
            showError(say('damaged', { name }));
            return;
        }
        marks.decoded = performance.now() - state.loadStarted;
        // A 2D canvas is quick and exact for opaque pixels; only where alpha is partial, or a
        // bitmap's transparent pixels keep colours of their own, does WebGL's slower way count.
        let pixels = pixelsThroughCanvas(bitmap);
        let exact = true;
        for (let i = 3; i < pixels.length; i += 4) {
            if (pixels[i] !== 255) {
                exact = false;
                break;
            }
        }
        if (!exact) {
            exact = pixelsThroughWebGL(bitmap);
            pixels = exact || pixels;
        }
        marks.read = performance.now() - state.loadStarted;
        // Fully transparent pixels are holes in every format with transparency but bitmaps.
        const holes = !(await isBitmapFile(file));
        const probe = await alphaReadout();
        let inexact = false;
        for (let i = 3; i < pixels.length && !inexact; i += 4) {
            const alpha = pixels[i];
            inexact = holes ? alpha !== 0 && alpha !== 255 && !probe.partial
                : alpha !== 255 && !(probe.partial && probe.bitmap);
        }
        $('decoder-note').textContent = inexact ? texts.alphaRounded : '';
        state.picture = { name, width: bitmap.width, height: bitmap.height, pixels, holes };
        const canvas = $('picture');
        canvas.width = bitmap.width;
        canvas.height = bitmap.height;
        canvas.getContext('2d').drawImage(bitmap, 0, 0);
        bitmap.close();
        showReducedPicture(null);
        $('picture-info').textContent = say('pictureInfo',
            { name, width: state.picture.width, height: state.picture.height });
        $('bg-x').max = state.picture.width - 1;
        $('bg-y').max = state.picture.height - 1;
        $('convert').disabled = false;
        showPixel();
        marks.shown = performance.now() - state.loadStarted;
        // How long each step took, for whoever measures the page.
        document.body.dataset.loadSteps = Object.entries(marks)
            .map(([step, at]) => `${step} ${Math.round(at)}`).join(', ');
        convert();
    }

    function loadFiles(files) {
        const file = [...files].find((f) => f.type.startsWith('image/') || f.type === '') || files[0];
        if (file) {
            loadPicture(file, file.name || 'picture');
        }
    }

    // ---- Picture and background -----------------------------------------------------------------

    function zoom() {
        return Number($('zoom').value);
    }

    // Both pictures, the original and the lossy table's, at the one zoom, so they compare pixel
    // for pixel side by side or one in place of the other.
    function applyZoom() {
        for (const canvas of [$('picture'), $('reduced')]) {
            canvas.style.width = `${canvas.width * zoom()}px`;
            canvas.style.height = `${canvas.height * zoom()}px`;
        }
    }

    function applyView() {
        const view = state.reduced ? document.querySelector('input[name=view]:checked').value : 'original';
        $('picture').hidden = view === 'reduced';
        $('reduced').hidden = view === 'original';
    }

    // reduced: the picture a lossy table shows, as RGBA bytes of the picture's size, or null to go
    // back to the original alone.
    function showReducedPicture(pixels) {
        const canvas = $('reduced');
        state.reduced = Boolean(pixels);
        if (pixels) {
            canvas.width = state.job.width;
            canvas.height = state.job.height;
            canvas.getContext('2d').putImageData(
                new ImageData(new Uint8ClampedArray(pixels), canvas.width, canvas.height), 0, 0);
        }
        $('compare').hidden = !state.reduced;
        applyView();
        applyZoom();
    }

    function hex(value) {
        return value.toString(16).padStart(2, '0').toUpperCase();
    }

    function showPixel() {
        const picture = state.picture;
        const x = Number($('bg-x').value);
        const y = Number($('bg-y').value);
        const info = $('bg-pixel-info');
        if (!picture) {
            info.textContent = '';
            return;
        }
        if (!(x >= 0 && y >= 0 && x < picture.width && y < picture.height)) {
            info.textContent = say('pixelOutside', { x, y });
            return;
        }
        const at = (y * picture.width + x) * 4;
        const text = hex(picture.pixels[at]) + hex(picture.pixels[at + 1]) + hex(picture.pixels[at + 2]);
        $('bg-swatch').style.background = `#${text}`;
        info.textContent = say('pixelColor', { x, y, hex: text });
    }

    function choosePixel(x, y) {
        $('bg-x').value = x;
        $('bg-y').value = y;
        document.querySelector('input[name=background][value=pixel]').checked = true;
        showPixel();
        convert();
    }

    function pixelClicked(event) {
        const canvas = event.currentTarget;
        if (!state.picture) {
            return;
        }
        const bounds = canvas.getBoundingClientRect();
        const x = Math.floor((event.clientX - bounds.left) * canvas.width / bounds.width);
        const y = Math.floor((event.clientY - bounds.top) * canvas.height / bounds.height);
        choosePixel(Math.min(Math.max(x, 0), canvas.width - 1),
            Math.min(Math.max(y, 0), canvas.height - 1));
    }
    // The lossy table's picture has the original's pixels in the same places.
    $('picture').addEventListener('click', pixelClicked);
    $('reduced').addEventListener('click', pixelClicked);

    // Arrow keys move the chosen pixel over the focused picture, as a click would choose it.
    $('picture').addEventListener('keydown', (event) => {
        const picture = state.picture;
        const moves = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
        if (!picture || !(event.key in moves)) {
            return;
        }
        event.preventDefault();
        const [dx, dy] = moves[event.key];
        const x = Math.min(Math.max(Number($('bg-x').value) + dx, 0), picture.width - 1);
        const y = Math.min(Math.max(Number($('bg-y').value) + dy, 0), picture.height - 1);
        choosePixel(x, y);
    });

    // ---- Conversion -----------------------------------------------------------------------------

    // The bytes compact mode must fit under, 0 for the exact table, NaN for a size that is no size.
    function budget() {
        const fit = $('fit').value;
        if ($('mode').value !== '3' || fit === 'exact') {
            return 0;
        }
        if (fit === 'gmail') {
            return gmailBudget;
        }
        const bytes = Math.round(Number($('fit-size').value) * Number($('fit-unit').value));
        // Far past any table a page makes, and still a whole number of bytes for the module.
        return bytes >= 1 ? Math.min(bytes, 1e15) : NaN;
    }

    function request() {
        const picture = state.picture;
        const kind = document.querySelector('input[name=background]:checked').value;
        const colorText = $('bg-color').value.replace('#', '');
        const html = parseInt(colorText, 16);
        return {
            width: picture.width,
            height: picture.height,
            holes: picture.holes,
            mode: Number($('mode').value),
            backgroundKind: { color: 0, none: 1, pixel: 2 }[kind],
            // A colour value keeps red lowest, the reverse of the HTML text.
            color: ((html >> 16) & 0xff) | (html & 0xff00) | ((html & 0xff) << 16),
            x: Number($('bg-x').value) | 0,
            y: Number($('bg-y').value) | 0,
            vertical: $('vertical').checked,
            horizontal: $('horizontal').checked,
            scale: Math.min(Math.max(Number($('scale').value) | 0, 1), 100),
            page: $('page').checked,
            title: picture.name,
            budget: budget(),
            // No tolerance of its own: a budget may take any the search needs.
            tolerance: -1,
        };
    }

    function workerSource() {
        return new Blob([$('worker-source').textContent], { type: 'text/javascript' });
    }

    function freshWorker() {
        if (state.worker) {
            state.worker.terminate();
        }
        const url = URL.createObjectURL(workerSource());
        state.worker = new Worker(url);
        URL.revokeObjectURL(url);
        state.worker.onmessage = (event) => receive(event.data);
        state.worker.onerror = (event) => {
            event.preventDefault();
            finish();
            showError(say('failed', { message: event.message || 'worker error' }));
        };
    }

    function convert() {
        if (!state.picture) {
            return;
        }
        // A conversion still running is for options no longer chosen: it is dropped with its worker.
        if (state.busy || !state.worker) {
            freshWorker();
        }
        state.busy = true;
        state.parts = [];
        state.bytes = 0;
        state.text = null;
        state.blob = null;
        state.started = performance.now();
        document.body.dataset.state = 'converting';
        $('copy').disabled = true;
        $('download').disabled = true;
        $('progress').value = 0;
        $('status').textContent = say('working');
        showError('');
        const job = request();
        state.job = job;
        if (Number.isNaN(job.budget)) {
            finish();
            refuseBudget(say('budgetInvalid'));
            return;
        }
        job.pixels = state.picture.pixels.slice().buffer;
        state.worker.postMessage(job, [job.pixels]);
    }

    // A fit that cannot be made: its message, and no markup, figures or picture of an earlier
    // conversion left that could pass for its result.
    function refuseBudget(message) {
        state.parts = [];
        document.body.dataset.state = 'failed';
        $('status').textContent = '';
        for (const id of ['size', 'gmail', 'fit-result']) {
            $(id).textContent = '';
        }
        $('preview').srcdoc = '';
        showReducedPicture(null);
        showError(message);
        countConversion();
    }

    function finish() {
        state.busy = false;
        $('progress').value = 1;
    }

    function receive(message) {
        if (message.type === 'chunk') {
            state.parts.push(new Uint8Array(message.bytes));
            state.bytes += message.bytes.byteLength;
        } else if (message.type === 'progress') {
            $('progress').value = message.rows / message.height;
        } else if (message.type === 'done') {
            finish();
            showResult(message.characters, message.reduced);
        } else if (message.type === 'failed' && message.smallest > 0) {
            finish();
            refuseBudget(say('budgetUnreachable',
                { budget: grouped(state.job.budget), smallest: grouped(message.smallest) }));
        } else if (message.type === 'failed') {
            finish();
            state.parts = [];
            document.body.dataset.state = 'failed';
            $('status').textContent = '';
            $('fit-result').textContent = '';
            showReducedPicture(null);
            showError(say('failed', { message: message.message }));
            countConversion();
        }
    }

    function grouped(number) {
        return number.toLocaleString(language === 'ru' ? 'ru-RU' : 'en-US');
    }

    // Two decimals, as quadrino-convert prints tolerances and errors.
    function decimal(number) {
        return number.toLocaleString(language === 'ru' ? 'ru-RU' : 'en-US',
            { minimumFractionDigits: 2, maximumFractionDigits: 2 });
    }

    function showResult(characters, reduced) {
        state.blob = new Blob(state.parts, { type: 'text/html' });
        const elapsed = performance.now() - state.started;
        $('size').textContent = say('size', { characters: grouped(characters), bytes: grouped(state.bytes) });
        $('gmail').textContent = say(state.bytes <= gmailLimit ? 'gmailUnder' : 'gmailOver');
        $('fit-result').textContent = reduced ? say('fitResult', {
            tolerance: decimal(reduced.tolerance), bytes: grouped(reduced.bytes),
            mean: decimal(reduced.mean), p99: decimal(reduced.percentile99),
        }) : '';
        showReducedPicture(reduced && reduced.pixels);
        $('download').disabled = false;
        if (state.bytes <= previewLimit) {
            const joined = new Uint8Array(state.bytes);
            let offset = 0;
            for (const part of state.parts) {
                joined.set(part, offset);
                offset += part.length;
            }
            state.text = new TextDecoder('utf-8').decode(joined);
            $('preview').srcdoc = state.text;
            $('copy').disabled = false;
            $('status').textContent = '';
        } else {
            $('preview').srcdoc = '';
            $('status').textContent = say('tooLarge', { bytes: grouped(state.bytes) });
        }
        document.body.dataset.milliseconds = String(Math.round(elapsed));
        if (state.loadStarted !== undefined) {
            // From a picture handed to the page to its markup shown: decoding included.
            document.body.dataset.pictureToMarkup = String(Math.round(performance.now() - state.loadStarted));
            state.loadStarted = undefined;
        }
        document.body.dataset.state = 'converted';
        countConversion();
    }

    // Finished conversions, converted or failed, for whoever waits on the page.
    let finishedConversions = 0;
    function countConversion() {
        document.body.dataset.conversions = String(++finishedConversions);
    }

    function showError(text) {
        $('error').textContent = text;
    }

    // ---- Copy and Download ----------------------------------------------------------------------

    $('copy').addEventListener('click', () => {
        if (state.text === null) {
            return;
        }
        const text = state.text;
        const onCopy = (event) => {
            event.clipboardData.setData('text/html', text);
            event.clipboardData.setData('text/plain', text);
            event.preventDefault();
        };
        document.addEventListener('copy', onCopy);
        let copied = false;
        try {
            copied = document.execCommand('copy');
        } finally {
            document.removeEventListener('copy', onCopy);
        }
        $('status').textContent = say(copied ? 'copied' : 'copyFailed');
    });

    function downloadName() {
        const name = state.picture.name;
        const dot = name.lastIndexOf('.');
        return `${dot > 0 ? name.slice(0, dot) : name}.html`;
    }

    $('download').addEventListener('click', () => {
        if (!state.blob) {
            return;
        }
        const link = document.createElement('a');
        link.href = URL.createObjectURL(state.blob);
        link.download = downloadName();
        document.body.append(link);
        link.click();
        link.remove();
        setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    });

    // For scripts driving the page: the bytes Download saves, as a Blob.
    window.quadrinoMarkup = () => state.blob;

    // ---- Input ----------------------------------------------------------------------------------

    $('load').addEventListener('click', () => $('file').click());
    $('file').addEventListener('change', (event) => {
        loadFiles(event.target.files);
        event.target.value = '';
    });
    $('convert').addEventListener('click', convert);

    document.addEventListener('dragover', (event) => {
        event.preventDefault();
        document.body.classList.add('dragging');
    });
    document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
    document.addEventListener('drop', (event) => {
        event.preventDefault();
        document.body.classList.remove('dragging');
        if (event.dataTransfer && event.dataTransfer.files.length > 0) {
            loadFiles(event.dataTransfer.files);
        }
    });
    document.addEventListener('paste', (event) => {
        const items = event.clipboardData ? [...event.clipboardData.items] : [];
        const item = items.find((i) => i.kind === 'file' && i.type.startsWith('image/'));
        if (!item) {
            if (!(event.target instanceof HTMLInputElement)) {
                showError(say('pasteNoPicture'));
            }
            return;
        }
        event.preventDefault();
        const file = item.getAsFile();
        loadPicture(file, file.name || 'clipboard');
    });

    // Scale and the fit apply to compact mode only.
    function enableModeControls() {
        const compact = $('mode').value === '3';
        for (const id of ['scale', 'fit', 'fit-size', 'fit-unit']) {
            $(id).disabled = !compact;
        }
        $('fit-custom').hidden = $('fit').value !== 'custom';
    }

    function optionsChanged() {
        enableModeControls();
        showPixel();
        convert();
    }
    for (const id of ['mode', 'vertical', 'horizontal', 'scale', 'page', 'bg-color', 'bg-x', 'bg-y',
        'fit', 'fit-size', 'fit-unit']) {
        $(id).addEventListener('change', optionsChanged);
    }
    for (const radio of document.querySelectorAll('input[name=view]')) {
        radio.addEventListener('change', applyView);
    }
    for (const radio of document.querySelectorAll('input[name=background]')) {
        radio.addEventListener('change', optionsChanged);
    }
    $('zoom').addEventListener('change', applyZoom);
    enableModeControls();
    // The worker compiles its WebAssembly while the reader picks a picture.
    freshWorker();
    $('picture-info').textContent = texts.noPicture;
    document.body.dataset.state = 'ready';
})();
