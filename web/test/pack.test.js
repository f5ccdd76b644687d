// The tarball npm pack makes installs into an empty project with no network
// (an empty cache, --offline) and works there, from the package's name.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const web = fileURLToPath(new URL('..', import.meta.url));
const testdata = fileURLToPath(new URL('../../testdata', import.meta.url));

test('npm pack: the tarball installs offline into an empty project and makes jobs there', () => {
  const work = mkdtempSync(join(tmpdir(), 'tolvaric-pack-'));
  try {
    execFileSync('npm', ['pack', '--pack-destination', work], { cwd: web, stdio: 'pipe' });
    const tarball = readdirSync(work).find((f) => f.endsWith('.tgz'));
    assert.ok(tarball, 'npm pack made no tarball');
    const project = join(work, 'shop');
    mkdirSync(project);
    writeFileSync(join(project, 'package.json'), JSON.stringify({ name: 'shop', version: '1.0.0', private: true, type: 'module' }));
    execFileSync('npm', ['install', '--offline', '--no-audit', '--no-fund', '--cache', join(work, 'cache'), join(work, tarball)],
      { cwd: project, stdio: 'pipe' });
    writeFileSync(join(project, 'print.js'), `
      import { readFileSync, writeFileSync } from 'node:fs';
      import { Tolvaric } from 'tolvaric';
      for (const simd of [true, false]) {
        const tolvaric = await Tolvaric.load({ simd });
        const job = tolvaric.printJob(readFileSync(process.argv[2]), { rows: 255 });
        writeFileSync('job-' + simd + '.bin', job);
      }`);
    execFileSync(process.execPath, ['print.js', join(testdata, 'receipt-logo-1bit.bmp')], { cwd: project });
    const expected = readFileSync(join(testdata, 'expected/receipt-logo-1bit.frame-raster.bin'));
    for (const simd of [true, false]) assert.deepEqual(readFileSync(join(project, `job-${simd}.bin`)), expected);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});
