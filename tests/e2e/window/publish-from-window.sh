#!/bin/sh
# The real program under Xvfb with a window manager, driven by keys as a user
# would: open a two-slide project, File > Publish..., choose the HTML page
# (the web player is on by default), name the page in the save dialog, answer
# "open it?" with No; then the page must play in Chromium with the first
# slide's picture at its first hold frame.
#
# usage: publish-from-window.sh PARVANE PARVANE_CLI NODE PLAY_MJS OUT_DIR VERSION
# PARVANE_E2E_SHOTS=DIR keeps a screenshot of each step there.
set -eu
parvane=$1 cli=$2 node=$3 play=$4 out=$5 version=$6

# Each wait gives up after this many seconds; the whole run is bounded by them.
wait_seconds=90

rm -rf "$out"
mkdir -p "$out/site" "$out/config/parvane" "$out/cache"
pids=""
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT INT TERM

# The project: two stage-sized pictures of plain colours.
"$node" -e '
const zlib = require("zlib"), fs = require("fs");
function png(file, w, h, [r, g, b]) {
  const crcTable = [...Array(256)].map((_, n) => { let c = n; for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1; return c >>> 0; });
  const crc = (buf) => { let c = 0xffffffff; for (const x of buf) c = crcTable[(c ^ x) & 255] ^ (c >>> 8); return (c ^ 0xffffffff) >>> 0; };
  const chunk = (type, data) => { const len = Buffer.alloc(4); len.writeUInt32BE(data.length); const td = Buffer.concat([Buffer.from(type), data]); const c = Buffer.alloc(4); c.writeUInt32BE(crc(td)); return Buffer.concat([len, td, c]); };
  const ihdr = Buffer.alloc(13); ihdr.writeUInt32BE(w, 0); ihdr.writeUInt32BE(h, 4); ihdr[8] = 8; ihdr[9] = 2;
  const row = Buffer.concat([Buffer.from([0]), Buffer.from([...Array(w)].flatMap(() => [r, g, b]))]);
  const raw = Buffer.concat([...Array(h)].map(() => row));
  fs.writeFileSync(file, Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", ihdr), chunk("IDAT", zlib.deflateSync(raw)), chunk("IEND", Buffer.alloc(0))]));
}
png(process.argv[1], 240, 180, [0xD0, 0x30, 0x20]);
png(process.argv[2], 240, 180, [0x20, 0x60, 0xC0]);
' "$out/first.png" "$out/second.png"
"$cli" new "$out/show.pvs" --force --stage 240x180 "$out/first.png" "$out/second.png" >/dev/null
hold=$("$cli" info "$out/show.pvs" | "$node" -e '
let s = ""; process.stdin.on("data", (d) => (s += d)).on("end", () => console.log(JSON.parse(s).slides[0].TransitionFrames + 1));')

# A display of our own and a window manager, so windows get the keyboard.
exec 3>"$out/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
pids="$!"
exec 3>&-
i=0
while [ ! -s "$out/display" ]; do
    i=$((i + 1)); [ $i -le $((wait_seconds * 10)) ] || { echo "Xvfb did not start" >&2; exit 1; }
    sleep 0.1
done
DISPLAY=:$(cat "$out/display")
export DISPLAY
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
jwm >"$out/jwm.log" 2>&1 &
pids="$pids $!"

# The window starts in the page's folder, with settings of its own (What's
# New already seen for this version).
printf '[SYSTEM]\nVersion=%s\n' "$version" >"$out/config/parvane/Parvane.ini"
export XDG_CONFIG_HOME="$out/config" XDG_CACHE_HOME="$out/cache"
(cd "$out/site" && exec "$parvane" "$out/show.pvs") >"$out/parvane.log" 2>&1 &
pids="$pids $!"

step=0
shot() {
    step=$((step + 1))
    [ -n "${PARVANE_E2E_SHOTS:-}" ] || return 0
    mkdir -p "$PARVANE_E2E_SHOTS"
    import -display "$DISPLAY" -window root "$PARVANE_E2E_SHOTS/$step-$1.png" 2>/dev/null || true
}

# Waits for a window whose title matches, makes it the active one and
# returns its id.
activate() {
    id=$(timeout "$wait_seconds" xdotool search --sync --onlyvisible --name "$1" | head -n 1) || {
        echo "no window \"$1\" appeared" >&2; shot missing; exit 1; }
    timeout "$wait_seconds" xdotool windowactivate --sync "$id" >/dev/null 2>&1 || true
    # Let Qt take the focus the manager hands it.
    sleep 0.5
    echo "$id"
}

# The main window shows the project once it is read.
activate 'show\.pvs.*Quarvel Parvane' >/dev/null
shot window
xdotool key --clearmodifiers alt+f
sleep 0.3
xdotool key --clearmodifiers p
activate '^Publish$' >/dev/null
shot publish
# The first choice has the focus; the arrows move to the third, HTML.
xdotool key Down Down
sleep 0.3
shot html-chosen
xdotool key Return
activate '^Save As$' >/dev/null
# The dialog starts beside the project with its name; the page goes elsewhere.
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 30 "$out/site/show.htm"
sleep 0.3
shot save-as
xdotool key Return
activate '^HTML$' >/dev/null
shot open-it
# Escape is the question's No.
xdotool key Escape

# The dialog closes once the output succeeded.
i=0
while xdotool search --onlyvisible --name '^(Publish|HTML)$' >/dev/null 2>&1; do
    i=$((i + 1)); [ $i -le $((wait_seconds * 10)) ] || { echo "the publish dialog stayed open" >&2; shot stuck; exit 1; }
    sleep 0.1
done
shot done
for file in show.htm show.swf ruffle/ruffle.js; do
    [ -f "$out/site/$file" ] || { echo "the window wrote no $file" >&2; exit 1; }
done

cat >"$out/plan.json" <<PLAN
{
  "page": "site/show.htm",
  "open": "http",
  "width": 240, "height": 180,
  "waitFrames": $hold,
  "checks": [
    {"x": 120, "y": 90, "rgb": "#D03020", "label": "first slide"},
    {"x": 60, "y": 45, "rgb": "#D03020", "label": "first slide"}
  ]
}
PLAN
# The program goes first; the harness's exit status is the test's (77: no Chromium).
# Chromium runs headless, away from our display.
cleanup
pids=""
unset DISPLAY
status=0
"$node" "$play" "$out/plan.json" --screenshot "$out/played.png" || status=$?
exit $status
