#!/usr/bin/env bash
# A trial of the window under a real X server (Debian's xvfb) of what it shows after a command
# gave up waiting for the lock, after MP3val repaired a file, and when a report lists many
# files. The pictures the window takes of itself go to docs/:
#   fix-after-cancelled-wait.png     a quick edit cancelled while it waited, then Fix: the list
#                                    shows the new names
#   mp3val-refix.png                 MP3val's Fix and the re-fix it offers, without a refusal
#   recovery-report-many-files.png   the report of a crash recovery of 120 files, which scrolls
#   scripts/trial-window-state.sh
set -euo pipefail

cd "$(dirname "$0")/.."
readonly BUILD_DIR=${SONARIUM_BUILD_DIR:-build}

SONARIUM_SCREENSHOT_DIR="$PWD/docs" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x800x24" "$BUILD_DIR/tests/sonarium_gui_tests" \
  --gtest_filter='LongCommandsTest.TheListRepaintsAfterAnEditGivenUpWhileWaiting:RealToolsWindowTest.MP3valsReFixWritesTheFileItRepaired:LongReports.*'
