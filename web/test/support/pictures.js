// Test pictures as raw pixels, and the same pixels as files the native tool
// reads (PNG), so that both get the same input.
import { deflateSync, inflateSync } from 'node:zlib';

const CRC = new Uint32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'latin1');
  Buffer.from(data).copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

const PNG_TYPE = { 1: 0, 3: 2, 4: 6 };

/** A PNG of `width` x `height` pixels of `format` bytes each (1 grey, 3 RGB, 4 RGBA). */
export function encodePng({ data, width, height, format }) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = PNG_TYPE[format];
  const raw = Buffer.alloc((width * format + 1) * height);
  for (let y = 0; y < height; ++y)
    Buffer.from(data.buffer, data.byteOffset + y * width * format, width * format).copy(raw, y * (width * format + 1) + 1);
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
    chunk('IDAT', deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

/** Gradients, colour patches, fine lines and a half-transparent corner, in RGBA. */
export function makePicture(width, height) {
  const data = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) {
      const i = (y * width + x) * 4;
      const band = Math.floor((x * 6) / width);
      data[i] = (x * 255) / width;
      data[i + 1] = (y * 255) / height;
      data[i + 2] = band % 2 ? 220 : (x ^ y) & 255;
      if (band === 4) { data[i] = 220; data[i + 1] = 20; data[i + 2] = 30; }  // an ink-like patch
      if (y % 16 === 0) data[i] = data[i + 1] = data[i + 2] = 0;            // thin lines
      data[i + 3] = x < width / 5 && y < height / 3 ? (x * 3) & 255 : 255;
    }
  return { data, width, height, format: 4 };
}

/** The same pixels in grey (the middle of the channels) or RGB, no alpha. */
export function reformat(picture, format) {
  const { width, height } = picture;
  const data = new Uint8Array(width * height * format);
  for (let p = 0; p < width * height; ++p) {
    const s = picture.data.subarray(p * 4, p * 4 + 3);
    if (format === 1) data[p] = s[1];
    else data.set(s, p * 3);
  }
  return { data, width, height, format };
}

/** A 24-bit bottom-up BMP's pixels as RGB, top row first. */
export function bmp24Pixels(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const offset = view.getUint32(10, true), width = view.getInt32(18, true), height = view.getInt32(22, true);
  if (view.getUint16(28, true) !== 24 || height <= 0) throw new Error('not a bottom-up 24-bit BMP');
  const stride = Math.floor((width * 3 + 3) / 4) * 4;
  const data = new Uint8Array(width * height * 3);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) {
      const s = offset + (height - 1 - y) * stride + x * 3, d = (y * width + x) * 3;
      data[d] = bytes[s + 2]; data[d + 1] = bytes[s + 1]; data[d + 2] = bytes[s];
    }
  return { data, width, height, format: 3 };
}

/**
 * The pixels of a non-interlaced 8-bit PNG (grey, grey and alpha, RGB or
 * RGBA): grey stays grey, grey and alpha becomes RGBA.
 */
export function decodePng(bytes) {
  const view = Buffer.from(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const width = view.readUInt32BE(16), height = view.readUInt32BE(20), depth = view[24], type = view[25];
  const channels = { 0: 1, 2: 3, 4: 2, 6: 4 }[type];
  if (depth !== 8 || !channels || view[28] !== 0) throw new Error('not an 8-bit, non-interlaced grey or colour PNG');
  const idat = [];
  for (let at = 8; at < view.length;) {
    const length = view.readUInt32BE(at), kind = view.toString('latin1', at + 4, at + 8);
    if (kind === 'IDAT') idat.push(view.subarray(at + 8, at + 8 + length));
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels, rows = new Uint8Array(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? rows[y * stride + i - channels] : 0, b = y ? rows[(y - 1) * stride + i] : 0;
      const c = i >= channels && y ? rows[(y - 1) * stride + i - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      rows[y * stride + i] = (line[i] + predictor) & 255;
    }
  }
  if (channels !== 2) return { data: rows, width, height, format: channels };
  const data = new Uint8Array(width * height * 4);
  for (let p = 0; p < width * height; ++p) data.set([rows[2 * p], rows[2 * p], rows[2 * p], rows[2 * p + 1]], 4 * p);
  return { data, width, height, format: 4 };
}
