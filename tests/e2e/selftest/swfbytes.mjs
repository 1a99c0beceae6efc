// A minimal SWF byte writer for the harness self-test, written from the file format and kept
// apart from the project's own writer so that the harness is checked independently of it.

const u16 = (v) => [v & 0xff, (v >> 8) & 0xff];
const u32 = (v) => [...u16(v & 0xffff), ...u16(v >>> 16)];
const cstr = (s) => [...Buffer.from(s, 'latin1'), 0];

class Bits {
  constructor() {
    this.bytes = [];
    this.acc = 0;
    this.used = 0;
  }

  ub(value, n) {
    for (let i = n - 1; i >= 0; i--) {
      this.acc = (this.acc << 1) | ((value >>> i) & 1);
      if (++this.used === 8) {
        this.bytes.push(this.acc);
        this.acc = 0;
        this.used = 0;
      }
    }
  }

  sb(value, n) {
    this.ub(value & ((1 << n) - 1), n);
  }

  done() {
    if (this.used) this.ub(0, 8 - this.used);
    return this.bytes;
  }
}

// Smallest signed field width that holds every value.
function signedBits(...values) {
  let n = 1;
  for (const v of values) while (v < -(1 << (n - 1)) || v >= 1 << (n - 1)) n++;
  return n;
}

function rectBits(bits, xmin, xmax, ymin, ymax) {
  const n = signedBits(xmin, xmax, ymin, ymax);
  bits.ub(n, 5);
  for (const v of [xmin, xmax, ymin, ymax]) bits.sb(v, n);
}

const twips = (px) => Math.round(px * 20);

export function tag(code, body) {
  if (body.length < 0x3f) return [...u16((code << 6) | body.length), ...body];
  return [...u16((code << 6) | 0x3f), ...u32(body.length), ...body];
}

export const showFrame = () => tag(1, []);

export const setBackgroundColor = ([r, g, b]) => tag(9, [r, g, b]);

// DefineShape with one solid fill: an axis-aligned rectangle in pixels.
export function defineRect(id, x0, y0, x1, y1, [r, g, b]) {
  const [ax, ay, bx, by] = [x0, y0, x1, y1].map(twips);
  const bounds = new Bits();
  rectBits(bounds, ax, bx, ay, by);
  const s = new Bits();
  s.ub(1, 4); // fill index bits
  s.ub(0, 4); // line index bits
  // Style change: move to the top-left corner, fill style 1 on the right of the path.
  s.ub(0, 1);
  s.ub(0b00101, 5);
  const mb = signedBits(ax, ay);
  s.ub(mb, 5);
  s.sb(ax, mb);
  s.sb(ay, mb);
  s.ub(1, 1);
  // Clockwise on screen: right, down, left, up.
  for (const [dx, dy] of [[bx - ax, 0], [0, by - ay], [ax - bx, 0], [0, ay - by]]) {
    const vertical = dx === 0;
    const d = vertical ? dy : dx;
    const nb = Math.max(signedBits(d), 2);
    s.ub(0b11, 2);
    s.ub(nb - 2, 4);
    s.ub(0, 1); // not general
    s.ub(vertical ? 1 : 0, 1);
    s.sb(d, nb);
  }
  s.ub(0, 6); // end of shape
  return tag(2, [...u16(id), ...bounds.done(), 1, 0x00, r, g, b, 0, ...s.done()]);
}

// PlaceObject2 of a new character, identity matrix.
export const place = (id, depth) => tag(26, [0x06, ...u16(depth), ...u16(id), 0x00]);

export const remove = (depth) => tag(28, u16(depth));

export const action = {
  play: () => [0x06],
  stop: () => [0x07],
  gotoFrame: (index0) => [0x81, ...u16(2), ...u16(index0)],
  getURL: (url, target) => {
    const body = [...cstr(url), ...cstr(target)];
    return [0x83, ...u16(body.length), ...body];
  },
};

export const doAction = (...actions) => tag(12, [...actions.flat(), 0]);

// DefineButton whose every state shows one character; the actions run on release.
export function defineButton(id, characterId, ...actions) {
  return tag(7, [...u16(id), 0x0f, ...u16(characterId), ...u16(1), 0x00, 0, ...actions.flat(), 0]);
}

// An uncompressed movie; `frames` counts the ShowFrame tags in `tags`.
export function movie({ version = 6, width, height, fps = 12, frames, tags }) {
  const b = new Bits();
  rectBits(b, 0, twips(width), 0, twips(height));
  const body = [...b.done(), ...u16(Math.round(fps * 256)), ...u16(frames), ...tags.flat(), ...tag(0, [])];
  const header = [0x46, 0x57, 0x53, version];
  return Buffer.from([...header, ...u32(header.length + 4 + body.length), ...body]);
}
