#!/usr/bin/env python3
"""The stand-alone player as a user meets it.

  showrun_test.py damaged SHOWRUN PACK WORKDIR
      Files without a show or with a damaged one: exit 1, one line on stderr,
      no crash and no window (runs without a display).
  showrun_test.py x11 SHOWRUN PACK WORKDIR CLI
      Published shows played under Xvfb: the window, its colours, the movie,
      and the exit key; a show whose button places itself over and over,
      which must stay responsive; and a show published by CLI (parvane-cli
      publish --exe) from a project. Exits 77 (skipped) without xvfb-run.

PACK is showrun_pack, which publishes a 160 x 120 movie (red left half, blue
right half) with SHOWRUN as the stub.
"""
import os
import shutil
import struct
import subprocess
import sys
import time
import zlib

SIGNATURE = 0x37941FD2
TAIL_SIZE = 8
HEADER_SIZE = 24
SKIP = 77
SCREEN_W, SCREEN_H = 800, 480
MOVIE_W, MOVIE_H = 160, 120
RED, BLUE = (255, 0, 0), (0, 0, 255)
BACK_COLOR = 0x336699  # 0x00BBGGRR
BACK_RGB = (0x99, 0x66, 0x33)
TOLERANCE = 8
START_TIMEOUT = 30.0  # seconds; the sanitizer build starts slowly
EXIT_TIMEOUT = 10.0
UNDER_XVFB = "SHOWRUN_TEST_UNDER_XVFB"
KEEPS_RUNNING = 1.5

failures = []


def check(condition, what):
    print(("ok     " if condition else "FAILED ") + what, flush=True)
    if not condition:
        failures.append(what)


def pack(args, out, style, key, title="Show", color=BACK_COLOR, self_placements=None):
    extra = [str(self_placements)] if self_placements else []
    subprocess.run([args.pack, args.showrun, out, str(style), str(key), title, hex(color)] + extra,
                   check=True)
    with open(out, "rb") as f:
        return f.read()


def split(exe):
    """The stub, the block's header, the title, the movie."""
    stub_size = struct.unpack_from("<I", exe, len(exe) - 4)[0]
    title_length = struct.unpack_from("<i", exe, stub_size + 20)[0]
    at = stub_size + HEADER_SIZE
    return (exe[:stub_size], exe[stub_size:at], exe[at:at + title_length],
            exe[at + title_length:len(exe) - TAIL_SIZE])


def join(stub, header, title, movie):
    return stub + header + title + movie + struct.pack("<II", SIGNATURE, len(stub))


def write_exe(path, data):
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, 0o755)


# ---------------------------------------------------------------- damaged


def damaged(args):
    good = pack(args, os.path.join(args.work, "good"), 0, 4)
    stub, header, title, movie = split(good)
    with open(args.showrun, "rb") as f:
        check(f.read() == stub, "the executable starts with the stub byte for byte")

    huge_title = header[:20] + struct.pack("<i", 0x7FFFFFFF)
    cases = [
        ("no tail (the stub alone)", stub),
        ("a wrong signature", good[:-TAIL_SIZE] + struct.pack("<II", SIGNATURE ^ 1, len(stub))),
        ("the block's offset past the end", good[:-4] + struct.pack("<I", len(good) + 100)),
        ("the block's offset inside the tail", good[:-4] + struct.pack("<I", len(good) - 10)),
        ("a title longer than the file", join(stub, huge_title, title, movie)),
        ("a negative title length", join(stub, header[:20] + struct.pack("<i", -5), title,
                                          movie)),
        ("a truncated movie", join(stub, header, title, movie[:len(movie) // 2])),
        ("no movie", join(stub, header, title, b"")),
        ("a movie of junk", join(stub, header, title, bytes(range(256)) * 4)),
    ]
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        env.pop(name, None)
    for name, data in cases:
        path = os.path.join(args.work, "damaged")
        write_exe(path, data)
        run = subprocess.run([path], env=env, capture_output=True, text=True,
                             timeout=EXIT_TIMEOUT * 3)
        lines = run.stderr.splitlines()
        check(run.returncode == 1 and len(lines) == 1 and "slide show" in lines[0],
              "%s: exit %d, stderr %r" % (name, run.returncode, run.stderr.strip()[:300]))


# ---------------------------------------------------------------- x11


def screenshot(png):
    """The root window as (width, height, rgb bytes); also saved as png."""
    xwd = subprocess.run(["xwd", "-root", "-silent"], check=True, capture_output=True).stdout
    subprocess.run(["convert", "xwd:-", png], input=xwd, check=True)
    ppm = subprocess.run(["convert", "xwd:-", "-depth", "8", "ppm:-"], input=xwd, check=True,
                         capture_output=True).stdout
    # Header: P6, width, height, maxval, each after whitespace or a comment line.
    fields, at = [], 0
    while len(fields) < 4:
        while ppm[at:at + 1].isspace():
            at += 1
        if ppm[at:at + 1] == b"#":
            at = ppm.index(b"\n", at) + 1
            continue
        end = at
        while not ppm[end:end + 1].isspace():
            end += 1
        fields.append(ppm[at:end])
        at = end
    assert fields[0] == b"P6" and fields[3] == b"255", "an 8-bit PPM from convert"
    return int(fields[1]), int(fields[2]), ppm[at + 1:]


def pixel(shot, x, y):
    width, _, rgb = shot
    at = 3 * (y * width + x)
    return tuple(rgb[at:at + 3])


def near(a, b):
    return all(abs(p - q) <= TOLERANCE for p, q in zip(a, b))


def find_window(title, process):
    deadline = time.monotonic() + START_TIMEOUT
    while time.monotonic() < deadline and process.poll() is None:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title],
                               capture_output=True, text=True)
        if found.returncode == 0 and found.stdout.split():
            return found.stdout.split()[0]
        time.sleep(0.2)
    return None


def geometry(window):
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], check=True,
                         capture_output=True, text=True).stdout
    values = dict(line.split("=", 1) for line in out.split())
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def wait_for_pixels(expected, png):
    """Screenshots until every (x, y, rgb) matches, or the time is up."""
    deadline = time.monotonic() + START_TIMEOUT
    while True:
        shot = screenshot(png)
        wrong = [(x, y, rgb, pixel(shot, x, y)) for x, y, rgb in expected
                 if not near(pixel(shot, x, y), rgb)]
        if not wrong or time.monotonic() > deadline:
            return wrong
        time.sleep(0.3)


def send_key(window, key):
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
    subprocess.run(["xdotool", "key", key], check=True)


def exited(process, seconds):
    try:
        process.wait(timeout=seconds)
        return True
    except subprocess.TimeoutExpired:
        return False


def end_player(process, name):
    """Stops a player still running, checks it reported no fault and returns
    what it wrote on stderr."""
    if process.poll() is None:
        process.terminate()
        process.wait(timeout=EXIT_TIMEOUT)
    errors = process.stderr.read()
    check("Sanitizer" not in errors and "runtime error" not in errors,
          "%s: no sanitizer report %s" % (name, errors[-2000:]))
    return errors


def movie_pixels(left, top, scale):
    """Points inside the red and the blue half of the movie shown at (left, top)."""
    w, h = MOVIE_W * scale, MOVIE_H * scale
    return [(left + w // 4, top + h // 2, RED), (left + 3 * w // 4, top + h // 2, BLUE),
            (left + 2, top + 2, RED), (left + w - 3, top + h - 3, BLUE)]


def centred(scale):
    return (SCREEN_W - MOVIE_W * scale) // 2, (SCREEN_H - MOVIE_H * scale) // 2


# style, key, a key that must not close it, the key that closes it, and the
# times a yellow button places itself: about 30^9 objects a frame, drawn as far
# as fits and said once on stderr, while the exit key still closes it.
CASES = [
    ("normal, Esc", 0, 1, "a", "Escape"),
    ("without border, Space", 1, 2, "Return", "space"),
    ("full screen, Enter", 2, 3, "Escape", "Return"),
    ("full screen fit, keypad Enter", 3, 3, "space", "KP_Enter"),
    ("full screen, any key", 2, 4, None, "x"),
    ("unknown style and key: normal, any key", 9, -1, None, "F5"),
    ("no exit key", 0, 0, "Escape", None),
    ("self-placing button, Esc", 0, 1, None, "Escape", 30),
]
FACE = (75, 25, (255, 255, 0))  # the self-placing button's face, in the movie


def x11_case(args, number, name, style, key, wrong_key, exit_key, self_placements=None):
    title = "Show%d" % number
    path = os.path.join(args.work, "show%d" % number)
    pack(args, path, style, key, title, self_placements=self_placements)
    png = os.path.join(args.work, "show%d.png" % number)
    process = subprocess.Popen([path], stderr=subprocess.PIPE, text=True)
    try:
        window = find_window(title, process)
        check(window is not None, "%s: a window titled %s" % (name, title))
        if window is None:
            return

        x, y, width, height = geometry(window)
        if style in (2, 3):
            check((width, height) == (SCREEN_W, SCREEN_H),
                  "%s: covers the screen (%dx%d)" % (name, width, height))
            scale = SCREEN_H // MOVIE_H if style == 3 else 1
            left, top = centred(scale)
            expected = movie_pixels(left, top, scale) + [
                (left - 3, SCREEN_H // 2, BACK_RGB), (SCREEN_W - 2, SCREEN_H - 2, BACK_RGB)]
            if style == 2:
                expected.append((left + MOVIE_W // 2, top - 3, BACK_RGB))
        else:
            check((width, height) == (MOVIE_W, MOVIE_H),
                  "%s: a window at the movie's size (%dx%d)" % (name, width, height))
            expected = movie_pixels(x, y, 1)
            if self_placements:
                expected.append((x + FACE[0], y + FACE[1], FACE[2]))
        wrong = wait_for_pixels(expected, png)
        check(not wrong, "%s: movie and background on screen %s" % (name, wrong))

        if wrong_key:
            send_key(window, wrong_key)
            check(not exited(process, KEEPS_RUNNING),
                  "%s: %s leaves it running" % (name, wrong_key))
        if exit_key:
            send_key(window, exit_key)
            check(exited(process, EXIT_TIMEOUT) and process.returncode == 0,
                  "%s: %s closes it with exit 0 (%s)" % (name, exit_key, process.returncode))
    finally:
        errors = end_player(process, name)
        if self_placements:
            check(errors.count("drawn in part") == 1,
                  "%s: says once that a frame is drawn in part %s" % (name, errors[-2000:]))


def write_png(path, width, height, rgb_at):
    """A plain 8-bit RGB PNG; rgb_at(x, y) gives each pixel."""
    rows = b"".join(b"\0" + b"".join(bytes(rgb_at(x, y)) for x in range(width))
                    for y in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" +
                chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def published_case(args):
    """parvane-cli publish --exe from a project whose one slide is the red and
    blue picture: the program it writes plays the show and closes on Esc."""
    name = "published by parvane-cli"
    picture = os.path.join(args.work, "halves.png")
    write_png(picture, MOVIE_W, MOVIE_H, lambda x, y: RED if x < MOVIE_W // 2 else BLUE)
    project = os.path.join(args.work, "published.pvs")
    program = os.path.join(args.work, "published")
    subprocess.run([args.cli, "new", project, "--force", "--stage", "%dx%d" % (MOVIE_W, MOVIE_H),
                    picture],
                   check=True, capture_output=True)
    title = "Published"
    run = subprocess.run([args.cli, "publish", project, "-q", "--exe", program, "--title", title,
                          "--exit-key", "esc"], capture_output=True, text=True)
    check(run.returncode == 0, "%s: written (%s)" % (name, run.stderr.strip()))
    if run.returncode != 0:
        return
    check(os.access(program, os.X_OK), "%s: the program is executable" % name)
    # The slide's transition ends with the picture at rest on the stage.
    play_and_close(args, name, title, program, "published.png",
                   lambda x, y: [(x + MOVIE_W // 4, y + MOVIE_H // 2, RED),
                                 (x + 3 * MOVIE_W // 4, y + MOVIE_H // 2, BLUE)])


def play_and_close(args, name, title, program, png, pixels_at):
    """Starts the program, finds its window at the movie's size, waits for
    pixels_at(x, y) on the screen and closes it with Esc."""
    process = subprocess.Popen([program], stderr=subprocess.PIPE, text=True)
    try:
        window = find_window(title, process)
        check(window is not None, "%s: a window titled %s" % (name, title))
        if window is None:
            return
        x, y, width, height = geometry(window)
        check((width, height) == (MOVIE_W, MOVIE_H),
              "%s: a window at the stage's size (%dx%d)" % (name, width, height))
        wrong = wait_for_pixels(pixels_at(x, y), os.path.join(args.work, png))
        check(not wrong, "%s: the movie on screen %s" % (name, wrong))
        send_key(window, "Escape")
        check(exited(process, EXIT_TIMEOUT) and process.returncode == 0,
              "%s: Esc closes it with exit 0 (%s)" % (name, process.returncode))
    finally:
        end_player(process, name)


def large_case(args):
    """A show whose movie is over a gigabyte (a tag of zeros before its
    first frame, a sparse file that costs no disk) plays from the program's
    own file."""
    name = "a movie of 1.1 GiB"
    title = "Large"
    stub, header, title_bytes, movie = split(pack(args, os.path.join(args.work, "small"), 0, 1,
                                                  title))
    body = zlib.decompress(movie[8:]) if movie[:3] == b"CWS" else movie[8:]
    rect_bytes = (5 + 4 * (body[0] >> 3) + 7) // 8
    head = body[:rect_bytes + 4]  # the frame rectangle, rate and count
    zeros = 1100 << 20
    unknown = struct.pack("<HI", 777 << 6 | 0x3F, zeros)
    length = 8 + len(head) + len(unknown) + zeros + len(body) - len(head)
    path = os.path.join(args.work, "large")
    with open(path, "wb") as f:
        f.write(stub + header + title_bytes + b"FWS" + movie[3:4] + struct.pack("<I", length))
        f.write(head + unknown)
        f.seek(zeros, os.SEEK_CUR)
        f.write(body[len(head):] + struct.pack("<II", SIGNATURE, len(stub)))
    os.chmod(path, 0o755)
    try:
        play_and_close(args, name, title, path, "large.png",
                       lambda x, y: movie_pixels(x, y, 1))
    finally:
        os.remove(path)


def x11(args):
    # Always a screen of our own, of a known size, that does not reset between
    # clients (a reset refuses the next one for a moment).
    if not os.environ.get(UNDER_XVFB):
        if not shutil.which("xvfb-run"):
            print("xvfb-run is missing: skipped")
            sys.exit(SKIP)
        command = ["xvfb-run", "-a", "-s", "-noreset -screen 0 %dx%dx24" % (SCREEN_W, SCREEN_H),
                   sys.executable, __file__] + sys.argv[1:]
        sys.exit(subprocess.run(command, env=dict(os.environ, **{UNDER_XVFB: "1"})).returncode)
    for tool in ("xdotool", "xwd", "convert"):
        if not shutil.which(tool):
            print("%s is missing: skipped" % tool)
            sys.exit(SKIP)
    # The server may still be starting.
    deadline = time.monotonic() + START_TIMEOUT
    while subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True).returncode:
        if time.monotonic() > deadline:
            check(False, "the X server at %s answers" % os.environ.get("DISPLAY"))
            return
        time.sleep(0.2)
    os.environ["QT_QPA_PLATFORM"] = "xcb"
    suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
    os.environ["LSAN_OPTIONS"] = ":".join(
        filter(None, [os.environ.get("LSAN_OPTIONS"), "suppressions=" + suppressions]))
    for number, case in enumerate(CASES):
        x11_case(args, number, *case)
    published_case(args)
    large_case(args)


class Args:
    def __init__(self, argv):
        self.mode, self.showrun, self.pack, self.work = argv[:4]
        self.cli = argv[4] if len(argv) > 4 else None


def main():
    if sys.argv[1:2] not in (["damaged"], ["x11"]) or len(sys.argv) != (
            5 if sys.argv[1] == "damaged" else 6):
        print(__doc__, file=sys.stderr)
        return 2
    args = Args(sys.argv[1:])
    os.makedirs(args.work, exist_ok=True)
    (damaged if args.mode == "damaged" else x11)(args)
    print("%d failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
