# Helpers shared by the install and package checks; sourced, not run.

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A folder holding one small MP3 (a few silent MPEG-1 Layer III frames and an ID3v1 tag) whose
# name does not match its tags, so a scan has a row to flag.
make_music_folder() {
  local folder=$1
  mkdir -p "$folder"
  /usr/bin/python3 - "$folder/track.mp3" <<'PY'
import sys
frame = bytes([0xFF, 0xFB, 0x90, 0x64]) + bytes(413)  # 128 kbit/s, 44.1 kHz: 417 bytes
def field(text, size):
    return text.encode("latin-1").ljust(size, b"\0")
tag = b"TAG" + field("Title One", 30) + field("Some Artist", 30) + field("An Album", 30) \
    + field("2001", 4) + field("", 28) + b"\0\x01" + bytes([17])
with open(sys.argv[1], "wb") as out:
    out.write(frame * 20 + tag)
PY
}

# The commands and options that "sonarium-cli --help" names, one a line: commands as they are,
# options with their dashes.
help_commands() {
  "$1" --help | awk '/^Commands:/ { inside = 1; next } /^$/ { inside = 0 }
    inside && /^  [a-z][a-z0-9-]*( |$)/ { print $1 }'
}
help_options() {
  "$1" --help | grep -oE '(^|[ ,])(--[a-z][a-z0-9-]*|-[a-zA-Z])\b' | sed -E 's/^[ ,]//' | sort -u
}

# Runs sonarium-cli with a private home below $2 and checks --version and a scan of one file.
check_cli_runs() {
  local cli=$1 home=$2 version=$3
  local env_args=(env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$home/config"
    XDG_DATA_HOME="$home/data" XDG_STATE_HOME="$home/state" XDG_RUNTIME_DIR="$home/run"
    XDG_CACHE_HOME="$home/cache")
  mkdir -p "$home/run"
  local out
  out=$("${env_args[@]}" "$cli" --version) || fail "$cli --version exited with $?"
  [ "$out" = "sonarium-cli $version" ] || fail "$cli --version printed \"$out\""
  make_music_folder "$home/music"
  out=$("${env_args[@]}" "$cli" scan --mode expanded "$home/music" 2>"$home/scan.err") ||
    fail "$cli scan exited with $?: $(cat "$home/scan.err")"
  grep -q '^"track.mp3",.*,"Some Artist - An Album - 01 - Title One.mp3","Yes","Some Artist","Title One"' <<<"$out" ||
    fail "$cli scan did not list the file as expected: $out"
  grep -qx '1 file(s) - 1 mismatch(es)' "$home/scan.err" ||
    fail "$cli scan status: $(cat "$home/scan.err")"
}
