#!/usr/bin/env bash
# Installs what is missing, builds, and starts the application from its bundle
# with the engine stand-ins.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh

toskal_install_deps
toskal_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
