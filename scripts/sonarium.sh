#!/usr/bin/env bash
# Sets up a Debian 12 machine for Sonarium, builds it, and then starts it or runs its tests.
#   scripts/sonarium.sh run [ARGS...]   install what is missing, build, start the program
#   scripts/sonarium.sh test            install what is missing, build, run every test
#   scripts/sonarium.sh build           install what is missing and build
set -euo pipefail

cd "$(dirname "$0")/.."
readonly BUILD_DIR=${SONARIUM_BUILD_DIR:-build}

# Everything comes from Debian's packages; nothing is downloaded by the build.
readonly PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-qpa-plugins libpcre2-dev zlib1g-dev liburing-dev
  # The update commands' HTTP and HTTPS client.
  libcurl4-openssl-dev
  # The statistics charts; Qt Charts needs the OpenGL development files to be found.
  qt6-charts-dev libqt6opengl6-dev
  libgtest-dev
  # The outside tools of the Tools menu (the tests run them too).
  mp3val mp3gain
  # Peers that the tests use as oracles for what we read and write.
  python3 python3-mutagen id3v2 libtag1-dev ffmpeg
  # The desktop's own checks of the installed files, and the Debian package build and check.
  desktop-file-utils appstream man-db dpkg-dev file lintian
  # The update tests' own web server makes its certificates with openssl.
  openssl
  # FAT32 and exFAT images mounted through FUSE, where the rename tests run.
  fusefat dosfstools exfat-fuse exfatprogs
  # bench/slowfs.py, the slow share the share benchmark reads through.
  python3-fusepy
  # The trials of the window under a real X server (scripts/trial-xvfb.sh,
  # scripts/trial-lock-wait.sh, which also clicks with xdotool).
  xvfb xdotool
)

install_missing() {
  local missing=() pkg
  for pkg in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$pkg")
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then
      echo "Missing packages need root: run as root or install them first." >&2
      exit 1
    fi
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

build() {
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD_DIR" -- -j2
}

command=${1:-}
[ $# -gt 0 ] && shift
case "$command" in
  run)
    install_missing
    build
    exec "$BUILD_DIR/src/app/sonarium" "$@"
    ;;
  test)
    install_missing
    build
    cd "$BUILD_DIR"
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2
    ;;
  build)
    install_missing
    build
    ;;
  *)
    echo "usage: $0 run [ARGS...] | test | build" >&2
    exit 2
    ;;
esac
