// SPDX-License-Identifier: GPL-2.0-or-later

// Small picture files written from pixels, so that the tests know every pixel the browser should
// decode: PNG (opaque, and with alpha holes and half-transparent pixels), GIF with a transparent
// index, and bitmaps of 8, 24 and 32 bits, the last with an alpha mask that the converters ignore.
import { deflateSync, inflateSync } from 'node:zlib';

const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) {
        c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    }
    return c >>> 0;
});

function crc32(bytes) {
    let c = 0xffffffff;
    for (const b of bytes) {
        c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    }
    return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
    const out = Buffer.alloc(12 + data.length);
    out.writeUInt32BE(data.length, 0);
    out.write(type, 4, 'latin1');
    data.copy(out, 8);
    out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
    return out;
}

// rgba: width * height * 4 bytes. With alpha false the file is RGB (colour type 2).
export function pngFile(width, height, rgba, alpha) {
    const channels = alpha ? 4 : 3;
    const raw = Buffer.alloc(height * (1 + width * channels));
    for (let y = 0; y < height; ++y) {
        const row = y * (1 + width * channels);
        for (let x = 0; x < width; ++x) {
            for (let c = 0; c < channels; ++c) {
                raw[row + 1 + x * channels + c] = rgba[(y * width + x) * 4 + c];
            }
        }
    }
    const header = Buffer.alloc(13);
    header.writeUInt32BE(width, 0);
    header.writeUInt32BE(height, 4);
    header[8] = 8;
    header[9] = alpha ? 6 : 2;
    return Buffer.concat([
        Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
        chunk('IHDR', header),
        chunk('IDAT', deflateSync(raw)),
        chunk('IEND', Buffer.alloc(0)),
    ]);
}

// Reads the 8-bit, non-interlaced RGB or RGBA PNG that browsers write as screenshots.
export function decodePng(file) {
    let at = 8;
    let width = 0;
    let height = 0;
    let colorType = 0;
    const data = [];
    while (at < file.length) {
        const length = file.readUInt32BE(at);
        const type = file.toString('latin1', at + 4, at + 8);
        const body = file.subarray(at + 8, at + 8 + length);
        if (type === 'IHDR') {
            width = body.readUInt32BE(0);
            height = body.readUInt32BE(4);
            if (body[8] !== 8 || body[12] !== 0) {
                throw new Error('only 8-bit, non-interlaced PNG');
            }
            colorType = body[9];
        } else if (type === 'IDAT') {
            data.push(body);
        }
        at += 12 + length;
    }
    const channels = { 2: 3, 6: 4 }[colorType];
    if (!channels) {
        throw new Error(`PNG colour type ${colorType}`);
    }
    const raw = inflateSync(Buffer.concat(data));
    const stride = width * channels;
    const pixels = Buffer.alloc(width * height * 4);
    let previous = Buffer.alloc(stride);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (stride + 1)];
        const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
        for (let i = 0; i < stride; ++i) {
            const left = i >= channels ? line[i - channels] : 0;
            const up = previous[i];
            const upLeft = i >= channels ? previous[i - channels] : 0;
            let add = 0;
            if (filter === 1) add = left;
            else if (filter === 2) add = up;
            else if (filter === 3) add = (left + up) >> 1;
            else if (filter === 4) {
                const p = left + up - upLeft;
                const pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - upLeft);
                add = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
            }
            line[i] = (line[i] + add) & 0xff;
        }
        for (let x = 0; x < width; ++x) {
            for (let c = 0; c < 4; ++c) {
                pixels[(y * width + x) * 4 + c] = c < channels ? line[x * channels + c] : 255;
            }
        }
        previous = line;
    }
    return { width, height, pixels };
}

// indices: width * height palette indices; palette: [r, g, b] entries (at most 256).
export function gifFile(width, height, indices, palette, transparentIndex) {
    const out = [];
    const u16 = (v) => [v & 0xff, v >> 8];
    out.push(...Buffer.from('GIF89a', 'latin1'), ...u16(width), ...u16(height), 0xf7, 0, 0);
    for (let i = 0; i < 256; ++i) {
        out.push(...(palette[i] || [0, 0, 0]));
    }
    out.push(0x21, 0xf9, 4, transparentIndex === undefined ? 0 : 1, 0, 0, transparentIndex || 0, 0);
    out.push(0x2c, 0, 0, 0, 0, ...u16(width), ...u16(height), 0);
    // Nine-bit codes throughout: a clear code before the table would grow to ten bits.
    out.push(8);
    const codes = [256];
    let sinceClear = 0;
    for (const index of indices) {
        if (sinceClear === 250) {
            codes.push(256);
            sinceClear = 0;
        }
        codes.push(index);
        ++sinceClear;
    }
    codes.push(257);
    const bytes = [];
    let bits = 0;
    let count = 0;
    for (const code of codes) {
        bits |= code << count;
        count += 9;
        while (count >= 8) {
            bytes.push(bits & 0xff);
            bits >>>= 8;
            count -= 8;
        }
    }
    if (count > 0) {
        bytes.push(bits & 0xff);
    }
    for (let i = 0; i < bytes.length; i += 255) {
        const block = bytes.slice(i, i + 255);
        out.push(block.length, ...block);
    }
    out.push(0, 0x3b);
    return Buffer.from(out);
}

// A bottom-up bitmap: 8 bits with a palette (indices), 24 bits, or 32 bits with bit fields and an
// alpha mask (a BITMAPV4HEADER), from rgba.
export function bmpFile(width, height, { bits, rgba, indices, palette }) {
    const headerSize = bits === 32 ? 108 : 40;
    const paletteBytes = bits === 8 ? 256 * 4 : 0;
    const stride = Math.ceil((width * bits) / 32) * 4;
    const offset = 14 + headerSize + paletteBytes;
    const file = Buffer.alloc(offset + stride * height);
    file.write('BM', 0, 'latin1');
    file.writeUInt32LE(file.length, 2);
    file.writeUInt32LE(offset, 10);
    file.writeUInt32LE(headerSize, 14);
    file.writeInt32LE(width, 18);
    file.writeInt32LE(height, 22);
    file.writeUInt16LE(1, 26);
    file.writeUInt16LE(bits, 28);
    file.writeUInt32LE(bits === 32 ? 3 : 0, 30);
    file.writeUInt32LE(stride * height, 34);
    file.writeInt32LE(2835, 38);
    file.writeInt32LE(2835, 42);
    if (bits === 32) {
        file.writeUInt32LE(0x00ff0000, 54);
        file.writeUInt32LE(0x0000ff00, 58);
        file.writeUInt32LE(0x000000ff, 62);
        file.writeUInt32LE(0xff000000, 66);
        file.writeUInt32LE(0x73524742, 70); // 'sRGB'
    }
    if (bits === 8) {
        file.writeUInt32LE(256, 46);
        for (let i = 0; i < 256; ++i) {
            const [r, g, b] = palette[i] || [0, 0, 0];
            file[14 + headerSize + i * 4] = b;
            file[14 + headerSize + i * 4 + 1] = g;
            file[14 + headerSize + i * 4 + 2] = r;
        }
    }
    for (let y = 0; y < height; ++y) {
        const row = offset + (height - 1 - y) * stride;
        for (let x = 0; x < width; ++x) {
            const p = (y * width + x) * 4;
            if (bits === 8) {
                file[row + x] = indices[y * width + x];
            } else {
                const at = row + x * (bits / 8);
                file[at] = rgba[p + 2];
                file[at + 1] = rgba[p + 1];
                file[at + 2] = rgba[p];
                if (bits === 32) {
                    file[at + 3] = rgba[p + 3];
                }
            }
        }
    }
    return file;
}

// A fixed pseudo-random sequence, so every run writes the same pictures.
function generator(seed) {
    let s = seed >>> 0;
    return () => {
        s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
        return s >>> 24;
    };
}

// Runs of one colour, bands that repeat on following rows and single odd pixels: what the
// conversions merge and what they do not.
function scene(width, height, seed) {
    const random = generator(seed);
    const palette = Array.from({ length: 12 }, () => [random(), random(), random()]);
    palette[0] = [255, 255, 255];
    const indices = new Uint8Array(width * height);
    for (let y = 0; y < height; ++y) {
        for (let x = 0; x < width; ++x) {
            let index = ((x >> 3) + (y >> 2)) % palette.length;
            if (random() < 40) {
                index = random() % palette.length;
            }
            if (y % 7 === 3) {
                index = 0;
            }
            indices[y * width + x] = index;
        }
    }
    return { palette, indices };
}

function rgbaOf(indices, palette) {
    const rgba = new Uint8Array(indices.length * 4);
    indices.forEach((index, i) => {
        rgba.set([...palette[index], 255], i * 4);
    });
    return rgba;
}

// Every test picture: name, file bytes, and the pixels a browser gives (alpha kept).
export function testPictures() {
    const pictures = [];
    {
        const [w, h] = [45, 30];
        const { palette, indices } = scene(w, h, 1);
        const rgba = rgbaOf(indices, palette);
        pictures.push({ name: 'opaque.png', width: w, height: h, rgba, file: pngFile(w, h, rgba, false) });
    }
    {
        const [w, h] = [40, 26];
        const { palette, indices } = scene(w, h, 2);
        const rgba = rgbaOf(indices, palette);
        const random = generator(7);
        for (let i = 0; i < w * h; ++i) {
            const r = random();
            // Holes keep a stored colour of their own, which must not show.
            if (r < 50) {
                rgba.set([random(), random(), random(), 0], i * 4);
            } else if (r < 70) {
                rgba[i * 4 + 3] = 128;
            }
        }
        pictures.push({ name: 'alpha.png', width: w, height: h, rgba, partialAlpha: true, file: pngFile(w, h, rgba, true) });
    }
    {
        const [w, h] = [38, 22];
        const { palette, indices } = scene(w, h, 3);
        const transparent = 5;
        const rgba = rgbaOf(indices, palette);
        indices.forEach((index, i) => {
            if (index === transparent) {
                rgba[i * 4 + 3] = 0;
            }
        });
        pictures.push({ name: 'transparent.gif', width: w, height: h, rgba,
            file: gifFile(w, h, indices, palette, transparent) });
    }
    {
        const [w, h] = [37, 21];
        const { palette, indices } = scene(w, h, 4);
        const rgba = rgbaOf(indices, palette);
        pictures.push({ name: 'rgb24.bmp', width: w, height: h, rgba,
            file: bmpFile(w, h, { bits: 24, rgba }) });
    }
    {
        const [w, h] = [33, 19];
        const { palette, indices } = scene(w, h, 5);
        const rgba = rgbaOf(indices, palette);
        pictures.push({ name: 'pal8.bmp', width: w, height: h, rgba,
            file: bmpFile(w, h, { bits: 8, indices, palette }) });
    }
    {
        const [w, h] = [30, 20];
        const { palette, indices } = scene(w, h, 6);
        const rgba = rgbaOf(indices, palette);
        const random = generator(9);
        for (let i = 0; i < w * h; ++i) {
            if (random() < 60) {
                rgba[i * 4 + 3] = random() < 128 ? 0 : 200;
            }
        }
        pictures.push({ name: 'argb32.bmp', width: w, height: h, rgba, partialAlpha: true,
            file: bmpFile(w, h, { bits: 32, rgba }) });
    }
    return pictures;
}

// 640 x 480 of the same kind, for the time a conversion takes.
export function timingPicture() {
    const [w, h] = [640, 480];
    const { palette, indices } = scene(w, h, 11);
    const rgba = rgbaOf(indices, palette);
    return { name: 'timing.png', width: w, height: h, rgba, file: pngFile(w, h, rgba, false) };
}

// 96 x 64 of smooth gradients and a shaded disc: nearly every pixel a colour of its own, so the
// exact compact table (about 125 KB) is over Gmail's clip, while neighbours differ so little
// that a lossy table merges them into far fewer cells.
export function gradientPicture() {
    const [w, h] = [96, 64];
    const rgba = new Uint8Array(w * h * 4);
    for (let y = 0; y < h; ++y) {
        for (let x = 0; x < w; ++x) {
            const inDisc = (x - 60) ** 2 + (y - 30) ** 2 < 18 ** 2;
            rgba.set(inDisc ? [230 - y, 40 + x, 60, 255]
                : [Math.round(x * 255 / (w - 1)), Math.round(y * 255 / (h - 1)),
                    Math.round((x + y) * 255 / (w + h - 2)), 255], (y * w + x) * 4);
        }
    }
    return { name: 'gradient.png', width: w, height: h, rgba, file: pngFile(w, h, rgba, false) };
}
