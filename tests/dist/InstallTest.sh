#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop and a packager expect
# there: every file, the desktop tools' verdicts, readable manual pages that cover the command
# line, a completion that offers it, and programs that find their files from the prefix.
#   InstallTest.sh BUILD_DIR VERSION
set -uo pipefail

build=$1 version=$2
source "$(dirname "$0")/InstallCommon.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL: cmake --install"; exit 1; }

app_id=com.corvane.Sonarium
expected=(
  bin/sonarium bin/sonarium-cli
  share/sonarium/MP3Genres.def share/sonarium/MP3ArtistExceptions.def share/sonarium/Sonarium.def
  share/applications/$app_id.desktop
  share/metainfo/$app_id.metainfo.xml
  share/icons/hicolor/scalable/apps/sonarium.svg
  share/icons/hicolor/48x48/apps/sonarium.png
  share/icons/hicolor/256x256/apps/sonarium.png
  share/man/man1/sonarium.1.gz share/man/man1/sonarium-cli.1.gz
  share/bash-completion/completions/sonarium-cli
  share/doc/sonarium/copyright share/doc/sonarium/changelog.gz share/sonarium/release-notes.txt
)
for file in "${expected[@]}"; do
  [ -s "$prefix/$file" ] || fail "not installed: $file"
done
for program in sonarium sonarium-cli; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
done

# A theme's size folder must hold an image of that size.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $3 * 256 + $4, $7 * 256 + $8 }'; }
for side in 48 256; do
  icon=$prefix/share/icons/hicolor/${side}x${side}/apps/sonarium.png
  [ -f "$icon" ] && [ "$(png_size "$icon")" = "${side}x${side}" ] ||
    fail "icon of ${side}x${side} is $(png_size "$icon")"
done
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/sonarium.svg" || fail "scalable icon is no SVG"

desktop=$prefix/share/applications/$app_id.desktop
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate says: $out"
entry() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(entry Name)" = Sonarium ] || fail "desktop entry name: $(entry Name)"
[ "$(entry Icon)" = sonarium ] || fail "desktop entry icon: $(entry Icon)"
[[ $(entry Exec) == "sonarium %F" ]] || fail "desktop entry runs: $(entry Exec)"
for category in Audio AudioVideo; do
  [[ ";$(entry Categories)" == *";$category;"* ]] || fail "desktop entry lacks category $category"
done
for type in audio/mpeg audio/x-mpegurl inode/directory; do
  [[ ";$(entry MimeType)" == *";$type;"* ]] || fail "desktop entry lacks MIME type $type"
done

metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $out"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
  fail "metainfo does not launch the installed desktop entry"
newest=$(grep -o '<release version="[^"]*"' "$metainfo" | head -1 | cut -d'"' -f2)
[ "$newest" = "$version" ] || fail "newest release in the metainfo is $newest, the build is $version"
grep -q '<screenshot type="default">' "$metainfo" || fail "metainfo has no screenshot"

# The pages render cleanly at a terminal's width...
for page in sonarium sonarium-cli; do
  file=$prefix/share/man/man1/$page.1.gz
  out=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$file" 2>&1 >"$work/$page.txt") ||
    fail "man $page exited with $?"
  [ -z "$out" ] || fail "man $page warns: $out"
  grep -q "Sonarium $version" "$work/$page.txt" || fail "man $page does not name version $version"
done

# ...and, with the completion, cover every command and option that --help names.
cli=$prefix/bin/sonarium-cli
page=$work/sonarium-cli.1
gzip -dc "$prefix/share/man/man1/sonarium-cli.1.gz" >"$page" || fail "the manual page is no gzip file"
completion=$prefix/share/bash-completion/completions/sonarium-cli
commands=$(help_commands "$cli")
options=$(help_options "$cli")
[ -n "$commands" ] && [ -n "$options" ] || fail "no commands or options found in --help"
for command in $commands; do
  grep -q "^\.SS \"$command " "$page" || fail "the manual page has no section for $command"
  grep -q "^ *\[$command\]=" "$completion" || fail "the completion does not know $command"
done
for option in $options; do
  grep -qF -- "${option//-/\\-}" "$page" || fail "the manual page does not mention $option"
  case $option in
    -h | -v) ;;
    *) grep -qE -- "(^|[ \"])$option( |\"|$)" "$completion" || fail "the completion lacks $option" ;;
  esac
done
for word in 'EXIT STATUS' ENVIRONMENT FILES; do
  grep -q "^\.SH $word" "$page" || fail "the manual page has no $word section"
done

# The completion offers the commands first, then each command's options and the mode names.
complete_words() {
  bash -c 'shopt -s extglob; source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _sonarium_cli
    ((${#COMPREPLY[@]})) && printf "%s\n" "${COMPREPLY[@]}"' \
    _ "$completion" "$@" | sort | tr '\n' ' '
}
got=$(complete_words sonarium-cli "")
want=$(printf '%s\n' $commands --help --version | sort | tr '\n' ' ')
[ "$got" = "$want" ] || fail "completion of a command gives \"$got\", not \"$want\""
got=$(complete_words sonarium-cli fix --d)
[ "$got" = "--dry-run " ] || fail "completion of fix --d gives \"$got\""
got=$(complete_words sonarium-cli scan --d)
[ "$got" = "" ] || fail "completion of scan --d gives \"$got\""
got=$(complete_words sonarium-cli scan --mode "")
[ "$got" = "compact expanded folded mixed " ] || fail "completion of --mode gives \"$got\""

# The installed programs find their data files in the prefix: a mark put into the prefix's copy
# must turn up in the user's data folder that the first start fills. Nothing is written into
# the prefix's bin, even where that is writable.
echo "Installed	Mark" >>"$prefix/share/sonarium/MP3Genres.def"
check_cli_runs "$cli" "$work/home" "$version"
grep -q "^Installed	Mark" "$work/home/data/Corvane/Sonarium/MP3Genres.def" ||
  fail "the first start did not copy the prefix's data files"
ls "$prefix/bin" | grep -qv '^sonarium\(-cli\)\?$' && fail "files appeared in bin: $(ls "$prefix/bin")"

[ "$failures" -eq 0 ] && echo "The installed tree holds everything and works." && exit 0
exit 1
