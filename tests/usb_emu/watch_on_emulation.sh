#!/bin/sh
# quillonctl --driver libftdi --all --watch on the emulation: no kit at the
# start, then two plugged in one after the other; each is programmed from a
# settings file once, as it comes, and SIGINT ends the loop (exit 0) with
# the summary, the report holding one record of each. A bad plug time is
# refused by name.
set -u
quillonctl=$1
emu_dir=$2
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
fail() { printf '%s\n' "$1"; exit 1; }
emu() {
  LD_LIBRARY_PATH="$emu_dir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" QUILLON_USB_EMU_KITS="" "$@"
}

cat >"$work/chip.json" <<'EOF'
{
  "format": "quillon-settings",
  "version": 1,
  "part": "ZT7410C",
  "counter": "10K",
  "mode": "monostable",
  "power": "low",
  "trip": "low",
  "trim": -20
}
EOF

# A background job of a script starts with SIGINT ignored; the loop is to
# get the one a user's Ctrl+C sends. A simple command: $! is quillonctl's.
LD_LIBRARY_PATH="$emu_dir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" QUILLON_USB_EMU_KITS="" \
  QUILLON_USB_EMU_PLUG="EMU001:ZT7410C@0.3,EMU002:ZT7410C@1.3" env --default-signal=INT "$quillonctl" --no-config --driver libftdi --all --watch --report "$work/run.jsonl" \
  program --from "$work/chip.json" >"$work/out" 2>"$work/err" &
pid=$!
# The report is a log: each record is in it as soon as its kit is done.
deadline=$(($(date +%s) + 30))
until [ -f "$work/run.jsonl" ] && [ "$(wc -l <"$work/run.jsonl")" -ge 2 ]; do
  [ "$(date +%s)" -le $deadline ] || { kill $pid; wait $pid; fail "the loop did not program two kits within 30 s:
$(cat "$work/out" "$work/err")"; }
  sleep 0.1
done
kill -INT $pid
wait $pid
status=$?
out=$(cat "$work/out")
[ $status -eq 0 ] || fail "SIGINT ended the loop with exit $status, wanted 0:
$out
$(cat "$work/err")"
case $out in
  "Each kit is run as it is plugged in; Ctrl+C ends the loop."*"EMU001: done, verified: part=ZT7410C counter=10K"*"EMU002: done, verified: part=ZT7410C counter=10K"*"
2 kits: 2 verified") ;;
  *) fail "the loop showed:
$out" ;;
esac
[ "$(grep -c ': done' "$work/out")" -eq 2 ] || fail "a kit was programmed more than once:
$out"
report=$(sed 's/^{"index":\([0-9]*\),"serial":"\([A-Z0-9]*\)","usb_path":"\([0-9-]*\)".*"programmed":{"config":\([0-9]*\).*"trim":\(-*[0-9]*\)}.*"exit_code":\([0-9]*\).*/\1 \2 \3 \4 \5 \6/' "$work/run.jsonl")
[ "$report" = "0 EMU001 1-1 60 -20 0
1 EMU002 1-2 60 -20 0" ] || fail "the report holds:
$(cat "$work/run.jsonl")"

bad=$(QUILLON_USB_EMU_PLUG="EMU003:ZT7410C@soon" QUILLON_USB_EMU_UNPLUG="EMU009@2" emu \
  "$quillonctl" --no-config --driver libftdi list 2>&1)
expected="usb emulation: QUILLON_USB_EMU_PLUG: the time in EMU003:ZT7410C@soon is not a number of seconds from 0 to 86400 (as 1.5)
usb emulation: QUILLON_USB_EMU_UNPLUG: no kit EMU009 on the bus (name it in QUILLON_USB_EMU_KITS or QUILLON_USB_EMU_PLUG)
quillonctl: the libftdi driver finds no kit: plug one in and check that the system sees it (lsusb -d 0403:6001), or choose another driver (--driver)"
[ "$bad" = "$expected" ] || fail "bad plug times gave:
$bad"
echo "quillonctl --all --watch on the emulation: two kits plugged in one after the other, each programmed once"
