#!/usr/bin/env node
// Self-test of the player harness: builds tiny movies byte by byte, runs play.mjs on them as a
// CTest entry would, and checks its exit status and report.
// usage: selftest.mjs CASE [--keep DIR]   (CASE: static, frames-12fps, frames-30fps, click)
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import * as S from './swfbytes.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const PLAY = path.join(HERE, '..', 'play.mjs');
const SKIP = 77;
class Skip extends Error {}

const RED = [255, 0, 0];
const GREEN = [0, 255, 0];
const BLUE = [0, 0, 255];
const YELLOW = [255, 255, 0];
const BACKGROUND = [0x20, 0x40, 0xc0];
const hex = (rgb) => `#${rgb.map((c) => c.toString(16).padStart(2, '0')).join('').toUpperCase()}`;

// Runs the harness on `movie` with `plan`; returns the exit status and the JSON report.
function runHarness(dir, name, movie, plan) {
  fs.writeFileSync(path.join(dir, `${name}.swf`), movie);
  const planFile = path.join(dir, `${name}.json`);
  fs.writeFileSync(planFile, JSON.stringify({ movie: `${name}.swf`, ...plan }, null, 2));
  const reportFile = path.join(dir, `${name}.report.json`);
  const r = spawnSync(
    process.execPath,
    [PLAY, planFile, '--json', reportFile, '--screenshot', path.join(dir, `${name}.png`)],
    { encoding: 'utf8', timeout: 120000 },
  );
  process.stdout.write(r.stdout);
  process.stderr.write(r.stderr);
  if (r.status === SKIP) throw new Skip();
  assert.ok(fs.existsSync(reportFile), `the harness wrote no report (exit status ${r.status})`);
  const report = JSON.parse(fs.readFileSync(reportFile, 'utf8'));
  return { status: r.status, report };
}

const checkResults = (report) => report.steps.map((s) => s.checks.map((c) => [c.actual, c.pass]));

const cases = {
  // Red on the left half, the movie's background colour on the right; a wrong expectation and a
  // wrong stage size must fail the run and show what was seen.
  static(dir) {
    const movie = S.movie({
      width: 100,
      height: 100,
      frames: 1,
      tags: [
        S.setBackgroundColor(BACKGROUND),
        S.defineRect(1, 0, 0, 50, 100, RED),
        S.place(1, 1),
        S.doAction(S.action.stop()),
        S.showFrame(),
      ],
    });
    const points = [
      [2, 2, RED], [25, 50, RED], [47, 97, RED],
      [53, 2, BACKGROUND], [75, 50, BACKGROUND], [97, 97, BACKGROUND],
    ];
    const checks = points.map(([x, y, rgb]) => ({ x, y, rgb: hex(rgb), tol: 2 }));
    const good = runHarness(dir, 'static', movie, { width: 100, height: 100, waitFrames: 1, checks });
    assert.equal(good.status, 0, 'all checks of the static movie pass');
    assert.equal(good.report.metadata.backgroundColor, hex(BACKGROUND));
    assert.deepEqual(checkResults(good.report), [points.map(([, , rgb]) => [hex(rgb), true])]);

    const bad = runHarness(dir, 'static-wrong', movie, {
      width: 120,
      height: 100,
      checks: [
        { x: 25, y: 50, rgb: '#FF0000' },
        { x: 75, y: 50, rgb: '#FF0000', tol: 8 },
      ],
    });
    assert.equal(bad.status, 1, 'a wrong colour or stage size fails the run');
    assert.deepEqual(checkResults(bad.report), [[['#FF0000', true], [hex(BACKGROUND), false]]]);
    assert.equal(bad.report.steps[0].checks[1].diff, 255 - BACKGROUND[0]);
    assert.match(bad.report.errors.join('\n'), /stage is 100x100, expected 120x100/);
  },

  // One colour per frame and a stop on the last: each wait lands on exactly the frame asked for.
  frames(dir, fps) {
    const colours = [RED, GREEN, BLUE, YELLOW];
    const tags = [S.setBackgroundColor(BACKGROUND)];
    colours.forEach((c, i) => {
      tags.push(S.defineRect(i + 1, 0, 0, 50, 100, c));
      if (i) tags.push(S.remove(1));
      tags.push(S.place(i + 1, 1));
      if (i === colours.length - 1) tags.push(S.doAction(S.action.stop()));
      tags.push(S.showFrame());
    });
    const movie = S.movie({ width: 100, height: 100, fps, frames: colours.length, tags });
    const at = (rgb) => [{ x: 25, y: 50, rgb: hex(rgb) }, { x: 75, y: 50, rgb: hex(BACKGROUND) }];
    const { status, report } = runHarness(dir, `frames-${fps}fps`, movie, {
      waitFrames: 2,
      checks: at(GREEN),
      steps: [
        { waitFrames: 1, checks: at(BLUE) },
        { waitFrames: 1, checks: at(YELLOW) },
        { waitFrames: 20, checks: at(YELLOW) },
      ],
    });
    assert.deepEqual(
      report.steps.map((s) => [s.frame, s.checks[0].actual]),
      [[2, hex(GREEN)], [3, hex(BLUE)], [4, hex(YELLOW)], [24, hex(YELLOW)]],
    );
    assert.equal(status, 0);
  },

  // Buttons: a click on empty stage does nothing; one on the button jumps to frame 2 and opens an
  // address in a new window; on frame 2 another button leaves the page. Both addresses are
  // recorded, not followed, and the player stays on screen.
  click(dir) {
    const external = 'http://example.invalid/page?a=1';
    const movie = S.movie({
      width: 120,
      height: 80,
      frames: 2,
      tags: [
        S.setBackgroundColor(BACKGROUND),
        S.defineRect(1, 10, 10, 50, 50, RED),
        S.defineButton(2, 1, S.action.gotoFrame(1), S.action.getURL('next.html', '_blank')),
        S.defineButton(3, 1, S.action.getURL(external, '')),
        S.defineRect(4, 70, 10, 110, 50, GREEN),
        S.place(2, 1),
        S.doAction(S.action.stop()),
        S.showFrame(),
        S.remove(1),
        S.place(4, 2),
        S.place(3, 3),
        S.showFrame(),
      ],
    });
    const red = { x: 30, y: 30, rgb: hex(RED) };
    const { status, report } = runHarness(dir, 'click', movie, {
      checks: [red, { x: 90, y: 30, rgb: hex(BACKGROUND) }],
      clicks: [
        { x: 100, y: 70, waitFrames: 2, checks: [red, { x: 90, y: 30, rgb: hex(BACKGROUND) }] },
        { x: 30, y: 30, checks: [red, { x: 90, y: 30, rgb: hex(GREEN) }] },
        { x: 30, y: 30, checks: [red, { x: 90, y: 30, rgb: hex(GREEN) }] },
      ],
      expectNavigations: [
        { url: 'next.html', target: '_blank' },
        { url: external, target: '' },
      ],
    });
    assert.equal(status, 0);
    assert.deepEqual(
      report.navigations.map((n) => [n.relative, n.target]),
      [['next.html', '_blank'], [external, '']],
    );
    assert.match(report.navigations[0].url, /^http:\/\/127\.0\.0\.1:\d+\/next\.html$/);
  },
};

const name = process.argv[2];
const keep = process.argv.indexOf('--keep');
const run = {
  static: (d) => cases.static(d),
  'frames-12fps': (d) => cases.frames(d, 12),
  'frames-30fps': (d) => cases.frames(d, 30),
  click: (d) => cases.click(d),
}[name];
if (!run) {
  console.error(`usage: selftest.mjs static|frames-12fps|frames-30fps|click [--keep DIR]`);
  process.exit(2);
}
const dir = keep > 0 ? path.resolve(process.argv[keep + 1]) : fs.mkdtempSync(path.join(os.tmpdir(), 'parvane-e2e-selftest-'));
fs.mkdirSync(dir, { recursive: true });
try {
  run(dir);
  console.log(`selftest ${name}: ok`);
} catch (e) {
  if (!(e instanceof Skip)) throw e;
  console.log('SKIP: the harness found no Chromium');
  process.exitCode = SKIP;
} finally {
  if (keep < 0) fs.rmSync(dir, { recursive: true, force: true });
}
