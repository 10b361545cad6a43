#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and running need.
# Idempotent: when everything is present it does nothing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ccache
  qt6-base-dev qt6-svg-dev libftdi1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev
  python3-dev pybind11-dev python3-pybind11 python3-pytest python3-jsonschema
  fonts-dejavu-core
  desktop-file-utils dpkg-dev groff-base
  sigrok-cli
)

bash "$(dirname "$0")/install-packages.sh" "${packages[@]}"
