// Keeps a published show on time while the browser holds its sound back.
// Browsers start a page's audio suspended until the visitor clicks; the web
// player then plays the movie muted under its unmute sign, but it keeps the
// pictures in step with its sound, and the sound of a suspended audio context
// stands still: a show with background music would wait on its first slide.
// The player has no setting for this, so the page loads this script before the
// player: while the browser holds the sound back, the player's audio context
// tells the time of the page's own clock, and the sound it queues ends when
// that clock says it would have, unheard. Once the visitor unmutes, the sound
// goes to the browser again from where the show is, in step with it.
(() => {
  'use strict';
  const BrowserAudioContext = window.AudioContext;
  if (!BrowserAudioContext || BrowserAudioContext.keepsTimeForHeldSound) return;
  const clockSeconds = () => performance.now() / 1000;

  class HeldSoundAudioContext extends BrowserAudioContext {
    static keepsTimeForHeldSound = true;
    // The time told is the browser's audio time plus the time the sound was
    // held back; #heldSince is the clock's time when the current hold began.
    #heldBefore = 0;
    #heldSince = null;
    // Suspended by the player itself (a paused movie): no time passes.
    #paused = false;
    // Sound queued while held: { node, end } in the time told.
    #queued = [];
    #watching = false;

    #held() {
      return this.state !== 'running' && this.state !== 'closed' && !this.#paused;
    }

    #time() {
      const held = this.#held();
      if (held && this.#heldSince === null) {
        this.#heldSince = clockSeconds();
      } else if (!held && this.#heldSince !== null) {
        this.#heldBefore += clockSeconds() - this.#heldSince;
        this.#heldSince = null;
      }
      const holding = this.#heldSince === null ? 0 : clockSeconds() - this.#heldSince;
      return super.currentTime + this.#heldBefore + holding;
    }

    get currentTime() {
      return this.#time();
    }

    resume() {
      this.#time();
      this.#paused = false;
      this.#watch();
      return super.resume();
    }

    suspend() {
      this.#time();
      this.#paused = true;
      return super.suspend();
    }

    // Ends, in order, the queued sound whose time has come.
    #endDue() {
      if (this.state === 'closed') {
        this.#queued.length = 0;
        return;
      }
      for (;;) {
        this.#queued.sort((a, b) => a.end - b.end);
        if (!this.#queued.length || this.#queued[0].end > this.#time()) return;
        const [{ node }] = this.#queued.splice(0, 1);
        node.dispatchEvent(new Event('ended'));
      }
    }

    // Looks again on the next animation frame, when the player draws, or when
    // the first queued sound ends, whichever comes first (animation frames
    // stop in a hidden tab).
    #watch() {
      if (this.#watching || !this.#queued.length) return;
      if (!this.#held() && this.state !== 'running') return;
      this.#watching = true;
      const wait = (this.#queued[0].end - this.#time()) * 1000;
      const look = () => {
        cancelAnimationFrame(frame);
        clearTimeout(timer);
        this.#watching = false;
        this.#endDue();
        this.#watch();
      };
      const frame = requestAnimationFrame(look);
      const timer = setTimeout(look, Math.max(0, wait));
    }

    createBufferSource() {
      const node = super.createBufferSource();
      const browserStart = node.start;
      const browserStop = node.stop;
      const context = this;
      let queued = null;
      node.start = function start(when = 0, ...rest) {
        const now = context.#time();
        if (context.#held()) {
          queued = { node, end: Math.max(when, now) + (node.buffer?.duration ?? 0) };
          context.#queued.push(queued);
          context.#queued.sort((a, b) => a.end - b.end);
          context.#watch();
          return;
        }
        // In the browser's time; 0 is "now" in both.
        const browserWhen = when > 0 ? Math.max(0, when - context.#heldBefore) : 0;
        browserStart.call(node, browserWhen, ...rest);
      };
      node.stop = function stop(...args) {
        if (!queued) {
          browserStop.apply(node, args);
          return;
        }
        const index = context.#queued.indexOf(queued);
        if (index < 0) return;
        context.#queued.splice(index, 1);
        queueMicrotask(() => node.dispatchEvent(new Event('ended')));
      };
      return node;
    }
  }

  window.AudioContext = HeldSoundAudioContext;
})();
