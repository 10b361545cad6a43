#!/bin/sh
# Usage: provides_imports.sh EMULATION BINARY...
# Fails when a BINARY imports a libusb function that EMULATION does not define.
set -eu
emulation="$1"
shift
defined="$(nm -D --defined-only "$emulation" | awk '{ print $3 }' | grep '^libusb_' | sort -u)"
missing=0
for binary in "$@"; do
  for name in $(nm -D --undefined-only "$binary" | awk '{ print $2 }' | sed 's/@.*//' | grep '^libusb_' | sort -u); do
    if ! printf '%s\n' "$defined" | grep -qx "$name"; then
      echo "missing: $name (imported by $binary)"
      missing=1
    fi
  done
  echo "$binary: $(nm -D --undefined-only "$binary" | grep -c ' libusb_' || true) libusb imports"
done
exit $missing
