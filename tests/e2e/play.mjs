#!/usr/bin/env node
// Plays a movie in Ruffle inside Debian's headless Chromium, lets it run to chosen frames,
// optionally clicks on the stage, and compares pixels of the screen with expected colours.
// Usage and plan format: README.md beside this file.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { decodePng } from './png.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const RUFFLE_DIR = path.join(HERE, 'node_modules', '@ruffle-rs', 'ruffle');
export const EXIT = { pass: 0, fail: 1, error: 2, skip: 77 };

// Ruffle is served under a prefix so that the movie's own folder can be served at the root.
const PREFIX = '/__e2e__/';
const TICKS_PER_FRAME = 4;
// Room around the stage of a published page, which centres it below a margin of its own.
const PAGE_MARGIN = 64;

const MIME = {
  '.html': 'text/html; charset=utf-8',
  '.htm': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.mjs': 'text/javascript',
  '.json': 'application/json',
  '.map': 'application/json',
  '.wasm': 'application/wasm',
  '.swf': 'application/x-shockwave-flash',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.jpeg': 'image/jpeg',
  '.gif': 'image/gif',
  '.txt': 'text/plain',
};

export class PlanError extends Error {}
// A movie that cannot be played, or a player that cannot be started: reported without a trace.
export class PlayError extends Error {}

const CHROMIUM_FLAGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--force-color-profile=srgb',
  '--force-device-scale-factor=1',
  '--autoplay-policy=no-user-gesture-required',
  '--mute-audio',
  '--hide-scrollbars',
];

export const chromiumPath = () => process.env.PARVANE_CHROMIUM || '/usr/bin/chromium';

// Ruffle takes its time from requestAnimationFrame and performance.now; both are replaced by a
// virtual clock that only the harness advances, so a frame is reached exactly, however slow
// the machine, and the picture holds still while it is captured.
function virtualClock({ audioBlocked }) {
  let now = 0;
  let nextId = 1;
  const queue = new Map();
  Object.defineProperty(performance, 'now', { value: () => now, configurable: true });
  window.requestAnimationFrame = (cb) => {
    queue.set(nextId, cb);
    return nextId++;
  };
  window.cancelAnimationFrame = (id) => queue.delete(id);
  // With Web Audio Ruffle paces a movie with a stream sound by the audio clock, which the
  // virtual clock does not drive; without it Ruffle plays silently, frame by frame.
  // Ruffle keeps a movie with a stream sound in step with its audio output, which plays in
  // real time. A silent stand-in for Web Audio plays on the virtual clock instead: each queued
  // buffer ends once the clock has passed its end. With audioBlocked it starts suspended, as in
  // a browser that holds sound back until a click: resuming waits for the page's first user
  // gesture, and its clock stands until then.
  const playing = [];
  // The browser's own record of a gesture is set in headless Chromium from the start.
  let gesture = false;
  for (const type of ['pointerdown', 'mousedown', 'keydown']) {
    window.addEventListener(type, (e) => { gesture ||= e.isTrusted; }, { capture: true });
  }
  class SilentBuffer {
    constructor(channels, length, sampleRate) {
      this.numberOfChannels = channels;
      this.length = length;
      this.sampleRate = sampleRate;
      this.duration = length / sampleRate;
      this.data = Array.from({ length: channels }, () => new Float32Array(length));
    }
    getChannelData(i) { return this.data[i]; }
    copyToChannel(source, i, offset = 0) { this.data[i].set(source, offset); }
  }
  const silentNode = () => ({ connect: (n) => n, disconnect() {}, gain: { value: 1 } });
  // An event target like a real node: its end is an 'ended' event, which also reaches onended.
  class SilentSource extends EventTarget {
    constructor(ctx) {
      super();
      Object.assign(this, silentNode(), { ctx, buffer: null, onended: null, loop: false });
      this.addEventListener('ended', (e) => this.onended?.(e));
    }
    start(when = 0) {
      this.ctx.started++;
      playing.push({ source: this, ctx: this.ctx, end: Math.max(when, audioTime(this.ctx)) + (this.buffer?.duration ?? 0) });
    }
    stop() {
      const i = playing.findIndex((p) => p.source === this);
      if (i >= 0) playing.splice(i, 1);
    }
  }
  window.__e2eAudioContexts = [];
  // The context's own clock, which a page's subclass that tells another time leaves alone, as
  // in a browser.
  const audioTime = (ctx) => ctx.played + (ctx.state === 'running' ? (now - ctx.since) / 1000 : 0);
  class SilentAudioContext {
    constructor(options) {
      this.sampleRate = options?.sampleRate ?? 44100;
      this.state = audioBlocked ? 'suspended' : 'running';
      this.destination = silentNode();
      this.onstatechange = null;
      this.played = 0;
      this.since = now;
      this.resumed = [];
      // Buffers started on it, which the harness reads to tell whether sound plays.
      this.started = 0;
      window.__e2eAudioContexts.push(this);
    }
    get currentTime() { return audioTime(this); }
    setState(state) {
      if (state === this.state) return;
      this.played = audioTime(this);
      this.since = now;
      this.state = state;
      this.onstatechange?.({ target: this });
    }
    createBuffer(channels, length, sampleRate) { return new SilentBuffer(channels, length, sampleRate); }
    createGain() { return silentNode(); }
    createBufferSource() {
      return new SilentSource(this);
    }
    resume() {
      if (audioBlocked && !gesture && this.state === 'suspended') {
        return new Promise((resolve) => this.resumed.push(resolve));
      }
      this.setState('running');
      for (const resolve of this.resumed.splice(0)) resolve();
      return Promise.resolve();
    }
    suspend() { this.setState('suspended'); return Promise.resolve(); }
    close() { this.setState('closed'); return Promise.resolve(); }
    addEventListener() {}
    removeEventListener() {}
  }
  window.AudioContext = SilentAudioContext;
  delete window.webkitAudioContext;
  const endBuffers = () => {
    for (;;) {
      playing.sort((a, b) => a.end - b.end);
      const i = playing.findIndex((p) => p.end <= audioTime(p.ctx));
      if (i < 0) return;
      const [{ source }] = playing.splice(i, 1);
      try {
        source.dispatchEvent(new Event('ended'));
      } catch (e) {
        console.error(`audio buffer ended: ${e}`);
      }
    }
  };
  window.__e2eAdvance = (ms) => {
    now += ms;
    endBuffers();
    const due = [...queue.values()];
    queue.clear();
    for (const cb of due) {
      try {
        cb(now);
      } catch (e) {
        console.error(`animation frame: ${e}`);
      }
    }
  };
  // Addresses the movie opens in another window are recorded, not followed.
  window.__e2eNavigations = [];
  window.open = (url, target) => {
    window.__e2eNavigations.push({
      url: String(new URL(String(url), document.baseURI)),
      target: target === undefined ? '' : String(target),
      method: 'GET',
      via: 'window.open',
      at: Date.now(),
    });
    return null;
  };
}

function playerPage(movieUrl, options) {
  const config = {
    autoplay: 'on',
    unmuteOverlay: 'hidden',
    splashScreen: false,
    contextMenu: 'off',
    letterbox: 'off',
    scale: 'noscale',
    forceScale: true,
    salign: 'TL',
    forceAlign: true,
    backgroundColor: null,
    warnOnUnsupportedContent: false,
    showSwfDownload: false,
    polyfills: false,
    publicPath: `${PREFIX}ruffle/`,
    openUrlMode: 'allow',
    allowNetworking: 'all',
    // Without it Ruffle refuses GetURL into the current window, which a published page allows.
    allowScriptAccess: true,
    upgradeToHttps: false,
    logLevel: 'warn',
    ...(options.renderer ? { preferredRenderer: options.renderer } : {}),
  };
  return `<!doctype html>
<html><head><meta charset="utf-8"><title>e2e player</title>
<style>html,body{margin:0;padding:0;overflow:hidden;background:#7f007f}
#player{display:block;width:${options.width}px;height:${options.height}px}</style>
<script>window.RufflePlayer = { config: ${JSON.stringify(config)} };</script>
<script src="${PREFIX}ruffle/ruffle.js"></script>
</head><body>
<script>
  window.__e2e = { state: 'loading' };
  const player = window.RufflePlayer.newest().createPlayer();
  player.id = 'player';
  // Software WebGL makes Ruffle offer hardware-acceleration advice on the first mouse-over,
  // which would cover the stage.
  const quiet = document.createElement('style');
  quiet.textContent = '#hardware-acceleration-modal { display: none !important; }';
  player.shadowRoot.appendChild(quiet);
  document.body.appendChild(player);
  player.addEventListener('loadedmetadata', () => { window.__e2e.metadata = player.ruffle().metadata; });
  player.addEventListener('loadeddata', () => { window.__e2e.state = 'loaded'; });
  player.ruffle().load({ url: ${JSON.stringify(movieUrl)} })
    .catch((e) => { window.__e2e.state = 'error'; window.__e2e.error = String(e); });
</script>
</body></html>`;
}

function serve(movieDir, pages) {
  const server = http.createServer((req, res) => {
    let file = null;
    try {
      const p = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
      if (pages.has(p)) {
        res.writeHead(200, { 'content-type': MIME['.html'], 'cache-control': 'no-store' });
        res.end(pages.get(p));
        return;
      }
      const [root, rel] = p.startsWith(`${PREFIX}ruffle/`)
        ? [RUFFLE_DIR, p.slice(PREFIX.length + 'ruffle/'.length)]
        : [movieDir, p.slice(1)];
      const resolved = path.resolve(root, rel);
      if (resolved.startsWith(root + path.sep) && fs.statSync(resolved).isFile()) file = resolved;
    } catch {
      file = null;
    }
    if (!file) {
      res.writeHead(404, { 'content-type': 'text/plain' });
      res.end('not found');
      return;
    }
    const type = MIME[path.extname(file).toLowerCase()] || 'application/octet-stream';
    res.writeHead(200, { 'content-type': type, 'cache-control': 'no-store' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => resolve(server));
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function parseRgb(s, where) {
  const m = /^#?([0-9a-f]{6})$/i.exec(String(s));
  if (!m) throw new PlanError(`${where}: rgb must be "#RRGGBB", got ${JSON.stringify(s)}`);
  const v = parseInt(m[1], 16);
  return [(v >> 16) & 255, (v >> 8) & 255, v & 255];
}

const hex = (rgb) => `#${rgb.map((c) => c.toString(16).padStart(2, '0')).join('').toUpperCase()}`;

function intField(obj, key, where, { min = 0, def } = {}) {
  const v = obj[key] ?? def;
  if (!Number.isInteger(v) || v < min) {
    throw new PlanError(`${where}: "${key}" must be an integer >= ${min}, got ${JSON.stringify(obj[key])}`);
  }
  return v;
}

function normaliseChecks(list, where) {
  if (list === undefined) return [];
  if (!Array.isArray(list)) throw new PlanError(`${where}: "checks" must be a list`);
  return list.map((c, i) => {
    const w = `${where} check ${i + 1}`;
    return {
      x: intField(c, 'x', w),
      y: intField(c, 'y', w),
      rgb: parseRgb(c.rgb, w),
      tol: intField(c, 'tol', w, { def: 8 }),
      label: c.label === undefined ? '' : String(c.label),
    };
  });
}

// The plan as a list of steps: the start (play to waitFrames), then each click or wait.
export function normalisePlan(plan, baseDir) {
  if (!plan || typeof plan !== 'object') throw new PlanError('the plan must be a JSON object');
  if ((plan.movie === undefined) === (plan.page === undefined)) {
    throw new PlanError('the plan needs "movie" (a SWF file) or "page" (an HTML page), not both');
  }
  if (plan.movie !== undefined && (typeof plan.movie !== 'string' || !plan.movie)) {
    throw new PlanError('"movie" must name a SWF file');
  }
  if (plan.page !== undefined && (typeof plan.page !== 'string' || !plan.page)) {
    throw new PlanError('"page" must name an HTML file');
  }
  const flag = (obj, key, where) => {
    if (obj[key] !== undefined && typeof obj[key] !== 'boolean') {
      throw new PlanError(`${where}: "${key}" must be true or false`);
    }
    return obj[key] ?? null;
  };
  const steps = [
    {
      kind: 'start',
      waitFrames: intField(plan, 'waitFrames', 'plan', { min: 1, def: 1 }),
      checks: normaliseChecks(plan.checks, 'plan'),
      unmuteOverlay: flag(plan, 'unmuteOverlay', 'plan'),
      audioRunning: flag(plan, 'audioRunning', 'plan'),
      screenshot: plan.screenshot && path.resolve(baseDir, plan.screenshot),
    },
  ];
  if (plan.clicks !== undefined && plan.steps !== undefined) {
    throw new PlanError('give "clicks" or "steps", not both');
  }
  const more = plan.steps ?? (plan.clicks ?? []).map((c) => ({ ...c, click: [c.x, c.y] }));
  if (!Array.isArray(more)) throw new PlanError('"steps" and "clicks" must be lists');
  more.forEach((s, i) => {
    const where = `step ${i + 1}`;
    let click = null;
    if (s.click !== undefined) {
      const [x, y] = Array.isArray(s.click) ? s.click : [];
      if (!Number.isInteger(x) || !Number.isInteger(y)) {
        throw new PlanError(`${where}: "click" must be [x, y] in stage pixels`);
      }
      click = { x, y };
    }
    steps.push({
      kind: click ? 'click' : 'wait',
      click,
      waitFrames: intField(s, 'waitFrames', where, { def: click ? 1 : 0 }),
      checks: normaliseChecks(s.checks, where),
      unmuteOverlay: flag(s, 'unmuteOverlay', where),
      audioRunning: flag(s, 'audioRunning', where),
      screenshot: s.screenshot && path.resolve(baseDir, s.screenshot),
    });
  });
  let expectNavigations = null;
  if (plan.expectNavigations !== undefined) {
    if (!Array.isArray(plan.expectNavigations)) throw new PlanError('"expectNavigations" must be a list');
    expectNavigations = plan.expectNavigations.map((n, i) => {
      if (typeof n?.url !== 'string') throw new PlanError(`expected navigation ${i + 1}: "url" is required`);
      return { url: n.url, target: n.target === undefined ? null : String(n.target) };
    });
  }
  for (const k of ['width', 'height']) {
    if (plan[k] !== undefined) intField(plan, k, 'plan', { min: 1 });
  }
  if (plan.renderer !== undefined && !['webgpu', 'wgpu-webgl', 'webgl', 'canvas'].includes(plan.renderer)) {
    throw new PlanError(`"renderer" must be one of webgpu, wgpu-webgl, webgl, canvas`);
  }
  if (plan.open !== undefined && !['http', 'file'].includes(plan.open)) {
    throw new PlanError('"open" must be "http" or "file"');
  }
  if (plan.open === 'file' && plan.page === undefined) {
    throw new PlanError('"open": "file" needs a "page"');
  }
  if (plan.audio !== undefined && !['allowed', 'blocked'].includes(plan.audio)) {
    throw new PlanError('"audio" must be "allowed" or "blocked"');
  }
  if (plan.unrequested !== undefined &&
      (!Array.isArray(plan.unrequested) || !plan.unrequested.every((u) => typeof u === 'string' && u))) {
    throw new PlanError('"unrequested" must be a list of paths');
  }
  return {
    movie: plan.movie === undefined ? null : path.resolve(baseDir, plan.movie),
    page: plan.page === undefined ? null : path.resolve(baseDir, plan.page),
    width: plan.width,
    height: plan.height,
    renderer: plan.renderer,
    open: plan.open ?? 'http',
    audioBlocked: plan.audio === 'blocked',
    unrequested: plan.unrequested ?? null,
    timeoutSeconds: intField(plan, 'timeoutSeconds', 'plan', { min: 1, def: 60 }),
    steps,
    expectNavigations,
  };
}

function pixelAt(image, x, y) {
  const o = (y * image.width + x) * 4;
  return [image.rgba[o], image.rgba[o + 1], image.rgba[o + 2]];
}

// Chromium may hand over a frame before the canvas is composited; a capture counts once two in a
// row agree (the virtual clock holds the movie still between them).
async function stableScreenshot(page, clip) {
  let last = await page.screenshot({ clip, type: 'png' });
  for (let i = 0; i < 20; i++) {
    await sleep(i < 2 ? 20 : 100);
    const next = await page.screenshot({ clip, type: 'png' });
    if (next.equals(last)) return next;
    last = next;
  }
  throw new PlayError('the picture did not settle (two consecutive screenshots never matched)');
}

// Runs in the page: whether Ruffle's "click to unmute" sign is shown. With hide true it is
// taken out of the picture (and with false put back) without changing whether it is shown, so
// that checks see the stage beneath it.
function unmuteSign(hide) {
  const element = document.querySelector('ruffle-object, ruffle-embed') ?? document.getElementById('player');
  const sign = element?.shadowRoot?.getElementById('unmute-overlay');
  if (sign && hide !== null) sign.style.visibility = hide ? 'hidden' : '';
  return !!sign && getComputedStyle(sign).display !== 'none';
}

function navigationMatches(expected, actual) {
  const urlOk = expected.url === actual.url || expected.url === actual.relative;
  return urlOk && (expected.target === null || expected.target === actual.target);
}

// The player's Chromium with its listeners, the page loaded. Everything the page asks for,
// opens or logs goes into the report; navigations are stamped with run.stepIndex.
async function openPage(plan, report, run, log) {
  const { chromium } = await import('playwright-core');
  const ownPage = plan.page !== null;
  const file = ownPage ? plan.page : plan.movie;
  const movieDir = path.dirname(file);
  // The page sits in the movie's folder, as a published page does, so that relative addresses
  // resolve there.
  const pagePath = ownPage ? `/${encodeURIComponent(path.basename(plan.page))}` : '/__e2e_player__.html';
  const initial = { width: plan.width ?? 550, height: plan.height ?? 400, renderer: plan.renderer };
  const pages = new Map();
  if (!ownPage) {
    const movieUrl = `/${encodeURIComponent(path.basename(plan.movie))}`;
    pages.set(pagePath, playerPage(movieUrl, initial));
  }
  // A published page may also be opened as a file, as from a folder or a disc.
  run.server = plan.open === 'http' ? await serve(movieDir, pages) : null;
  const origin = run.server ? `http://127.0.0.1:${run.server.address().port}` : null;
  run.folderUrl = run.server ? `${origin}/` : pathToFileURL(`${movieDir}${path.sep}`).href;
  run.userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'parvane-e2e-chromium-'));
  run.context = await chromium.launchPersistentContext(run.userDataDir, {
    executablePath: chromiumPath(),
    headless: true,
    args: CHROMIUM_FLAGS,
    viewport: { width: initial.width, height: initial.height },
    deviceScaleFactor: 1,
    timeout: 30000,
  });
  run.phase('Chromium started');
  const page = run.context.pages()[0] ?? (await run.context.newPage());
  run.context.on('page', async (popup) => {
    if (popup === page) return;
    const at = Date.now();
    report.navigations.push({ url: popup.url(), target: '(new window)', method: 'GET', via: 'popup', step: run.stepIndex, at });
    await popup.close().catch(() => {});
  });
  page.on('console', (m) => {
    const text = m.text().replace(/%c/g, '');
    const renderer = /Used renderer: ([\w-]+)/.exec(text);
    if (renderer) report.player.renderer = renderer[1];
    const version = /Version: ([^ |)]+)/.exec(text);
    if (version) report.player.version = version[1];
    // Ruffle logs its own warnings at log level; Chromium's GL performance notes are noise,
    // and so is the missing audio backend, which the page removes on purpose.
    const ruffleProblem = /^(WARN|ERROR) /.test(text);
    const noise = text.includes('GL Driver Message') || text.includes('Unable to create audio backend');
    if ((m.type() === 'error' || m.type() === 'warning' || ruffleProblem) && !noise) {
      report.console.push(`${m.type()}: ${text.replace(/ (color|background): .*$/, '')}`);
    }
  });
  page.on('pageerror', (e) => report.console.push(`page error: ${e.message}`));
  // Every file the page asks for, relative to its folder when it lies there.
  page.on('request', (r) => {
    const url = r.url();
    report.requests.push(url.startsWith(run.folderUrl) ? decodeURIComponent(url.slice(run.folderUrl.length)) : url);
  });
  await page.addInitScript(virtualClock, { audioBlocked: plan.audioBlocked });

  // Leaving the player page (GetURL into this window, a form post) is recorded and stopped.
  const pageUrl = run.server ? origin + pagePath : pathToFileURL(plan.page).href;
  if (run.server) await page.route(
    (url) => !url.pathname.startsWith(`${PREFIX}ruffle/`),
    async (route) => {
      const req = route.request();
      log(`request ${req.method()} ${req.url()} nav=${req.isNavigationRequest()}`);
      if (req.isNavigationRequest() && req.frame() === page.mainFrame() && req.url() !== pageUrl) {
        report.navigations.push({
          url: req.url(),
          target: '',
          method: req.method(),
          via: 'navigation',
          step: run.stepIndex,
          at: Date.now(),
        });
        await route.abort('aborted');
      } else {
        await route.continue();
      }
    },
  );

  await page.goto(pageUrl, { waitUntil: 'load', timeout: 30000 });
  run.phase('page loaded');
  return page;
}

// Waits until the movie plays; returns its metadata.
async function waitForMovie(page, plan, report) {
  // A large movie takes longer to load; the rest of the run keeps half a minute.
  const loadSeconds = Math.max(30, plan.timeoutSeconds - 30);
  const deadline = Date.now() + loadSeconds * 1000;
  for (;;) {
    const state = await page.evaluate(() => {
      const own = document.getElementById('player');
      if (own) return { ...window.__e2e, playing: own.ruffle?.().isPlaying ?? false };
      // A published page: Ruffle's element in place of the OBJECT tag.
      const element = document.querySelector('ruffle-object, ruffle-embed');
      const p = element?.ruffle?.();
      const loaded = p?.readyState === 2;
      const button = element?.shadowRoot?.getElementById('play-button');
      return {
        state: loaded ? 'loaded' : 'loading',
        metadata: loaded ? p.metadata : null,
        playing: p?.isPlaying ?? false,
        playButton: !!button && getComputedStyle(button).display !== 'none',
      };
    });
    if (state.state === 'error') throw new PlayError(`Ruffle could not load the movie: ${state.error}`);
    if (state.playButton) throw new PlayError('the page waits behind the player\'s play button');
    if (state.state === 'loaded' && state.metadata && state.playing) return state.metadata;
    const ruffleError = report.console.some((l) => / ERROR /.test(l));
    if (ruffleError || Date.now() > deadline) {
      await sleep(300); // the rest of the error's log lines
      const why = ruffleError ? 'Ruffle reported an error' : `no answer within ${loadSeconds} s`;
      throw new PlayError(`the movie did not load (${why}); console:\n  ${report.console.join('\n  ')}`);
    }
    await sleep(25);
  }
}

// Sizes the screen to the stage; returns where the stage stands on it.
async function fitStage(page, ownPage, md) {
  if (!ownPage) {
    await page.setViewportSize({ width: md.width, height: md.height });
    await page.evaluate(([w, h]) => {
      const p = document.getElementById('player');
      p.style.width = `${w}px`;
      p.style.height = `${h}px`;
    }, [md.width, md.height]);
    return { x: 0, y: 0, width: md.width, height: md.height };
  }
  // The page lays the stage out itself; the screen gets room around it and the stage is
  // cut out where it landed. The hardware-acceleration advice stays away, as on the
  // harness's own page.
  await page.setViewportSize({ width: md.width + 2 * PAGE_MARGIN, height: md.height + 2 * PAGE_MARGIN });
  const box = await page.evaluate(() => {
    const element = document.querySelector('ruffle-object, ruffle-embed');
    const quiet = document.createElement('style');
    quiet.textContent = '#hardware-acceleration-modal { display: none !important; }';
    element.shadowRoot.appendChild(quiet);
    const r = element.getBoundingClientRect();
    return { x: r.left, y: r.top };
  });
  return { x: Math.round(box.x), y: Math.round(box.y), width: md.width, height: md.height };
}

// Plays the plan's steps, clicking and checking pixels as each says; returns the last screen.
async function runSteps(page, plan, report, run, md, clip) {
  // Frame N is on screen from N to N+1 frame periods after the start; stop halfway.
  const tickMs = 1000 / md.frameRate / TICKS_PER_FRAME;
  let ticks = 0;
  let frame = 0;
  const playTo = async (target) => {
    const goal = target * TICKS_PER_FRAME + TICKS_PER_FRAME / 2;
    while (ticks < goal) {
      const n = Math.min(goal - ticks, 64);
      await page.evaluate(([k, ms]) => {
        for (let i = 0; i < k; i++) window.__e2eAdvance(ms);
      }, [n, tickMs]);
      ticks += n;
    }
    frame = target;
  };

  let lastPng = null;
  let buffersStarted = 0;
  for (const [index, step] of plan.steps.entries()) {
    run.stepIndex = index;
    const entry = { step: step.kind, frame: 0, checks: [] };
    if (step.click) {
      entry.click = step.click;
      await page.mouse.move(clip.x + step.click.x + 0.5, clip.y + step.click.y + 0.5);
      await page.evaluate((ms) => window.__e2eAdvance(ms), 0);
      await page.mouse.down();
      await page.mouse.up();
    }
    await playTo(step.kind === 'start' ? step.waitFrames : frame + step.waitFrames);
    entry.frame = frame;
    await page.evaluate(unmuteSign, true);
    lastPng = await stableScreenshot(page, clip);
    await page.evaluate(unmuteSign, false);
    const image = decodePng(lastPng);
    if (step.screenshot) fs.writeFileSync(step.screenshot, lastPng);
    for (const c of step.checks) {
      const inside = c.x < image.width && c.y < image.height;
      const actual = inside ? pixelAt(image, c.x, c.y) : null;
      const diff = actual ? Math.max(...actual.map((v, i) => Math.abs(v - c.rgb[i]))) : null;
      const pass = actual !== null && diff <= c.tol;
      entry.checks.push({
        x: c.x,
        y: c.y,
        label: c.label,
        expected: hex(c.rgb),
        actual: actual ? hex(actual) : 'outside the stage',
        diff,
        tol: c.tol,
        pass,
      });
      if (pass) report.passed++;
      else report.failed++;
    }
    if (step.unmuteOverlay !== null) {
      const shown = await page.evaluate(unmuteSign, null);
      entry.unmuteOverlay = { expected: step.unmuteOverlay, shown, pass: shown === step.unmuteOverlay };
      if (entry.unmuteOverlay.pass) report.passed++;
      else report.failed++;
    }
    // Sound plays when an audio context runs and buffers were started on it during the step.
    const audio = await page.evaluate(() => ({
      running: window.__e2eAudioContexts.some((c) => c.state === 'running'),
      started: window.__e2eAudioContexts.reduce((n, c) => n + c.started, 0),
    }));
    if (step.audioRunning !== null) {
      const buffers = audio.started - buffersStarted;
      const running = audio.running && buffers > 0;
      entry.audioRunning = { expected: step.audioRunning, running, buffers, pass: running === step.audioRunning };
      if (entry.audioRunning.pass) report.passed++;
      else report.failed++;
    }
    buffersStarted = audio.started;
    report.steps.push(entry);
    const opened = await page.evaluate(() => window.__e2eNavigations.splice(0));
    report.navigations.push(...opened.map((n) => ({ ...n, step: index })));
    run.phase(`${step.kind} step checked at frame ${frame}`);
  }
  return lastPng;
}

// The checks over the whole run: requests, navigations and, for a published page, its console.
function checkRun(plan, report, folderUrl, fail) {
  report.navigations.sort((a, b) => a.step - b.step || a.at - b.at);
  for (const n of report.navigations) {
    delete n.at;
    n.relative = n.url.startsWith(folderUrl) ? n.url.slice(folderUrl.length) : n.url;
  }
  if (plan.unrequested) {
    const offending = report.requests.filter((r) => plan.unrequested.some((u) => r.startsWith(u)));
    report.requestCheck = { unrequested: plan.unrequested, offending, pass: offending.length === 0 };
    if (report.requestCheck.pass) report.passed++;
    else report.failed++;
  }
  // A published page shows its visitors no errors.
  if (plan.page !== null) {
    for (const c of report.console.filter((l) => /^(error|page error):/.test(l) || / ERROR /.test(l))) {
      fail(`console: ${c}`);
    }
  }
  if (plan.expectNavigations) {
    const exp = plan.expectNavigations;
    const got = report.navigations;
    const same = exp.length === got.length && exp.every((e, i) => navigationMatches(e, got[i]));
    report.navigationCheck = { expected: exp, pass: same };
    if (same) report.passed++;
    else report.failed++;
  }
}

// Plays the movie as the normalised plan says; returns the report (never throws for failed
// checks, only for a player that could not be started or a movie that did not load).
export async function play(plan, { screenshot = null, log = () => {} } = {}) {
  const t0 = Date.now();
  // A published page brings its own player and refers to its own movie.
  const ownPage = plan.page !== null;
  const file = ownPage ? plan.page : plan.movie;
  if (!fs.existsSync(file)) throw new PlanError(`${ownPage ? 'page' : 'movie'} not found: ${file}`);
  if (!ownPage && !fs.existsSync(path.join(RUFFLE_DIR, 'ruffle.js'))) {
    throw new Error(`Ruffle is not installed in ${RUFFLE_DIR}; run scripts/install-e2e.sh`);
  }
  const report = {
    movie: file,
    ok: false,
    player: {},
    metadata: null,
    steps: [],
    navigations: [],
    requests: [],
    console: [],
    errors: [],
    passed: 0,
    failed: 0,
  };
  const fail = (message) => {
    report.errors.push(message);
    report.failed++;
  };
  // What the run holds open, and the step that navigations are counted to.
  const run = {
    phase: (what) => log(`${((Date.now() - t0) / 1000).toFixed(2)} s: ${what}`),
    stepIndex: 0,
    server: null,
    context: null,
    userDataDir: null,
    folderUrl: null,
  };
  try {
    const page = await openPage(plan, report, run, log);
    const md = await waitForMovie(page, plan, report);
    run.phase('movie loaded');
    report.metadata = {
      width: md.width,
      height: md.height,
      frameRate: md.frameRate,
      numFrames: md.numFrames,
      swfVersion: md.swfVersion,
      backgroundColor: md.backgroundColor,
      isActionScript3: md.isActionScript3,
    };
    if ((plan.width !== undefined && plan.width !== md.width) || (plan.height !== undefined && plan.height !== md.height)) {
      fail(`stage is ${md.width}x${md.height}, expected ${plan.width ?? md.width}x${plan.height ?? md.height}`);
    }
    if (!(md.frameRate > 0)) throw new Error(`the movie's frame rate is ${md.frameRate}`);
    const clip = await fitStage(page, ownPage, md);
    const lastPng = await runSteps(page, plan, report, run, md, clip);
    if (screenshot && lastPng) fs.writeFileSync(screenshot, lastPng);
    checkRun(plan, report, run.folderUrl, fail);
  } finally {
    await run.context?.close().catch(() => {});
    run.server?.close();
    if (run.userDataDir) fs.rmSync(run.userDataDir, { recursive: true, force: true });
  }
  run.phase('done');
  report.ok = report.failed === 0;
  return report;
}

export function formatReport(r) {
  const lines = [];
  const md = r.metadata;
  lines.push(`movie: ${r.movie}`);
  if (md) {
    lines.push(
      `  stage ${md.width}x${md.height}, ${md.frameRate} fps, ${md.numFrames} frames, SWF ${md.swfVersion}, ` +
        `background ${md.backgroundColor}; Ruffle ${r.player.version ?? '?'}, renderer ${r.player.renderer ?? '?'}`,
    );
  }
  for (const s of r.steps) {
    const what = s.click ? `click at (${s.click.x},${s.click.y}), then frame time ${s.frame}` : `frame ${s.frame}`;
    lines.push(`${what}:`);
    for (const c of s.checks) {
      const label = c.label ? `  ${c.label}` : '';
      const diff = c.diff === null ? '' : ` (diff ${c.diff}, tol ${c.tol})`;
      lines.push(`  ${c.pass ? 'ok  ' : 'FAIL'} (${c.x},${c.y}) expected ${c.expected} got ${c.actual}${diff}${label}`);
    }
    if (s.audioRunning) {
      const a = s.audioRunning;
      lines.push(`  ${a.pass ? 'ok  ' : 'FAIL'} audio ${a.running ? 'running' : 'not running'} (${a.buffers} buffers started), expected ${a.expected ? 'running' : 'not running'}`);
    }
    if (s.unmuteOverlay) {
      const o = s.unmuteOverlay;
      lines.push(`  ${o.pass ? 'ok  ' : 'FAIL'} unmute overlay ${o.shown ? 'shown' : 'hidden'}, expected ${o.expected ? 'shown' : 'hidden'}`);
    }
  }
  for (const n of r.navigations) {
    lines.push(`navigation: ${n.url} target ${JSON.stringify(n.target)} (${n.method}, ${n.via})`);
  }
  if (r.navigationCheck) {
    const exp = r.navigationCheck.expected.map((e) => `${e.url}${e.target === null ? '' : ` -> ${e.target}`}`);
    lines.push(`  ${r.navigationCheck.pass ? 'ok  ' : 'FAIL'} navigations, expected [${exp.join(', ')}]`);
  }
  if (r.requestCheck) {
    const c = r.requestCheck;
    lines.push(`  ${c.pass ? 'ok  ' : 'FAIL'} nothing requested under ${c.unrequested.join(', ')}` +
      (c.pass ? '' : `; requested ${c.offending.join(', ')}`));
  }
  for (const e of r.errors) lines.push(`FAIL ${e}`);
  for (const c of r.console) lines.push(`console: ${c}`);
  lines.push(`result: ${r.ok ? 'PASS' : 'FAIL'} (${r.passed} of ${r.passed + r.failed} checks passed)`);
  return lines.join('\n');
}

const USAGE = `usage: play.mjs PLAN.json|- [--movie FILE.swf | --page FILE.htm] [--screenshot OUT.png] [--json OUT.json|-]
       play.mjs --plan-json '{"movie": "x.swf", ...}' [options]
exit status: 0 all checks pass, 1 a check failed, 2 error, 77 Chromium is missing`;

async function main(argv) {
  let planText = null;
  let baseDir = process.cwd();
  const opts = {};
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) throw new PlanError(`${a} needs a value`);
      return argv[++i];
    };
    if (a === '--movie') opts.movie = value();
    else if (a === '--page') opts.page = value();
    else if (a === '--screenshot') opts.screenshot = value();
    else if (a === '--json') opts.json = value();
    else if (a === '--plan-json') planText = value();
    else if (a === '-h' || a === '--help') {
      console.log(USAGE);
      return EXIT.pass;
    } else if (a === '-' && planText === null) planText = fs.readFileSync(0, 'utf8');
    else if (!a.startsWith('-') && planText === null) {
      planText = fs.readFileSync(a, 'utf8');
      baseDir = path.dirname(path.resolve(a));
    } else throw new PlanError(`unexpected argument ${a}\n${USAGE}`);
  }
  if (planText === null) throw new PlanError(USAGE);
  let raw;
  try {
    raw = JSON.parse(planText);
  } catch (e) {
    throw new PlanError(`the plan is not JSON: ${e.message}`);
  }
  if (opts.movie) raw = { ...raw, movie: path.resolve(opts.movie), page: undefined };
  if (opts.page) raw = { ...raw, page: path.resolve(opts.page), movie: undefined };
  const plan = normalisePlan(raw, baseDir);
  if (!fs.existsSync(chromiumPath())) {
    console.log(`SKIP: Chromium not found at ${chromiumPath()} (scripts/install-deps.sh installs it)`);
    return EXIT.skip;
  }
  const watchdog = setTimeout(() => {
    console.error(`error: gave up after ${plan.timeoutSeconds} s`);
    process.exit(EXIT.error);
  }, plan.timeoutSeconds * 1000);
  const log = process.env.PARVANE_E2E_DEBUG ? (m) => console.error(`play: ${m}`) : undefined;
  const report = await play(plan, { screenshot: opts.screenshot, log });
  clearTimeout(watchdog);
  const text = formatReport(report);
  if (opts.json === '-') {
    console.error(text);
    console.log(JSON.stringify(report, null, 2));
  } else {
    console.log(text);
    if (opts.json) fs.writeFileSync(opts.json, `${JSON.stringify(report, null, 2)}\n`);
  }
  return report.ok ? EXIT.pass : EXIT.fail;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  main(process.argv.slice(2)).then(
    (code) => process.exit(code),
    (e) => {
      const known = e instanceof PlanError || e instanceof PlayError;
      console.error(`error: ${known ? e.message : e.stack || e}`);
      process.exit(EXIT.error);
    },
  );
}
