#!/usr/bin/env bash
# A trial of the window on a virtual X server: another run holds the write lock, Embed Cover
# Art from the list's popup menu waits for it, the window keeps painting (the File menu opens),
# and the wait's Cancel ends the command without a write. Pictures go to OUT_DIR.
#   scripts/trial-lock-wait.sh BUILD_DIR OUT_DIR
# Needs xvfb, xdotool and ffmpeg (x11grab takes the pictures).
set -euo pipefail

build=$(realpath "$1")
out=$(realpath "$2")
work=$(mktemp -d)
display=:57
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1100x700x24 -nolisten tcp &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_STATE_HOME=$work/state
export XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR" "$work/music/Album"
chmod 700 "$XDG_RUNTIME_DIR"
for title in "Morning" "Noon" "Night"; do
  ffmpeg -hide_banner -loglevel error -f lavfi -i "sine=frequency=440:duration=1" \
    -metadata artist="Band" -metadata title="$title" -metadata album="Album" \
    -id3v2_version 3 "$work/music/Album/$title.mp3"
done
printf 'picture' >"$work/music/Album/cover.jpg"
cp -r "$work/music/Album" "$work/before"

shot() { ffmpeg -hide_banner -loglevel error -y -f x11grab -video_size 1000x560 -i "$display" \
  -frames:v 1 "$out/$1"; }
window_id() { xdotool search --sync --name '^Sonarium$' | head -1; }

# Another run (a second sonarium-cli, say) holds the lock for two minutes.
mkdir -p "$XDG_STATE_HOME/Corvane/Sonarium"
flock "$XDG_STATE_HOME/Corvane/Sonarium/write.lock" sleep 120 &
pids+=($!)
sleep 0.5

"$build/src/app/sonarium" "$work/music/Album" &
pids+=($!)
window=$(window_id)
xdotool windowmove "$window" 0 0 windowsize "$window" 1000 560 windowfocus --sync "$window"
sleep 1.5
# A right click on the first row, then the popup menu's last entry, Embed Cover Art.
xdotool mousemove 300 84 click 1 sleep 0.3 click 3
sleep 0.7
xdotool mousemove 380 328 click 1
sleep 1.5
xdotool key alt+f
sleep 0.7
shot lock-wait-menu-open.png
xdotool key Escape
sleep 0.5
shot lock-wait.png
# The Cancel button sits left of the progress bar at the right end of the status bar.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove "$((X + WIDTH - 150))" "$((Y + HEIGHT - 14))" click 1
sleep 1
shot lock-wait-cancelled.png
if diff -r "$work/before" "$work/music/Album" >/dev/null; then
  echo "No file changed: the command was given up before it wrote anything."
else
  echo "FAIL: a file changed although the command was cancelled." >&2
  diff -r "$work/before" "$work/music/Album" >&2 || true
  ls -la "$XDG_RUNTIME_DIR" >&2; cat "$XDG_STATE_HOME"/Corvane/Sonarium/*.log >&2 || true
  exit 1
fi
