#!/usr/bin/env bash
# Builds the Debian package with cpack and checks it: its file list, dependencies worked out
# from the linked libraries, the recommended tools, lintian without errors or warnings, and that
# its programs run once unpacked.
# As root, and unless SONARIUM_TEST_NO_SYSTEM_INSTALL is set, it is also installed with apt-get,
# run from /usr/bin and removed again (never when a sonarium package was installed before).
#   PackageTest.sh BUILD_DIR VERSION
set -uo pipefail

build=$1 version=$2
source "$(dirname "$0")/InstallCommon.sh"

for tool in cpack dpkg-deb dpkg-shlibdeps file lintian; do
  if ! command -v "$tool" >/dev/null; then
    echo "Skipped: $tool is missing (install dpkg-dev, file and lintian to build the package)."
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack"
  exit 1
fi
debs=("$work"/out/sonarium_"$version"_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || { echo "FAIL: no package: $(ls "$work/out")"; exit 1; }

listing=$(dpkg-deb -c "$deb") || fail "dpkg-deb -c"
for file in usr/bin/sonarium usr/bin/sonarium-cli usr/share/sonarium/MP3Genres.def \
  usr/share/sonarium/MP3ArtistExceptions.def usr/share/sonarium/Sonarium.def \
  usr/share/applications/com.corvane.Sonarium.desktop \
  usr/share/metainfo/com.corvane.Sonarium.metainfo.xml \
  usr/share/icons/hicolor/scalable/apps/sonarium.svg \
  usr/share/icons/hicolor/48x48/apps/sonarium.png \
  usr/share/icons/hicolor/256x256/apps/sonarium.png \
  usr/share/man/man1/sonarium.1.gz usr/share/man/man1/sonarium-cli.1.gz \
  usr/share/bash-completion/completions/sonarium-cli; do
  grep -q " \./$file$" <<<"$listing" || fail "the package lacks /$file"
done
grep -q ' \./usr/local/' <<<"$listing" && fail "the package installs below /usr/local"

for file in usr/share/doc/sonarium/copyright usr/share/doc/sonarium/changelog.gz \
  usr/share/sonarium/release-notes.txt; do
  grep -q " \./$file$" <<<"$listing" || fail "the package lacks /$file"
done

field() { dpkg-deb -f "$deb" "$1"; }
# Whether a relation field names a package (with or without a version).
names_package() { tr ',|' '\n\n' <<<"$1" | sed -E 's/^ *//; s/ .*//' | grep -qxF -- "$2"; }
[ "$(field Package)" = sonarium ] || fail "package name $(field Package)"
[ "$(field Version)" = "$version" ] || fail "package version $(field Version)"
depends=$(field Depends)
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libpcre2-16-0 zlib1g \
  qt6-qpa-plugins; do
  names_package "$depends" "$library" || fail "Depends lacks $library: $depends"
done
recommends=$(field Recommends)
for tool in mp3val mp3gain; do
  names_package "$recommends" "$tool" || fail "Recommends lacks $tool: $recommends"
done

# Informational notes are allowed; errors and warnings are not.
lintian_report=$(lintian --tag-display-limit 0 "$deb" 2>&1)
if grep -qE '^[EW]: ' <<<"$lintian_report"; then
  fail "lintian: $(grep -E '^[EW]: ' <<<"$lintian_report")"
fi

# Unpacked anywhere, the programs run and take their data files from beside themselves.
dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb -x"
# The release notes the window opens are the changelog's text, and name this version first.
changelog_head=$(gzip -dc "$work/root/usr/share/doc/sonarium/changelog.gz" | head -1)
[ "$changelog_head" = "sonarium ($version) unstable; urgency=medium" ] ||
  fail "the changelog begins with \"$changelog_head\", not with version $version"
cmp -s <(gzip -dc "$work/root/usr/share/doc/sonarium/changelog.gz") \
  "$work/root/usr/share/sonarium/release-notes.txt" ||
  fail "the release notes differ from the changelog"
check_cli_runs "$work/root/usr/bin/sonarium-cli" "$work/unpacked-home" "$version"

if [ "$(id -u)" -eq 0 ] && [ -z "${SONARIUM_TEST_NO_SYSTEM_INSTALL:-}" ] &&
  command -v apt-get >/dev/null; then
  if dpkg-query -W -f='${Status}' sonarium 2>/dev/null | grep -q "install ok installed"; then
    echo "A sonarium package is installed already: the system install is not tried."
  else
    cp "$deb" "$work/sonarium.deb"
    apt_args=(-y -qq --no-install-recommends -o DPkg::Lock::Timeout=120)
    if DEBIAN_FRONTEND=noninteractive apt-get install "${apt_args[@]}" "$work/sonarium.deb" \
      >"$work/apt.log" 2>&1; then
      [ "$(command -v sonarium-cli)" = /usr/bin/sonarium-cli ] || fail "sonarium-cli is not in /usr/bin"
      check_cli_runs /usr/bin/sonarium-cli "$work/system-home" "$version"
    else
      fail "apt-get install: $(cat "$work/apt.log")"
    fi
    DEBIAN_FRONTEND=noninteractive apt-get remove "${apt_args[@]}" sonarium >>"$work/apt.log" 2>&1 ||
      fail "apt-get remove: $(tail -5 "$work/apt.log")"
    [ -e /usr/bin/sonarium-cli ] && fail "/usr/bin/sonarium-cli is still there after removal"
    echo "Installed with apt-get, run from /usr/bin and removed again."
  fi
fi

[ "$failures" -eq 0 ] && echo "The package $(basename "$deb") builds, installs and runs." && exit 0
exit 1
