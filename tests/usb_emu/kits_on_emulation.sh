#!/bin/sh
# quillonctl --driver libftdi on two emulated kits: the list with their USB
# strings, the second chosen by its serial number, an unknown serial number
# naming both, and a kit this user may not open listed with the reason; with
# no kit at all, list says so on standard error and exits 1.
set -u
quillonctl=$1
emu_dir=$2
run() {
  LD_LIBRARY_PATH="$emu_dir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" QUILLON_USB_EMU_KITS="EMU001:ZT7410C,EMU002:ZT7410" \
    "$quillonctl" --driver libftdi "$@" 2>&1
}
fail() { printf '%s\n' "$1"; exit 1; }

list=$(run list) || fail "list failed: $list"
expected="index  serial  usb path  description  driver   state
0      EMU001  1-1       DLP-USB245M  libftdi  reachable
1      EMU002  1-2       DLP-USB245M  libftdi  reachable"
[ "$list" = "$expected" ] || fail "list gave:
$list"

read=$(run --device EMU002 read) || fail "--device EMU002 read failed: $read"
case $read in
  "read: part=ZT7410 "*) ;;
  *) fail "--device EMU002 read gave: $read" ;;
esac

unknown=$(run --device EMU009 read)
[ $? -eq 1 ] || fail "--device EMU009: wanted exit 1"
case $unknown in
  *"No kit with the serial number EMU009 is attached."*"The kits attached: EMU001, EMU002 (index 0 to 1)."*) ;;
  *) fail "--device EMU009 gave: $unknown" ;;
esac

denied=$(QUILLON_USB_EMU_OPEN_ERROR=ACCESS run --json list) || fail "list without permission failed: $denied"
case $denied in
  *'"reachable":false,"why_not":"The kit is attached, but this user may not use it (permission denied).'*) ;;
  *) fail "list without permission gave: $denied" ;;
esac
none_out=$(LD_LIBRARY_PATH="$emu_dir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" QUILLON_USB_EMU_KITS="" \
  "$quillonctl" --driver libftdi list 2>/dev/null)
[ $? -eq 1 ] || fail "list without a kit: wanted exit 1"
[ -z "$none_out" ] || fail "list without a kit printed: $none_out"
none_err=$(LD_LIBRARY_PATH="$emu_dir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" QUILLON_USB_EMU_KITS="" \
  "$quillonctl" --driver libftdi list 2>&1 >/dev/null)
[ "$none_err" = "quillonctl: the libftdi driver finds no kit: plug one in and check that the system sees it (lsusb -d 0403:6001), or choose another driver (--driver)" ] \
  || fail "list without a kit said: $none_err"
echo "quillonctl on two emulated kits: listed, chosen by serial number, reasons given"
