#!/usr/bin/env bash
# Two programs on one kit, each a process of its own, as on a real bench:
# the first (quillonctl ... run) holds the kit; a second quillonctl, by
# index, serial number or USB path, gets "in use by another program", exit
# code 1, with no bus traffic of its own, and list says it of that kit; the
# first ends normally with its work intact, and the kit is free after it.
# The kit is the USB emulation (libusb claims shared through a folder) or
# the fake D2XX library (its opens shared the same way).
# Usage: two_programs_test.sh QUILLONCTL libftdi|d2xx LIBRARY_DIR
set -u
quillonctl=$1
driver=$2
export LD_LIBRARY_PATH="$3${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
work=$(mktemp -d)
first=""
trap '[ -n "$first" ] && kill -9 "$first" 2>/dev/null; rm -rf "$work"' EXIT
fail() { printf '%s: %s\n' "$driver" "$1"; exit 1; }

if [ "$driver" = libftdi ]; then
  export QUILLON_USB_EMU_KITS="EMU001:ZT7410C" QUILLON_USB_EMU_SHARE_DIR="$work"
  serial=EMU001
  # The second's own libusb calls: opening and claiming, never a transfer.
  traffic() { grep -E ' (control|bulk) ' "$1"; }
  log_variable=QUILLON_USB_EMU_TRACE
else
  export QUILLON_FAKE_D2XX_SHARE_DIR="$work"
  serial=QSIM0001
  # The second's D2XX calls: the open refused, the device list, nothing
  # that reached the kit.
  traffic() { grep -E '^FT_(Write|SetBitMode|GetBitMode|Purge)' "$1" | grep -v ' failed '; }
  log_variable=QUILLON_FAKE_D2XX_LOG
fi

# Waits until FILE has a line matching PATTERN (at most 30 s).
await() {
  for _ in $(seq 1 300); do
    grep -q -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "never seen in $1: $2"
}

# Job control: the first runs with SIGINT as a terminal leaves it (a shell
# script's background job would ignore it), so Ctrl+C ends its run.
set -m
env "$log_variable=$work/first.log" "$quillonctl" --driver "$driver" program --counter 1K --mode monostable run \
  >"$work/first.out" 2>"$work/first.err" &
first=$!
set +m
await "$work/first.out" '^run: the kit runs until Ctrl+C'

in_use="The kit is in use by another program: another Quillon panel, quillonctl run or script has it open.
Wait until that program ends, or close it, and try again; or choose another kit."
for choice in "" "--index 0" "--device $serial"; do
  rm -f "$work/second.log"
  # shellcheck disable=SC2086
  out=$(env "$log_variable=$work/second.log" "$quillonctl" --driver "$driver" $choice read 2>&1)
  status=$?
  [ "$status" -eq 1 ] || fail "second quillonctl $choice read: exit $status, wanted 1:
$out"
  case $out in
    "quillonctl: open: Error: Could not open a device
$in_use"*) ;;
    *) fail "second quillonctl $choice read said:
$out" ;;
  esac
  [ -s "$work/second.log" ] || fail "second quillonctl $choice read: no log of its calls"
  moved=$(traffic "$work/second.log") && fail "second quillonctl $choice read reached the bus:
$moved"
done

list=$("$quillonctl" --driver "$driver" list 2>&1) || fail "list: $list"
case $list in
  *"not reachable: The kit is in use by another program: another Quillon panel, quillonctl run or script has it open."*) ;;
  *) fail "list while the kit is in use:
$list" ;;
esac

kill -INT "$first"
status=0
wait "$first" || status=$?
first=""
[ "$status" -eq 0 ] || fail "the first ended with exit $status: $(cat "$work/first.err")"
expected="program: part=ZT7410C counter=1K mode=monostable power=micro trip=standard config=0x0B verified=yes
run: the kit runs until Ctrl+C: supply on, Reset-B high, Trig-B high"
[ "$(head -2 "$work/first.out")" = "$expected" ] || fail "the first printed: $(cat "$work/first.out")"
grep -q '^run: ended by SIGINT after ' "$work/first.out" || fail "the first's run: $(cat "$work/first.out")"
[ -s "$work/first.err" ] && fail "the first said: $(cat "$work/first.err")"

again=$("$quillonctl" --driver "$driver" read 2>&1) || fail "once the first has ended: $again"
echo "$driver: the second program was told the kit is in use (exit 1, no bus traffic); the first ended intact"
