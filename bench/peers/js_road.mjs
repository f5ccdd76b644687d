// The same road through the JavaScript encoder in Node, for comparison:
// decode (pngjs, jpeg-js, omggif), then the encoder's image call fits the
// picture to the paper, Floyd-Steinberg, and makes the raster job. Prints one
// JSON line a picture with the median milliseconds of the road and of
// decoding alone, as pillow_road.py does.
// Usage: node js_road.mjs RUNS PICTURE...
import { readFileSync } from 'node:fs';
import { basename } from 'node:path';
import { performance } from 'node:perf_hooks';
import Encoder from '@point-of-sale/receipt-printer-encoder';
import jpeg from 'jpeg-js';
import omggif from 'omggif';
import pngjs from 'pngjs';

const PAPER = 576;

// RGBA pixels in an ImageData-like object, which is what the encoder takes outside a browser.
function decode(data) {
  if (data[0] === 0x89 && data[1] === 0x50) {
    const png = pngjs.PNG.sync.read(data);
    return { width: png.width, height: png.height, data: new Uint8ClampedArray(png.data.buffer, png.data.byteOffset, png.data.length) };
  }
  if (data[0] === 0xff && data[1] === 0xd8) {
    const jpg = jpeg.decode(data, { useTArray: true, formatAsRGBA: true, maxMemoryUsageInMB: 1024 });
    return { width: jpg.width, height: jpg.height, data: new Uint8ClampedArray(jpg.data.buffer, jpg.data.byteOffset, jpg.data.length) };
  }
  if (data[0] === 0x47 && data[1] === 0x49) {
    const gif = new omggif.GifReader(data);
    const pixels = new Uint8ClampedArray(gif.width * gif.height * 4);
    gif.decodeAndBlitFrameRGBA(0, pixels);
    return { width: gif.width, height: gif.height, data: pixels };
  }
  throw new Error('not a PNG, JPEG or GIF');
}

// The paper's width at the picture's aspect; the encoder fits the picture to
// it and pads the height to whole bands itself.
function fitted(picture) {
  const width = Math.min(PAPER, picture.width);
  return { width, height: Math.max(1, Math.round(picture.height * width / picture.width)) };
}

function road(data) {
  const picture = decode(data);
  const { width, height } = fitted(picture);
  return new Encoder({ imageMode: 'raster', errors: 'relaxed' })
    .image(picture, width, height, 'floydsteinberg').encode();
}

function medianMs(step, data, runs) {
  step(data);
  const took = [];
  for (let i = 0; i < runs; ++i) {
    const start = performance.now();
    step(data);
    took.push(performance.now() - start);
  }
  took.sort((a, b) => a - b);
  const middle = took.length >> 1;
  return took.length % 2 ? took[middle] : (took[middle - 1] + took[middle]) / 2;
}

const runs = Number(process.argv[2]);
if (!(runs >= 1)) {
  console.error('usage: node js_road.mjs RUNS PICTURE...');
  process.exit(2);
}
for (const path of process.argv.slice(3)) {
  const data = readFileSync(path);
  console.log(JSON.stringify({ picture: basename(path), road_ms: medianMs(road, data, runs), decode_ms: medianMs(decode, data, runs) }));
}
