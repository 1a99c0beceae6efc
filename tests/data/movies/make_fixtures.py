#!/usr/bin/env python3
"""Writes the hand-made movies the dump tests read.

Every byte comes from the SWF format through the small bit writer below, not
from our own writer, so the tests compare two independent readings of the
format. Run it from this folder to remake the files.
"""
import struct
import zlib


class Bits:
    def __init__(self):
        self.bits = ""

    def u(self, value, n):
        if n:
            self.bits += format(value & ((1 << n) - 1), "0%db" % n)
        return self

    def s(self, value, n):
        return self.u(value, n)

    def align(self):
        self.bits += "0" * (-len(self.bits) % 8)
        return self

    def bytes(self):
        self.align()
        return bytes(int(self.bits[i:i + 8], 2) for i in range(0, len(self.bits), 8))


def sbits(*values):
    return max((abs(v).bit_length() + 1 if v else 0) for v in values)


def rect(xmin, xmax, ymin, ymax):
    n = sbits(xmin, xmax, ymin, ymax)
    return Bits().u(n, 5).s(xmin, n).s(xmax, n).s(ymin, n).s(ymax, n).bytes()


def tag(code, body, long_form=False):
    if len(body) < 63 and not long_form:
        return struct.pack("<H", code << 6 | len(body)) + body
    return struct.pack("<HI", code << 6 | 63, len(body)) + body


def shape_body():
    # DefineShape2: id 1, bounds 0..2000 x 0..1000, one red fill, no lines.
    b = struct.pack("<H", 1) + rect(0, 2000, 0, 1000)
    b += bytes([1, 0x00, 0xFF, 0x00, 0x00])  # one solid fill, RGB red
    b += bytes([0])  # no line styles
    r = Bits().u(1, 4).u(0, 4)  # NumFillBits 1, NumLineBits 0
    # style change: FillStyle1 and a move to (0, 0) with a zero bit count
    r.u(0, 1).u(0, 1).u(0, 1).u(1, 1).u(0, 1).u(1, 1).u(0, 5).u(1, 1)
    for dx, dy in ((2000, 0), (0, 1000), (-2000, 0), (0, -1000)):
        n = sbits(dx, dy)
        r.u(1, 1).u(1, 1).u(n - 2, 4).u(0, 1).u(1 if dx == 0 else 0, 1)
        r.s(dy if dx == 0 else dx, n)
    r.u(0, 6)  # end
    return b + r.bytes()


def place_body():
    # Character 1 at depth 1, moved by (200, 100) twips, alpha add -128.
    b = bytes([0x0E]) + struct.pack("<HH", 1, 1)
    n = sbits(200, 100)
    b += Bits().u(0, 1).u(0, 1).u(n, 5).s(200, n).s(100, n).bytes()
    b += Bits().u(1, 1).u(0, 1).u(9, 4).s(0, 9).s(0, 9).s(0, 9).s(-128, 9).bytes()
    return b


def action_body():
    b = bytes([0x96, 0x05, 0x00, 0x07]) + struct.pack("<i", 12)  # Push 12
    b += bytes([0x9F, 0x01, 0x00, 0x01])  # GotoFrame2, play
    url, target = b"a.htm\0", b"_blank\0"
    b += bytes([0x83]) + struct.pack("<H", len(url) + len(target)) + url + target
    b += bytes([0x07, 0x00])  # Stop, end of actions
    return b


def button_body():
    # DefineButton2 id 2: one record of character 1 in all states at depth 1,
    # and a release action that stops the movie.
    record = bytes([0x0F]) + struct.pack("<HH", 1, 1) + bytes([0x00, 0x00])
    actions = bytes([0x00, 0x00, 0x08, 0x00, 0x07, 0x00])  # size 0, release, Stop, end
    offset = 2 + len(record) + 1
    return struct.pack("<HBH", 2, 0, offset) + record + bytes([0]) + actions


def movie_body():
    body = rect(0, 4000, 0, 3000) + struct.pack("<HH", 12 << 8, 2)
    body += tag(9, bytes([0x00, 0x00, 0xFF]))
    body += tag(22, shape_body())
    body += tag(34, button_body())
    body += tag(26, place_body())
    body += tag(12, action_body())
    body += tag(1, b"")
    body += tag(28, struct.pack("<H", 1))
    body += tag(777, bytes([0xAB, 0xCD]))
    body += tag(1, b"")
    body += tag(0, b"")
    return body


def main():
    body = movie_body()
    length = 8 + len(body)
    plain = b"FWS" + bytes([6]) + struct.pack("<I", length) + body
    with open("handmade.swf", "wb") as f:
        f.write(plain)
    with open("handmade-compressed.swf", "wb") as f:
        f.write(b"CWS" + bytes([6]) + struct.pack("<I", length) + zlib.compress(body))
    with open("handmade-truncated.swf", "wb") as f:
        # Cut inside the PlaceObject2 tag; the header still counts the whole file.
        cut = plain.find(tag(26, place_body())) + 5
        f.write(plain[:cut])


if __name__ == "__main__":
    main()
