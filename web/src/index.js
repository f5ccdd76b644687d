// Tolvaric in the browser and in Node: pictures to printer jobs through the
// WebAssembly build of the library. Every option is named as the tolvaric
// tool's option (in camelCase) and has the tool's default, so that the same
// pixels and options give the tool's bytes.

// The positions of the options array, as web/native/Module.cpp reads it.
const F = {
  prepare: 0, background: 1, rotate: 2, width: 3, paperWidth: 4, align: 5, brightness: 6, contrast: 7,
  gamma: 8, dither: 9, threshold: 10, serpentine: 11, twoColour: 12, ink: 13, pixelCap: 14, dpi: 15,
  kind: 16, framed: 17, rows: 18, bytesPerColumn: 19, columns: 20, singleDensity: 21, maxBandBytes: 22,
  colour: 23, fullLastBand: 24, split: 25,
};
const FIELDS = 26;
// Pixels read as grey levels go into the module this many bytes at a time:
// a strip that stays in the processor's cache until it is turned into levels.
const STRIP_BYTES = 256 * 1024;
const MODE = { job: 0, bands: 1, preview: 2, prepared: 3 };
const SOURCES = ['', 'image', 'frame', 'conversion', 'input'];

const IMAGE_CODES = ['', 'NotAPicture', 'Corrupt', 'Unsupported', 'TooLarge', 'OutOfMemory', 'BadOption', 'CannotOpen'];
const FRAME_CODES = ['', 'NoImage', 'BadRowsPerBand', 'BadBytesPerColumn', 'BadColumnCount', 'BadMaxBandBytes',
  'NoDots', 'TooWide', 'BandTooTall', 'BufferTooSmall', 'BandTooLarge', 'BandMismatch', 'ConversionFailed',
  'NoBands', 'JobTooLarge', 'BadArgument', 'OutOfMemory', 'TwoInksNeedGraphics'];

const DITHERS = ['threshold', 'otsu', 'bayer4', 'bayer8', 'floyd-steinberg', 'atkinson', 'auto'];
const ALIGNS = { left: 0, centre: 1, center: 1, right: 2 };
const FRAMES = { raster: 0, column: 1, graphics: 2 };
const KINDS = { raster: 0, column: 1 };

// The picture options: any of them given prepares a BMP that would
// otherwise convert as it stands, as the tool does.
const PICTURE_OPTIONS = ['background', 'rotate', 'width', 'paper', 'dpi', 'align', 'brightness', 'contrast',
  'gamma', 'dither', 'serpentine', 'twoColour', 'twoColor', 'split', 'pixelCap'];
const BAND_OPTIONS = ['frame', 'rows', 'bytesPerColumn', 'columns', 'singleDensity', 'maxBandBytes', 'colour',
  'color', 'fullLastBand', 'jobPrefix', 'jobSuffix', 'kind'];
const KNOWN = new Set([...PICTURE_OPTIONS, ...BAND_OPTIONS]);

/** A refusal: `code` names it (as the library's codes do), `text` says why. */
export class TolvaricError extends Error {
  constructor(code, text, source = 'input', number = 0) {
    super(`${code}: ${text}`);
    this.name = 'TolvaricError';
    this.code = code;
    this.text = text;
    this.source = source;
    this.number = number;
  }
}

function bad(text) {
  return new TolvaricError('BadOption', text);
}

function number(options, name, min, max, fallback, whole = false) {
  const v = options[name];
  if (v === undefined) return fallback;
  const n = typeof v === 'string' && v.trim() !== '' ? Number(v) : v;
  if (typeof n !== 'number' || !(n >= min && n <= max) || (whole && !Number.isInteger(n)))
    throw bad(`${name} must be a${whole ? ' whole' : ''} number from ${min} to ${max}, not ${JSON.stringify(v)}`);
  return n;
}

// "#RRGGBB", "RRGGBB" or 0xRRGGBB to 0xRRGGBB.
function rgb(name, v) {
  if (typeof v === 'number' && Number.isInteger(v) && v >= 0 && v <= 0xffffff) return v;
  if (typeof v === 'string') {
    const m = /^#?([0-9a-fA-F]{6})$/.exec(v.trim());
    if (m) return parseInt(m[1], 16);
  }
  throw bad(`${name} must be a colour RRGGBB (as "#DC141E"), not ${JSON.stringify(v)}`);
}

function bytesOf(name, v) {
  if (v === undefined || v === null) return new Uint8Array(0);
  if (v instanceof Uint8Array) return v;
  if (ArrayBuffer.isView(v)) return new Uint8Array(v.buffer, v.byteOffset, v.byteLength);
  if (v instanceof ArrayBuffer) return new Uint8Array(v);
  if (Array.isArray(v) && v.every((b) => Number.isInteger(b) && b >= 0 && b <= 255)) return Uint8Array.from(v);
  if (typeof v === 'string') {
    const hex = v.replace(/\s+/g, '');
    if (/^([0-9a-fA-F]{2})*$/.test(hex)) return Uint8Array.from(hex.match(/../g) || [], (h) => parseInt(h, 16));
  }
  throw bad(`${name} must be bytes: a Uint8Array, an array of bytes or hex such as "1B 40"`);
}

// The options array, checked as the tool checks its command line.
function encodeOptions(options, kind, framed, paperWidthOf) {
  if (options === null || typeof options !== 'object') throw bad('options must be an object');
  for (const name of Object.keys(options))
    if (!KNOWN.has(name)) throw bad(`unknown option ${JSON.stringify(name)}`);
  const o = new Float64Array(FIELDS);
  o[F.prepare] = PICTURE_OPTIONS.some((n) => options[n] !== undefined) ? 1 : 0;
  o[F.background] = options.background === undefined ? 0xffffff : rgb('background', options.background);
  const rotate = number(options, 'rotate', 0, 270, 0, true);
  if (rotate % 90 !== 0) throw bad('rotate must be 0, 90, 180 or 270');
  o[F.rotate] = rotate;
  o[F.width] = number(options, 'width', 1, 65535, 0, true);
  const dpi = number(options, 'dpi', 1, 10000, 203, true);
  o[F.dpi] = dpi;
  // A picture is fitted to 80 mm paper unless paper or width says otherwise
  // (none at a dpi with no such roll).
  let paper = 0;
  if (options.paper === undefined) {
    if (options.width === undefined) paper = paperWidthOf(80, dpi);
  } else if (typeof options.paper === 'number') {
    paper = number(options, 'paper', 1, 65535, 0, true);
  } else if (['58mm', '80mm', '112mm'].includes(options.paper)) {
    const mm = parseInt(options.paper, 10);
    paper = paperWidthOf(mm, dpi);
    if (paper === 0) throw bad(`paper ${mm}mm needs dpi 180 or 203, not ${dpi} (or give the width as Ndots)`);
  } else if (/^\d+dots$/.test(options.paper)) {
    paper = number({ paper: parseInt(options.paper, 10) }, 'paper', 1, 65535, 0, true);
  } else if (options.paper !== 'none') {
    throw bad(`paper must be 58mm, 80mm, 112mm, a width such as 576dots, or none, not ${JSON.stringify(options.paper)}`);
  }
  o[F.paperWidth] = paper;
  if (o[F.width] && paper && o[F.width] > paper)
    throw bad(`width ${o[F.width]} is wider than the paper (${paper} dots)`);
  if (options.align !== undefined && !(options.align in ALIGNS))
    throw bad(`align must be left, centre or right, not ${JSON.stringify(options.align)}`);
  o[F.align] = options.align === undefined ? 1 : ALIGNS[options.align];
  o[F.brightness] = number(options, 'brightness', -255, 255, 0);
  o[F.contrast] = number(options, 'contrast', 0, 10, 1);
  o[F.gamma] = number(options, 'gamma', 0.1, 10, 1);
  let dither = options.dither === undefined ? 'auto' : options.dither;
  let threshold = 128;
  if (typeof dither !== 'string') throw bad('dither must be a name such as "threshold" or "floyd-steinberg"');
  const colon = dither.indexOf(':');
  if (colon >= 0) {
    if (dither.slice(0, colon) !== 'threshold') throw bad('only threshold takes a :LEVEL');
    threshold = number({ level: dither.slice(colon + 1) }, 'level', 0, 256, 128, true);
    dither = 'threshold';
  }
  if (!DITHERS.includes(dither))
    throw bad(`dither must be auto, threshold[:LEVEL], otsu, bayer4, bayer8, floyd-steinberg or atkinson, not ${JSON.stringify(dither)}`);
  o[F.dither] = DITHERS.indexOf(dither);
  o[F.threshold] = threshold;
  o[F.serpentine] = options.serpentine ? 1 : 0;
  if (options.serpentine && dither !== 'floyd-steinberg' && dither !== 'atkinson')
    throw bad('serpentine goes with dither floyd-steinberg or atkinson');
  const two = options.twoColour !== undefined ? options.twoColour : options.twoColor;
  if (two !== undefined && two !== false && two !== null) {
    const ink = rgb('twoColour', two);
    if (ink === 0 || ink === 0xffffff) throw bad('twoColour needs an ink other than white and black');
    o[F.twoColour] = 1;
    o[F.ink] = ink;
  } else {
    o[F.ink] = 0xff0000;
  }
  if (options.split !== undefined && !['family', 'nearest'].includes(options.split))
    throw bad(`split takes family or nearest, not ${JSON.stringify(options.split)}`);
  if (options.split !== undefined && !o[F.twoColour]) throw bad('split goes with twoColour');
  o[F.split] = options.split === 'nearest' ? 1 : 0;
  o[F.pixelCap] = number(options, 'pixelCap', 1, 2000000000, 100000000, true);

  o[F.kind] = kind;
  o[F.framed] = framed ? 1 : 0;
  o[F.rows] = number(options, 'rows', 1, 2147483647, 24, true);
  o[F.bytesPerColumn] = number(options, 'bytesPerColumn', 1, 255, 3, true);
  o[F.columns] = number(options, 'columns', 0, 65535, 0, true);
  o[F.singleDensity] = options.singleDensity ? 1 : 0;
  o[F.fullLastBand] = options.fullLastBand ? 1 : 0;
  o[F.maxBandBytes] = number(options, 'maxBandBytes', 0, 2147483647, 4096, true);
  const plane = options.colour !== undefined ? options.colour : options.color;
  o[F.colour] = plane === undefined ? -1 : rgb('colour', plane);
  if (!framed && options.maxBandBytes !== undefined) throw bad('maxBandBytes goes with a framed job');
  if (!framed && options.singleDensity) throw bad('singleDensity goes with a framed column job');
  return o;
}

// The pixels of `image`: {data, width, height, format} with format 1 grey,
// 3 RGB, 4 RGBA, or 0 for a file's bytes in data.
function pixelsOf(image) {
  if (image instanceof ModulePixels) return image._use();
  if (image instanceof Uint8Array || image instanceof ArrayBuffer || (ArrayBuffer.isView(image) && !('width' in image)))
    return { data: bytesOf('image', image), width: 0, height: 0, format: 0 };
  if (image && typeof image === 'object' && image.data && Number.isInteger(image.width) && Number.isInteger(image.height)) {
    const data = bytesOf('image.data', image.data);
    const pixels = image.width * image.height;
    if (image.width < 1 || image.height < 1) throw new TolvaricError('BadOption', 'the picture has no pixels');
    const format = image.format !== undefined ? { grey: 1, gray: 1, rgb: 3, rgba: 4, 1: 1, 3: 3, 4: 4 }[image.format]
      : data.length === pixels * 4 ? 4 : data.length === pixels * 3 ? 3 : data.length === pixels ? 1 : undefined;
    if (!format || data.length < pixels * format)
      throw new TolvaricError('BadOption', `data holds ${data.length} bytes, not ${image.width} x ${image.height} pixels of grey, RGB or RGBA`);
    return { data, width: image.width, height: image.height, format };
  }
  // A canvas, an offscreen canvas or an image bitmap: its pixels as the browser holds them.
  if (image && typeof image === 'object' && Number.isInteger(image.width) && Number.isInteger(image.height)) {
    let canvas = image;
    if (typeof image.getContext !== 'function') {
      canvas = typeof OffscreenCanvas === 'function' ? new OffscreenCanvas(image.width, image.height)
        : Object.assign(document.createElement('canvas'), { width: image.width, height: image.height });
      canvas.getContext('2d').drawImage(image, 0, 0);
    }
    const data = canvas.getContext('2d').getImageData(0, 0, image.width, image.height);
    return { data: new Uint8Array(data.data.buffer, data.data.byteOffset, data.data.byteLength),
      width: data.width, height: data.height, format: 4 };
  }
  throw new TolvaricError('BadOption', 'the picture must be ImageData, a canvas, an ImageBitmap, {data, width, height} or a BMP\'s bytes');
}

const SIMD_PROBE = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8,
  0, 65, 0, 253, 15, 253, 98, 11]);

const isNode = typeof process === 'object' && process.versions != null && process.versions.node != null;

async function wasmBytes(source) {
  if (source instanceof ArrayBuffer || ArrayBuffer.isView(source)) return source;
  const url = source instanceof URL ? source : new URL(source, import.meta.url);
  if (url.protocol === 'file:' && isNode) {
    const { readFile } = await import('node:fs/promises');
    return readFile(url);
  }
  const response = await fetch(url);
  if (!response.ok) throw new TolvaricError('CannotOpen', `${url}: ${response.status} ${response.statusText}`);
  return response.arrayBuffer();
}

/**
 * A picture's room in the module's memory (from `pixels`): its pixels are
 * placed there once and every call reads them where they lie, with no copy.
 */
export class ModulePixels {
  constructor(owner, width, height, format) {
    const size = width * height * format;
    this._owner = owner;
    this._at = owner._alloc(size);
    this._size = size;
    this.width = width;
    this.height = height;
    /** Bytes a pixel: 1 grey, 3 RGB, 4 RGBA (as ImageData holds them). */
    this.format = format;
  }

  /** The pixels, a view of the module's memory: made anew on each read, as the memory may have grown since. */
  get data() {
    this._live();
    return new Uint8ClampedArray(this._owner._m.HEAPU8.buffer, this._at, this._size);
  }

  /** Copies `source` (ImageData, or bytes in this format) in. */
  set(source) {
    const bytes = source && source.data !== undefined ? source.data : source;
    if (!bytes || bytes.length !== this._size)
      throw new TolvaricError('BadOption', `the pixels must be ${this._size} bytes, ${this.width} x ${this.height} x ${this.format}`);
    this.data.set(bytes);
    return this;
  }

  /** Gives the memory back; the object cannot be used after. */
  free() {
    if (this._at) this._owner._m._free(this._at);
    this._at = 0;
  }

  _live() {
    if (!this._at) throw new TolvaricError('BadOption', 'these pixels were freed');
  }

  _use() {
    this._live();
    return { resident: this._at, owner: this._owner, length: this._size, width: this.width, height: this.height, format: this.format };
  }
}

export class Tolvaric {
  /**
   * Loads the module: the SIMD build where the engine has WebAssembly SIMD,
   * else the scalar one. options.simd: true or false to choose;
   * options.wasm: the .wasm's URL or bytes (with options.simd set to match).
   */
  static async load(options = {}) {
    const simd = options.simd !== undefined ? !!options.simd : WebAssembly.validate(SIMD_PROBE);
    const name = simd ? 'tolvaric-simd' : 'tolvaric-scalar';
    const [{ default: factory }, bytes] = await Promise.all([
      import(`../dist/${name}.mjs`), wasmBytes(options.wasm || `../dist/${name}.wasm`)]);
    const module = await factory({
      instantiateWasm(imports, done) {
        WebAssembly.instantiate(bytes, imports).then((r) => done(r.instance));
        return {};
      },
      print: () => {},
      printErr: () => {},
    });
    return new Tolvaric(module, simd);
  }

  constructor(module, simd) {
    this._m = module;
    /** True when the SIMD build runs. */
    this.simd = simd;
    if (module._tvw_fields() !== FIELDS) throw new TolvaricError('BadOption', 'the module and its JavaScript do not match');
  }

  /**
   * Room in the module's memory for a width x height picture of `format`
   * ("rgba", the default, "rgb" or "grey"), to fill once (`set`, or `data`)
   * and pass to any call in place of an image: no copy per call. free() it
   * when done.
   */
  pixels(width, height, format = 'rgba') {
    const bytes = { grey: 1, gray: 1, rgb: 3, rgba: 4 }[format];
    if (!bytes) throw bad(`format must be grey, rgb or rgba, not ${JSON.stringify(format)}`);
    if (!Number.isInteger(width) || !Number.isInteger(height) || width < 1 || height < 1)
      throw new TolvaricError('BadOption', 'the picture has no pixels');
    if (width * height * bytes > 0x7fffffff) throw new TolvaricError('TooLarge', 'the picture is too large for the module\'s memory');
    return new ModulePixels(this, width, height, bytes);
  }

  /** A whole print job: the bands behind the headers of `frame` (raster or column). */
  printJob(image, options = {}) {
    const frame = options.frame === undefined ? 'raster' : options.frame;
    if (!(frame in FRAMES)) throw bad(`frame must be raster, column or graphics, not ${JSON.stringify(frame)}`);
    return this._run(MODE.job, image, options, FRAMES[frame], true).bytes;
  }

  /**
   * The bands alone (kind "raster", the default, or "column"), every plane's
   * in turn: {bands: Uint8Array[], planes: Uint8Array[][], width, height}.
   */
  bands(image, options = {}) {
    if (options.frame !== undefined) throw bad('frame goes with printJob');
    const kind = options.kind === undefined ? 'raster' : options.kind;
    if (!(kind in KINDS)) throw bad(`kind must be raster or column, not ${JSON.stringify(kind)}`);
    const r = this._run(MODE.bands, image, options, KINDS[kind], false);
    const bands = [];
    for (let i = 0, at = 0; i < r.sizes.length; at += r.sizes[i++]) bands.push(r.bytes.subarray(at, at + r.sizes[i]));
    const perPlane = bands.length / r.planes;
    const planes = [];
    for (let p = 0; p < r.planes; ++p) planes.push(bands.slice(p * perPlane, (p + 1) * perPlane));
    return { bands, planes, width: r.width, height: r.height };
  }

  /** The dots as the printer prints them: ImageData (in Node {data, width, height}). */
  preview(image, options = {}) {
    const r = this._run(MODE.preview, image, options, 0, false);
    const data = new Uint8ClampedArray(r.bytes.buffer, r.bytes.byteOffset, r.bytes.byteLength);
    return typeof ImageData === 'function' ? new ImageData(data, r.width, r.height)
      : { data, width: r.width, height: r.height };
  }

  /** The picture prepared for the printer, as BMP file bytes. */
  prepare(image, options = {}) {
    return this._run(MODE.prepared, image, options, 0, false).bytes;
  }

  /** Printable dots of a 58 or 80 mm roll at 180 or 203 dpi; 0 otherwise. */
  paperWidth(millimetres, dpi = 203) {
    return this._m._tvw_paper_width(millimetres, dpi);
  }

  /** The library's version. */
  get version() {
    return this._string(this._m._tolvaric_version());
  }

  /** BinaryConversion text of bytes: mode 0 none, 1 nibble, 2 decimal. */
  binaryEncode(mode, bytes) {
    const input = bytesOf('bytes', bytes);
    return this._call([input], (p) => {
      const need = this._m._tolvaric_binary_encode(mode, p[0], input.length, 0, 0, 0);
      return this._withBuffer(need, (out) => {
        this._m._tolvaric_binary_encode(mode, p[0], input.length, out, need, 0);
        return String.fromCharCode(...this._m.HEAPU8.subarray(out, out + need));
      });
    });
  }

  /** The bytes of BinaryConversion text; text that does not decode throws. */
  binaryDecode(mode, text) {
    const input = Uint8Array.from(text, (c) => c.charCodeAt(0) & 0xff);
    return this._call([input], (p) => {
      const need = this._m._tolvaric_binary_decode(mode, p[0], input.length, 0, 0, 0);
      return this._withBuffer(need + 4, (out) => {
        this._m._tolvaric_binary_decode(mode, p[0], input.length, out + 4, need, out);
        const result = this._m.HEAP32[out >> 2];
        if (result !== 0) throw new TolvaricError('Illegal', this._string(this._m._tolvaric_result_text(result)), 'helper', result);
        return this._m.HEAPU8.slice(out + 4, out + 4 + need);
      });
    });
  }

  /** Station index (0 receipt, 1 slip, 2 journal) of an OPOS station code; 0 for an unknown code. */
  stationIndex(code) { return this._m._tolvaric_station_index(code); }
  /** The station code of one index, or of two (second -2 for none); -1 when none. */
  stationCode(index, second = -2) { return this._m._tolvaric_station_code(index, second); }
  /** Dots to a map mode's units (1 dots, 2 twips, 3 thousandths of an inch, 4 hundredths of a mm). */
  dotsToMap(dots, mapMode, dpi) { return this._m._tolvaric_dots_to_map(dots, mapMode, dpi); }
  mapToDots(value, mapMode, dpi) { return this._m._tolvaric_map_to_dots(value, mapMode, dpi); }

  /** The numbers of a comma list such as "1,2,3", as the library reads them (without the closing 0). */
  parseList(list) {
    const input = Uint8Array.from(String(list), (c) => c.charCodeAt(0) & 0xff);
    return this._call([input], (p) => {
      const need = this._m._tolvaric_parse_list(p[0], input.length, 0, 0, 0);
      return this._withBuffer(need * 4, (out) => {
        this._m._tolvaric_parse_list(p[0], input.length, out, need, 0);
        return Array.from(this._m.HEAP32.subarray(out >> 2, (out >> 2) + need - 1));
      });
    });
  }

  /** Bytes the module's allocator holds now (for leak checks). */
  heapInUse() { return this._m._tvw_heap_in_use(); }

  _string(pointer) {
    const heap = this._m.HEAPU8;
    let end = pointer;
    while (heap[end]) ++end;
    return new TextDecoder().decode(heap.subarray(pointer, end));
  }

  // `size` bytes of the module's memory (at least one), to give back with _free.
  _alloc(size) {
    const p = this._m._malloc(Math.max(size, 1));
    if (!p) throw new TolvaricError('OutOfMemory', 'not enough memory', 'image', 5);
    return p;
  }

  _withBuffer(size, use) {
    const p = this._alloc(size);
    try { return use(p); } finally { this._m._free(p); }
  }

  // Copies each of `inputs` into the module's memory for `use`, freed after.
  _call(inputs, use) {
    const pointers = [];
    try {
      for (const input of inputs) {
        const p = this._alloc(input.length);
        pointers.push(p);
        this._m.HEAPU8.set(input, p);
      }
      return use(pointers);
    } finally {
      for (const p of pointers) this._m._free(p);
    }
  }

  _run(mode, image, options, kind, framed) {
    const m = this._m;
    const o = encodeOptions(options, kind, framed, (mm, dpi) => this.paperWidth(mm, dpi));
    const prefix = bytesOf('jobPrefix', options.jobPrefix);
    const suffix = bytesOf('jobSuffix', options.jobSuffix);
    if (!framed && (prefix.length || suffix.length)) throw bad('jobPrefix and jobSuffix go with printJob');
    const px = pixelsOf(image);
    const optionBytes = new Uint8Array(o.buffer);
    return this._call([optionBytes, prefix, suffix], ([opts, pre, suf]) => this._pixelsIn(px, opts, (input, format) => {
      const a = px.format === 0 ? px.data.length : px.width;
      const status = m._tvw_run(mode, input, a, px.height, px.width * format, format, opts, FIELDS,
        pre, prefix.length, suf, suffix.length);
      try {
        if (status !== 0) {
          const code = m._tvw_code();
          const source = SOURCES[status] || 'input';
          const name = source === 'image' ? IMAGE_CODES[code] : source === 'frame' ? FRAME_CODES[code]
            : source === 'conversion' ? 'ConversionFailed' : 'BadOption';
          throw new TolvaricError(name || 'Failure', this._string(m._tvw_text()), source, code);
        }
        const at = m._tvw_bytes();
        const bytes = m.HEAPU8.slice(at, at + m._tvw_size());
        const count = m._tvw_band_count();
        const sizesAt = m._tvw_band_sizes() >> 2;
        const sizes = Array.from(m.HEAPU32.subarray(sizesAt, sizesAt + count));
        return { bytes, sizes, planes: m._tvw_planes(), width: m._tvw_width(), height: m._tvw_height() };
      } finally {
        m._tvw_release();
      }
    }));
  }

  // The pixels of `px` in the module's memory for `use(address, format)`.
  // RGB and RGBA that the options read as grey levels go over a strip of
  // rows at a time, each turned into levels while it is still in the cache:
  // the module then holds a quarter of the bytes, and copies none twice.
  _pixelsIn(px, opts, use) {
    const m = this._m;
    if (px.resident !== undefined) {
      if (px.owner !== this) throw new TolvaricError('BadOption', 'these pixels belong to another loaded module');
      return use(px.resident, px.format);
    }
    const held = [];
    const take = (size) => {
      held.push(this._alloc(size));
      return held[held.length - 1];
    };
    try {
      const { data, width, height, format } = px;
      if ((format === 3 || format === 4) && m._tvw_reads_as_grey(width, opts, FIELDS)) {
        const rowBytes = width * format;
        const rows = Math.max(1, Math.min(height, Math.floor(STRIP_BYTES / rowBytes)));
        const grey = take(width * height), strip = take(rows * rowBytes);
        for (let y = 0; y < height; y += rows) {
          const n = Math.min(rows, height - y);
          m.HEAPU8.set(data.subarray(y * rowBytes, (y + n) * rowBytes), strip);
          const e = m._tvw_grey_levels(strip, n * rowBytes, format, width, n, rowBytes, opts, grey + y * width, n * width);
          if (e !== 0) throw new TolvaricError(IMAGE_CODES[e] || 'Failure', this._string(m._tolvaric_image_error_text(e)), 'image', e);
        }
        m._free(held.pop());  // the strip
        return use(grey, 1);
      }
      const at = take(data.length);
      m.HEAPU8.set(data, at);
      return use(at, format);
    } finally {
      for (const p of held) m._free(p);
    }
  }
}

export default Tolvaric;
