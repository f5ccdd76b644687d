// Types of the tolvaric package (src/index.js).

/** A colour: "#RRGGBB", "RRGGBB" or 0xRRGGBB. */
export type Colour = string | number;
/** Bytes: a Uint8Array, an array of bytes, or hex such as "1B 40". */
export type Bytes = Uint8Array | ArrayBuffer | ArrayBufferView | number[] | string;

/** Pixels as a browser holds them, or a BMP file's bytes. */
export type Picture =
  | ImageData
  | HTMLCanvasElement
  | OffscreenCanvas
  | ImageBitmap
  | { data: ArrayBufferView | ArrayBuffer | number[]; width: number; height: number; format?: 'grey' | 'gray' | 'rgb' | 'rgba' }
  | Uint8Array
  | ArrayBuffer
  | ModulePixels;

/** A picture held in the module's memory (Tolvaric.pixels): calls read it where it lies. */
export declare class ModulePixels {
  readonly width: number;
  readonly height: number;
  /** Bytes a pixel: 1 grey, 3 RGB, 4 RGBA. */
  readonly format: 1 | 3 | 4;
  /** A view of the pixels in the module's memory, made anew on each read. */
  readonly data: Uint8ClampedArray;
  /** Copies ImageData, or bytes in this format, in. */
  set(source: ImageData | ArrayBufferView | number[]): this;
  /** Gives the memory back. */
  free(): void;
}

export type Dither =
  | 'auto' | 'threshold' | `threshold:${number}` | 'otsu' | 'bayer4' | 'bayer8' | 'floyd-steinberg' | 'atkinson';

/** The picture steps, named and defaulted as the tool's options. */
export interface PictureOptions {
  /** Transparency is laid over this (white). */
  background?: Colour;
  /** Clockwise degrees: 0, 90, 180, 270. */
  rotate?: 0 | 90 | 180 | 270;
  /** Fit to this many dots, 1 to 65535. */
  width?: number;
  /**
   * "80mm" (the default, unless width is given), "58mm", "112mm", "576dots" or a
   * number of dots, or "none": wider pictures shrink to it, narrower are padded.
   */
  paper?: '58mm' | '80mm' | '112mm' | `${number}dots` | 'none' | number;
  /** Dots per inch, for paper in mm (203). */
  dpi?: number;
  align?: 'left' | 'centre' | 'center' | 'right';
  /** -255 to 255 (0). */
  brightness?: number;
  /** 0 to 10 (1). */
  contrast?: number;
  /** 0.1 to 10, above 1 lightens (1). */
  gamma?: number;
  /** "auto" by default: otsu for pictures of few tones, floyd-steinberg for photos. */
  dither?: Dither;
  serpentine?: boolean;
  /** Two inks: every pixel to the nearest of white, black and this ink. */
  twoColour?: Colour;
  twoColor?: Colour;
  /** Two inks: "family" (the default: the ink near its hue, else black) or "nearest". */
  split?: 'family' | 'nearest';
  /** Pixels allowed before and after fitting (100000000). */
  pixelCap?: number;
}

export interface BandOptions extends PictureOptions {
  /** Raster: the most image rows a band (24). */
  rows?: number;
  /** Column: 1 or 3 bytes a column (3). */
  bytesPerColumn?: number;
  /** Column: dot columns a band, 0 for the image width. */
  columns?: number;
  /** Column: give the last band whole columns too. */
  fullLastBand?: boolean;
  /** Only the dots of this palette colour (a 4- or 8-bit BMP's). */
  colour?: Colour;
  color?: Colour;
}

export interface JobOptions extends BandOptions {
  /** The preset: "raster" (the default), "column", or "graphics" (raster bands; the one that prints two inks). */
  frame?: 'raster' | 'column' | 'graphics';
  /** The most bytes of one band with its header (4096; 0 for no limit). */
  maxBandBytes?: number;
  /** Column: single density, each column printed two dots wide. */
  singleDensity?: boolean;
  /** Bytes before the job, such as "1B 40". */
  jobPrefix?: Bytes;
  /** Bytes after the job, such as a feed and a cut. */
  jobSuffix?: Bytes;
}

export interface Bands {
  /** Every band, the black plane's first, then the ink's. */
  bands: Uint8Array[];
  /** The bands of each plane: one plane, or two with two inks. */
  planes: Uint8Array[][];
  /** The converted picture's size in dots. */
  width: number;
  height: number;
}

export declare class TolvaricError extends Error {
  /** The library's name for the refusal, as "BufferTooSmall", "TooLarge", "BadOption". */
  readonly code: string;
  /** Why, in the library's words. */
  readonly text: string;
  /** "image", "frame", "conversion", "helper" or "input". */
  readonly source: string;
  /** The library's number for the code. */
  readonly number: number;
}

export interface LoadOptions {
  /** true or false to choose the build; by default the SIMD one where the engine has SIMD. */
  simd?: boolean;
  /** The .wasm's URL or bytes. */
  wasm?: string | URL | ArrayBuffer | ArrayBufferView;
}

export declare class Tolvaric {
  static load(options?: LoadOptions): Promise<Tolvaric>;
  /** True when the SIMD build runs. */
  readonly simd: boolean;
  readonly version: string;
  /** Room in the module's memory for a picture, filled once and read in place by every call. */
  pixels(width: number, height: number, format?: 'rgba' | 'rgb' | 'grey' | 'gray'): ModulePixels;
  /** A whole print job. */
  printJob(image: Picture, options?: JobOptions): Uint8Array;
  /** The bands alone. */
  bands(image: Picture, options?: BandOptions & { kind?: 'raster' | 'column' }): Bands;
  /** The dots as the printer prints them (in Node an object of the same shape). */
  preview(image: Picture, options?: BandOptions): ImageData;
  /** The picture prepared for the printer, as BMP file bytes. */
  prepare(image: Picture, options?: PictureOptions): Uint8Array;
  paperWidth(millimetres: number, dpi?: number): number;
  binaryEncode(mode: 0 | 1 | 2, bytes: Bytes): string;
  binaryDecode(mode: 0 | 1 | 2, text: string): Uint8Array;
  stationIndex(code: number): number;
  stationCode(index: number, second?: number): number;
  dotsToMap(dots: number, mapMode: number, dpi: number): number;
  mapToDots(value: number, mapMode: number, dpi: number): number;
  parseList(list: string): number[];
  /** Bytes the module's allocator holds now. */
  heapInUse(): number;
}

export default Tolvaric;
