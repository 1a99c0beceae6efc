// Keeps a published show on time while the browser holds its sound back.
// Browsers start a page's audio suspended until the visitor clicks; the web
// player then plays the movie muted under its unmute sign, but it keeps the
// pictures in step with its sound, and the sound of a suspended audio context
// stands still: a show with background music would wait on its first slide.
// The player has no setting for this, so the page loads this script before the
// player: while the browser holds the sound back, the player's audio context
// tells the time of the page's own clock, and the sound the player queues ends
// when that clock says it would have, unheard. Once the visitor unmutes, the
// sound goes to the browser again from where the show is, in step with it.
// Written for the browsers the player itself supports.
(() => {
  'use strict';
  const BrowserAudioContext = window.AudioContext;
  if (!BrowserAudioContext || BrowserAudioContext.keepsTimeForHeldSound) return;
  const clockSeconds = () => performance.now() / 1000;
  const browserTime = (context) => Reflect.get(BrowserAudioContext.prototype, 'currentTime', context);

  // Each context's clock: the time it tells is the browser's audio time plus
  // the time the sound was held back (heldBefore, and since heldSince on the
  // page's clock while it is held now). paused: suspended by the player
  // itself, a paused movie, when no time passes. queued: the sound queued
  // while held, { node, end } in the time told, in order of their ends.
  const clocks = new WeakMap();

  const isHeld = (context) =>
    context.state !== 'running' && context.state !== 'closed' && !clocks.get(context).paused;

  function timeOf(context) {
    const clock = clocks.get(context);
    const held = isHeld(context);
    if (held && clock.heldSince === null) {
      clock.heldSince = clockSeconds();
    } else if (!held && clock.heldSince !== null) {
      clock.heldBefore += clockSeconds() - clock.heldSince;
      clock.heldSince = null;
    }
    const holding = clock.heldSince === null ? 0 : clockSeconds() - clock.heldSince;
    return browserTime(context) + clock.heldBefore + holding;
  }

  // Ends, in order, the queued sound whose time has come.
  function endDue(context) {
    const { queued } = clocks.get(context);
    if (context.state === 'closed') {
      queued.length = 0;
      return;
    }
    while (queued.length && queued[0].end <= timeOf(context)) {
      queued.shift().node.dispatchEvent(new Event('ended'));
    }
  }

  // Looks again on the next animation frame, when the player draws, or when
  // the first queued sound ends, whichever comes first (animation frames stop
  // in a hidden tab). Time passes while held or running.
  function watch(context) {
    const clock = clocks.get(context);
    if (clock.watching || !clock.queued.length) return;
    if (!isHeld(context) && context.state !== 'running') return;
    clock.watching = true;
    const look = () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
      clock.watching = false;
      endDue(context);
      watch(context);
    };
    const frame = requestAnimationFrame(look);
    const timer = setTimeout(look, Math.max(0, (clock.queued[0].end - timeOf(context)) * 1000));
  }

  class HeldSoundAudioContext extends BrowserAudioContext {
    constructor(...args) {
      super(...args);
      clocks.set(this, { heldBefore: 0, heldSince: null, paused: false, queued: [], watching: false });
    }

    get currentTime() {
      return timeOf(this);
    }

    resume() {
      timeOf(this);
      clocks.get(this).paused = false;
      watch(this);
      return super.resume();
    }

    suspend() {
      timeOf(this);
      clocks.get(this).paused = true;
      return super.suspend();
    }

    createBufferSource() {
      const node = super.createBufferSource();
      const browserStart = node.start;
      const browserStop = node.stop;
      const context = this;
      const clock = clocks.get(this);
      let queued = null;
      node.start = function start(when = 0, ...rest) {
        const now = timeOf(context);
        if (isHeld(context)) {
          queued = { node, end: Math.max(when, now) + (node.buffer ? node.buffer.duration : 0) };
          const index = clock.queued.findIndex((other) => other.end > queued.end);
          clock.queued.splice(index < 0 ? clock.queued.length : index, 0, queued);
          watch(context);
          return;
        }
        // In the browser's time; 0 is "now" in both.
        browserStart.call(node, when > 0 ? Math.max(0, when - clock.heldBefore) : 0, ...rest);
      };
      node.stop = function stop(...args) {
        if (!queued) {
          browserStop.apply(node, args);
          return;
        }
        const index = clock.queued.indexOf(queued);
        if (index < 0) return;
        clock.queued.splice(index, 1);
        queueMicrotask(() => node.dispatchEvent(new Event('ended')));
      };
      return node;
    }
  }
  HeldSoundAudioContext.keepsTimeForHeldSound = true;

  window.AudioContext = HeldSoundAudioContext;
})();
