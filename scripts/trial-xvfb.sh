#!/usr/bin/env bash
# A trial of the window under a real X server (Debian's xvfb): MP3val from the Tools menu on a
# folder of a few thousand generated MP3s, and the Statistics dialog with letter-case variants.
# The pictures the window takes of itself go to docs/.
#   scripts/trial-xvfb.sh [FILES]    (4001 files unless told)
set -euo pipefail

cd "$(dirname "$0")/.."
readonly BUILD_DIR=${SONARIUM_BUILD_DIR:-build}

SONARIUM_SCREENSHOT_DIR="$PWD/docs" SONARIUM_TRIAL_FILES="${1:-4001}" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1600x1200x24" "$BUILD_DIR/tests/sonarium_gui_tests" \
  --gtest_filter='RealToolsWindowTest.MP3valChecksEveryFile*:ExportStatisticsTest.CaseVariants*'
