#!/usr/bin/env bash
# Installs what is missing, builds the program with what it reads at run time (not the tests and
# benchmarks), and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh choir
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  # No screen: run inside a virtual X server.
  exec xvfb-run -a -s "-screen 0 1024x768x24" build/bin/choir
fi
exec build/bin/choir
