// The module against the native tool: the same pixels and options give the
// same job, bands and refusals. TOLVARIC_TOOL names the native tool
// (default: build/dev/bin/tolvaric of this checkout).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { Tolvaric, TolvaricError } from '../src/index.js';
import { bmp24Pixels, decodePng, encodePng, makePicture, reformat } from './support/pictures.js';

const root = fileURLToPath(new URL('../..', import.meta.url));
const tool = process.env.TOLVARIC_TOOL || join(root, 'build/dev/bin/tolvaric');
const testdata = join(root, 'testdata');
const work = mkdtempSync(join(tmpdir(), 'tolvaric-web-'));
process.on('exit', () => rmSync(work, { recursive: true, force: true }));

const simd = await Tolvaric.load({ simd: true });
const scalar = await Tolvaric.load({ simd: false });

// Pictures as the module takes them, and the file the tool reads for each.
const wide = makePicture(700, 90);  // wider than the paper: fitted
const pictures = {
  rgba: { pixels: wide, file: 'wide-rgba.png' },
  rgb: { pixels: reformat(wide, 3), file: 'wide-rgb.png' },
  grey: { pixels: reformat(wide, 1), file: 'wide-grey.png' },
  small: { pixels: makePicture(37, 19), file: 'small.png' },
  photo: { pixels: bmp24Pixels(readFileSync(join(testdata, 'photo-scene-24bit.bmp'))), file: join(testdata, 'photo-scene-24bit.bmp') },
  stamp: { pixels: bmp24Pixels(readFileSync(join(testdata, 'stamp-two-colour-24bit.bmp'))), file: join(testdata, 'stamp-two-colour-24bit.bmp') },
};
for (const p of Object.values(pictures))
  if (!p.file.startsWith('/')) { p.file = join(work, p.file); writeFileSync(p.file, encodePng(p.pixels)); }

// The tool's output for `args`, or its failure.
function runTool(command, file, args) {
  const out = join(work, 'out.bin');
  rmSync(out, { force: true });
  const r = spawnSync(tool, [command, file, '-o', out, ...args], { encoding: 'latin1' });
  return r.status === 0 ? { bytes: new Uint8Array(readFileSync(out)) } : { status: r.status, stderr: r.stderr };
}

// The tool's job for the module's `options`: the module frames raster bands
// unless told otherwise, the tool only when told.
const toolJob = (command, file, options, args) => runTool(command, file, options.frame ? args : [...args, '--frame', 'raster']);

// [picture, module options, the tool's arguments]: every preset, dither and
// two inks, with papers, resolutions, tones and buffers.
const jobs = [
  ['rgba', {}, []],
  ['rgba', { paper: '80mm', dither: 'threshold' }, ['--paper', '80mm', '--dither', 'threshold']],
  ['rgb', { paper: '58mm', dither: 'threshold:90' }, ['--paper', '58mm', '--dither', 'threshold:90']],
  ['grey', { paper: '80mm', dpi: 180, dither: 'atkinson', gamma: 1.4 }, ['--paper', '80mm', '--dpi', '180', '--dither', 'atkinson', '--gamma', '1.4']],
  ['photo', { paper: '80mm', dither: 'threshold', gamma: 1.2 }, ['--paper', '80mm', '--dither', 'threshold', '--gamma', '1.2']],
  ['small', { dither: 'threshold:200', background: 'FFEE00' }, ['--dither', 'threshold:200', '--background', 'FFEE00']],
  ['rgba', { paper: '80mm', dither: 'otsu', background: '#000000' }, ['--paper', '80mm', '--dither', 'otsu', '--background', '000000']],
  ['photo', { paper: '80mm', dither: 'bayer4', frame: 'column' }, ['--paper', '80mm', '--dither', 'bayer4', '--frame', 'column'], 'column'],
  ['photo', { paper: 576, dither: 'bayer8', align: 'left', frame: 'column', singleDensity: true, maxBandBytes: 900 },
    ['--paper', '576dots', '--dither', 'bayer8', '--align', 'left', '--frame', 'column', '--single-density', '--max-band-bytes', '900'], 'column'],
  ['photo', { paper: '80mm', dither: 'floyd-steinberg', serpentine: true, maxBandBytes: 1000, rows: 255, jobPrefix: '1B 40', jobSuffix: [0x1d, 0x56, 0] },
    ['--paper', '80mm', '--dither', 'floyd-steinberg', '--serpentine', '--max-band-bytes', '1000', '--rows', '255', '--job-prefix', '1B40', '--job-suffix', '1D 56 00']],
  ['photo', { width: 200, rotate: 90, brightness: -20, contrast: 1.5, maxBandBytes: 0 },
    ['--width', '200', '--rotate', '90', '--brightness', '-20', '--contrast', '1.5', '--max-band-bytes', '0']],
  ['stamp', { paper: '80mm', twoColour: '#DC141E', frame: 'graphics' }, ['--paper', '80mm', '--two-colour', 'DC141E', '--frame', 'graphics']],
  ['stamp', { paper: '58mm', twoColour: 'FF0000', split: 'nearest', dither: 'threshold', frame: 'graphics' },
    ['--paper', '58mm', '--two-colour', 'FF0000', '--split', 'nearest', '--dither', 'threshold', '--frame', 'graphics']],
  ['rgba', { paper: '112mm', twoColour: 0xdc141e, dither: 'bayer8', maxBandBytes: 2000, frame: 'graphics' },
    ['--paper', '112mm', '--two-colour', 'DC141E', '--dither', 'bayer8', '--max-band-bytes', '2000', '--frame', 'graphics']],
  ['small', { twoColour: '#DC141E', dither: 'atkinson', serpentine: true, frame: 'graphics' }, ['--two-colour', 'DC141E', '--dither', 'atkinson', '--serpentine', '--frame', 'graphics']],
  ['grey', { paper: 'none', frame: 'graphics' }, ['--paper', 'none', '--frame', 'graphics']],
  ['photo', { dither: 'auto', width: 300 }, ['--dither', 'auto', '--width', '300']],
];

test('jobs are the tool\'s, byte for byte, on both builds', () => {
  for (const [name, options, args, command = 'raster'] of jobs) {
    const picture = pictures[name];
    const expected = toolJob(command, picture.file, options, args);
    assert.ok(expected.bytes, `${name} ${args.join(' ')}: the tool failed: ${expected.stderr}`);
    for (const t of [simd, scalar]) {
      const job = t.printJob(picture.pixels, options);
      assert.ok(job instanceof Uint8Array);
      assert.deepEqual(Buffer.from(job), Buffer.from(expected.bytes), `${name} ${args.join(' ')}, simd ${t.simd}`);
    }
  }
});

test('the shipped test pictures, read as raw pixels, give the tool\'s jobs', () => {
  for (const file of ['grey-8.png', 'grey-alpha-8.png', 'rgb-8.png', 'rgba-8.png']) {
    const path = join(testdata, 'pictures', file);
    const pixels = decodePng(readFileSync(path));
    for (const [options, args] of [[{}, []], [{ dither: 'threshold', paper: 100, twoColour: '#DC141E', frame: 'graphics' }, ['--dither', 'threshold', '--paper', '100dots', '--two-colour', 'DC141E', '--frame', 'graphics']],
      [{ width: 40, dither: 'atkinson', background: '#202020' }, ['--width', '40', '--dither', 'atkinson', '--background', '202020']]]) {
      const expected = toolJob('raster', path, options, args);
      assert.ok(expected.bytes, `${file}: ${expected.stderr}`);
      assert.deepEqual(Buffer.from(simd.printJob(pixels, options)), Buffer.from(expected.bytes), `${file} ${args.join(' ')}`);
    }
  }
});

test('a BMP\'s bytes: 1-, 4- and 8-bit ones convert as they stand, others are prepared', () => {
  const cases = [
    ['receipt-logo-1bit.bmp', {}, []],
    ['receipt-logo-4bit.bmp', { frame: 'column', maxBandBytes: 2000 }, ['--frame', 'column', '--max-band-bytes', '2000'], 'column'],
    ['two-colour-8bit.bmp', { colour: '#FF0000' }, ['--colour', 'FF0000']],
    ['receipt-logo-8bit.bmp', { dither: 'threshold' }, ['--dither', 'threshold']],
    ['photo-scene-24bit.bmp', {}, []],
  ];
  for (const [file, options, args, command = 'raster'] of cases) {
    const expected = toolJob(command, join(testdata, file), options, args);
    assert.ok(expected.bytes, `${file}: ${expected.stderr}`);
    const job = simd.printJob(readFileSync(join(testdata, file)), options);
    assert.deepEqual(Buffer.from(job), Buffer.from(expected.bytes), file);
  }
  assert.deepEqual(Buffer.from(simd.printJob(readFileSync(join(testdata, 'receipt-logo-1bit.bmp')), { rows: 255 })),
    readFileSync(join(testdata, 'expected/receipt-logo-1bit.frame-raster.bin')));
});

test('bands alone are the tool\'s unframed bands, black plane first', () => {
  for (const [name, options, args, kind = 'raster'] of [
    ['photo', { paper: '80mm', rows: 8 }, ['--paper', '80mm', '--rows', '8']],
    ['stamp', { twoColour: '#DC141E', dither: 'threshold', kind: 'column', bytesPerColumn: 1 }, ['--two-colour', 'DC141E', '--dither', 'threshold', '--bytes-per-column', '1'], 'column'],
  ]) {
    const expected = runTool(kind, pictures[name].file, args);
    const r = simd.bands(pictures[name].pixels, options);
    assert.deepEqual(Buffer.concat(r.bands), Buffer.from(expected.bytes), name);
    assert.equal(r.planes.length, options.twoColour ? 2 : 1);
    assert.equal(r.planes.flat().length, r.bands.length);
  }
});

test('the preview shows the dots: white paper, black, and the ink over it', () => {
  // Two rows: black, white, ink red, and grey that the threshold makes white.
  const data = Uint8Array.from([0, 0, 0, 255, 255, 255, 220, 20, 30, 200, 200, 200].flatMap((v, i) => v).concat(
    [0, 0, 0, 255, 255, 255, 220, 20, 30, 200, 200, 200]));
  const picture = { data, width: 4, height: 2, format: 'rgb' };
  const one = simd.preview(picture, { dither: 'threshold', paper: 'none' });
  assert.deepEqual([one.width, one.height], [8, 2]);  // whole bytes, padded white
  const px = (p, x, y) => Array.from(p.data.subarray((y * p.width + x) * 4, (y * p.width + x) * 4 + 4));
  assert.deepEqual([0, 1, 2, 3, 7].map((x) => px(one, x, 1)), [[0, 0, 0, 255], [255, 255, 255, 255], [0, 0, 0, 255],
    [255, 255, 255, 255], [255, 255, 255, 255]]);
  const two = simd.preview(picture, { dither: 'threshold', twoColour: '#DC141E', paper: 'none' });
  assert.deepEqual([0, 1, 2, 3].map((x) => px(two, x, 0)), [[0, 0, 0, 255], [255, 255, 255, 255], [0xdc, 0x14, 0x1e, 255],
    [255, 255, 255, 255]]);
});

test('the prepared BMP is the tool\'s prepare output', () => {
  const out = join(work, 'prepared.bmp');
  execFileSync(tool, ['prepare', pictures.rgba.file, '-o', out, '--paper', '58mm', '--dither', 'bayer4']);
  assert.deepEqual(Buffer.from(simd.prepare(pictures.rgba.pixels, { paper: '58mm', dither: 'bayer4' })), readFileSync(out));
});

test('refusals are the library\'s, with its code and words', () => {
  // [options, picture, code, the tool's arguments (it refuses them too)]
  const cases = [
    [{ paper: '80mm', maxBandBytes: 20 }, 'photo', 'BufferTooSmall', ['--paper', '80mm', '--max-band-bytes', '20']],
    [{ pixelCap: 1000 }, 'photo', 'TooLarge', ['--pixel-cap', '1000']],
    [{ frame: 'column', bytesPerColumn: 2 }, 'photo', 'BadBytesPerColumn', ['--frame', 'column', '--bytes-per-column', '2'], 'column'],
    [{ paper: '80mm', dpi: 300 }, 'photo', 'BadOption', ['--paper', '80mm', '--dpi', '300']],
    [{ dither: 'diffuse' }, 'photo', 'BadOption', ['--dither', 'diffuse']],
    [{ twoColour: '#FFFFFF' }, 'photo', 'BadOption', ['--two-colour', 'FFFFFF']],
    [{ serpentine: true, dither: 'bayer4' }, 'photo', 'BadOption', ['--serpentine', '--dither', 'bayer4']],
    [{ twoColour: '#DC141E', frame: 'column' }, 'stamp', 'TwoInksNeedGraphics', ['--two-colour', 'DC141E', '--frame', 'column'], 'column'],
    [{ twoColour: '#DC141E' }, 'stamp', 'TwoInksNeedGraphics', ['--two-colour', 'DC141E']],
    [{ paper: '576' }, 'photo', 'BadOption', ['--paper', '576']],
    [{ split: 'nearest' }, 'photo', 'BadOption', ['--split', 'nearest']],
    [{ gamma: 0 }, 'photo', 'BadOption', ['--gamma', '0']],
    [{ width: 600, paper: '80mm' }, 'photo', 'BadOption', ['--width', '600', '--paper', '80mm']],
  ];
  for (const [options, name, code, args, command = 'raster'] of cases) {
    const native = toolJob(command, pictures[name].file, options, args);
    assert.ok(native.status > 0, `the tool takes ${args.join(' ')}`);
    assert.throws(() => simd.printJob(pictures[name].pixels, options), (e) => {
      assert.ok(e instanceof TolvaricError && e instanceof Error);
      assert.equal(e.code, code, JSON.stringify(options));
      // The tool words a picture's refusal its own way; framing's in the library's words.
      if (e.source === 'frame' && e.code !== 'TwoInksNeedGraphics')
        assert.ok(native.stderr.includes(e.text), `${native.stderr} / ${e.text}`);
      return true;
    });
  }
  const bytes = readFileSync(join(testdata, 'receipt-logo-1bit.bmp'));
  assert.throws(() => simd.printJob(bytes.subarray(0, 100), { dither: 'threshold' }), { code: 'Corrupt' });
  // A BMP no dot wide (a kept input, less the argument bytes after it): every call refuses it, the preview too.
  const zeroWide = readFileSync(join(testdata, 'regressions/bitmap/width-zero'));
  for (const call of ['printJob', 'bands', 'preview'])
    assert.throws(() => simd[call](zeroWide.subarray(0, zeroWide.readUInt32LE(2))), { code: 'NoDots' }, call);
  assert.throws(() => simd.printJob(encodePng(pictures.small.pixels)), { code: 'Unsupported' });  // the browser decodes
  assert.throws(() => simd.printJob({ data: new Uint8Array(10), width: 4, height: 4 }), { code: 'BadOption' });
  assert.throws(() => simd.printJob(pictures.small.pixels, { papr: '80mm' }), { code: 'BadOption' });
  // Fitted past what 32-bit memory addresses, under a raised cap: refused, not wrapped.
  const tiny = { data: new Uint8Array(100 * 45).fill(128), width: 100, height: 45 };
  for (const t of [simd, scalar])
    assert.throws(() => t.printJob(tiny, { width: 65535, pixelCap: 2000000000 }), { code: 'TooLarge' });
  assert.throws(() => simd.printJob(pictures.small.pixels, { frame: 'stripes' }), { code: 'BadOption' });
});

test('memory is given back: no growth across 10 000 calls, refusals included', () => {
  const picture = makePicture(64, 48);
  const bmp = readFileSync(join(testdata, 'receipt-logo-4bit.bmp'));
  const round = (i) => {
    simd.printJob(picture, i % 2 ? { twoColour: '#DC141E', frame: 'graphics' } : { frame: i % 3 ? 'raster' : 'column' });
    if (i % 10 === 0) simd.bands(bmp, {});
    if (i % 10 === 1) simd.preview(picture);
    if (i % 10 === 2) assert.throws(() => simd.printJob(picture, { maxBandBytes: 9 }));
    if (i % 10 === 3) assert.throws(() => simd.printJob(bmp.subarray(0, 60)));
  };
  for (let i = 0; i < 100; ++i) round(i);
  const before = simd.heapInUse();
  for (let i = 0; i < 10000; ++i) round(i);
  assert.equal(simd.heapInUse(), before);
});

test('pixels held in the module\'s memory give the jobs of the same pixels passed in', () => {
  const formats = { rgba: pictures.rgba.pixels, rgb: pictures.rgb.pixels, grey: pictures.grey.pixels };
  for (const t of [simd, scalar]) {
    const before = t.heapInUse();
    for (const [format, picture] of Object.entries(formats)) {
      const held = t.pixels(picture.width, picture.height, format).set(picture.data);
      // Memory that grows under the held pixels (a picture far larger) leaves them where they are.
      t.printJob(makePicture(1500, 1500), { width: 200 });
      for (const options of [{}, { dither: 'floyd-steinberg', frame: 'column' }, { twoColour: '#DC141E', frame: 'graphics' }])
        assert.deepEqual(t.printJob(held, options), t.printJob(picture, options), `${format} ${JSON.stringify(options)}`);
      assert.deepEqual(t.bands(held).bands, t.bands(picture).bands);
      assert.equal(held.data.length, picture.data.length);
      held.free();
      assert.throws(() => t.printJob(held), { code: 'BadOption' });
      assert.throws(() => held.data, { code: 'BadOption' });
    }
    assert.equal(t.heapInUse(), before);
  }
  const held = simd.pixels(4, 2);
  assert.throws(() => scalar.printJob(held), { code: 'BadOption' });
  assert.throws(() => held.set(new Uint8Array(31)), { code: 'BadOption' });
  for (const [w, h, f] of [[0, 2, 'rgba'], [4, 2, 'cmyk'], [1.5, 2, 'grey']]) assert.throws(() => simd.pixels(w, h, f), { code: 'BadOption' });
  held.free();
});

test('pixels read as grey levels go in a strip at a time and give the same jobs', () => {
  // Taller than several strips, clear pixels in its first third (across a
  // strip's end), as RGBA and RGB.
  const tall = makePicture(576, 700);
  const file = join(work, 'tall.png');
  writeFileSync(file, encodePng(tall));
  for (const [options, args] of [[{}, []], [{ dither: 'threshold', background: '#203040' }, ['--dither', 'threshold', '--background', '203040']],
    [{ paper: '112mm', dither: 'floyd-steinberg', gamma: 1.3, frame: 'column' }, ['--paper', '112mm', '--dither', 'floyd-steinberg', '--gamma', '1.3', '--frame', 'column']]]) {
    const command = options.frame === 'column' ? 'column' : 'raster';
    const expected = toolJob(command, file, options, args);
    assert.ok(expected.bytes, expected.stderr);
    for (const t of [simd, scalar]) {
      assert.deepEqual(Buffer.from(t.printJob(tall, options)), Buffer.from(expected.bytes), `RGBA ${args.join(' ')}, simd ${t.simd}`);
      const rgb = reformat(tall, 3);
      const held = t.pixels(576, 700, 'rgb').set(rgb.data);
      assert.deepEqual(t.printJob(rgb, options), t.printJob(held, options), `RGB ${args.join(' ')}, simd ${t.simd}`);
      held.free();
    }
  }
});

test('the helpers give the library\'s answers', () => {
  assert.equal(simd.binaryEncode(1, [0x1b, 0x40, 0xff]), '1;40??');
  assert.equal(simd.binaryEncode(2, 'FF 00'), '255000');
  assert.deepEqual(Array.from(simd.binaryDecode(2, '027064')), [27, 64]);
  assert.throws(() => simd.binaryDecode(2, '99x'), { code: 'Illegal' });
  assert.equal(execFileSync(tool, ['encode', '--mode', 'nibble'], { input: Buffer.from([0x1b, 0x40, 0xff]) }).toString('latin1'), '1;40??');
  assert.deepEqual(simd.parseList('1,22,-3'), [1, 22, -3]);
  assert.equal(simd.stationIndex(4), 1);
  assert.equal(simd.stationCode(0, 2), 0x8003);
  assert.equal(simd.dotsToMap(203, 4, 203), 2540);
  assert.equal(simd.mapToDots(2540, 4, 203), 203);
  assert.equal(simd.paperWidth(80, 203), 576);
  assert.equal(simd.paperWidth(58, 180), 360);
  assert.match(simd.version, /^\d+\.\d+\.\d+/);
});
