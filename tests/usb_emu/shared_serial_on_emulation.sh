#!/bin/sh
# quillonctl --driver libftdi on two emulated clone kits that share one
# serial number: list marks both, --device refuses the serial naming both
# indexes and paths (no kit is touched), --usb-path opens the one asked for,
# and a path no kit has names the paths there are.
set -u
quillonctl=$1
emu_dir=$2
writes=$(mktemp)
trap 'rm -f "$writes"' EXIT
run() {
  LD_LIBRARY_PATH="$emu_dir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" QUILLON_USB_EMU_KITS="CLONE1:ZT7410C,CLONE1:ZT7410" \
    QUILLON_USB_EMU_TRACE="$writes" "$quillonctl" --driver libftdi "$@" 2>&1
}
fail() { printf '%s\n' "$1"; exit 1; }

list=$(run list) || fail "list failed: $list"
expected="index  serial  usb path  description  driver   state
0      CLONE1  1-1       DLP-USB245M  libftdi  reachable; serial number shared with index 1: choose by --usb-path or --index
1      CLONE1  1-2       DLP-USB245M  libftdi  reachable; serial number shared with index 0: choose by --usb-path or --index"
[ "$list" = "$expected" ] || fail "list gave:
$list"

: > "$writes"
refused=$(run --device CLONE1 program --counter 1K)
[ $? -eq 1 ] || fail "--device CLONE1: wanted exit 1, got: $refused"
expected="quillonctl: open: Error: Could not open a device
The kits with the index 0 and 1 share the serial number CLONE1 (USB paths 1-1 and 1-2).
Choose one of them by its index or its USB path."
[ "$refused" = "$expected" ] || fail "--device CLONE1 gave:
$refused"
if grep -q bulk "$writes"; then fail "--device CLONE1 reached a kit's bus: $(grep bulk "$writes" | head -3)"; fi

second=$(run --usb-path 1-2 read) || fail "--usb-path 1-2 read failed: $second"
case $second in
  "read: part=ZT7410 "*) ;;
  *) fail "--usb-path 1-2 read gave: $second" ;;
esac
first=$(run --usb-path 1-1 read) || fail "--usb-path 1-1 read failed: $first"
case $first in
  "read: part=ZT7410C "*) ;;
  *) fail "--usb-path 1-1 read gave: $first" ;;
esac

nowhere=$(run --usb-path 1-9 read)
[ $? -eq 1 ] || fail "--usb-path 1-9: wanted exit 1"
case $nowhere in
  *"No kit is attached at the USB path 1-9."*"The kits attached: CLONE1 at 1-1, CLONE1 at 1-2."*) ;;
  *) fail "--usb-path 1-9 gave: $nowhere" ;;
esac
echo "quillonctl on two emulated kits with one serial number: refused by serial, chosen by USB path"
