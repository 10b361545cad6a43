#!/bin/sh
# quillonctl --driver libftdi on the emulated FT245BM gives what the
# simulated kit gives; an unplugged kit mid-program ends with exit 1.
set -u
quillonctl=$1
emu_dir=$2
steps="read program --counter 10K --mode monostable --power low --trip low trim -20 trim read"

sim=$("$quillonctl" --driver sim --sim-no-wait $steps 2>&1) || { echo "sim run failed: $sim"; exit 1; }
usb=$(LD_LIBRARY_PATH="$emu_dir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" QUILLON_USB_EMU_KITS="EMU001:ZT7410C" \
      "$quillonctl" --driver libftdi $steps 2>&1) || { echo "libftdi run failed: $usb"; exit 1; }
if [ "$sim" != "$usb" ]; then
  printf 'simulated kit:\n%s\nemulated kit over libftdi:\n%s\n' "$sim" "$usb"
  exit 1
fi
case $usb in
  *"config=0x3C verified=yes"*"trim read: trim=-20"*) ;;
  *) printf 'unexpected output:\n%s\n' "$usb"; exit 1 ;;
esac

LD_LIBRARY_PATH="$emu_dir" QUILLON_USB_EMU_FAIL_AFTER_WRITES=300 \
  "$quillonctl" --driver libftdi program --counter 1M >/dev/null 2>&1
status=$?
[ "$status" -eq 1 ] || { echo "unplugged mid-program: exit $status, wanted 1"; exit 1; }
# A bit-mode setting the kit refuses while it is opened fails the run, in a
# session and for the kit of a batch, though everything else went through.
out=$(LD_LIBRARY_PATH="$emu_dir" QUILLON_USB_EMU_KITS="EMU001:ZT7410C" QUILLON_USB_EMU_STALL_BITMODES=1 \
      "$quillonctl" --driver libftdi power on 2>&1)
status=$?
case $status:$out in
  "1:"*"open: the kit refused a bus call (Could not enable Bit-Bang mode.)"*) ;;
  *) printf 'bit mode refused while opening: exit %s, wanted 1:\n%s\n' "$status" "$out"; exit 1 ;;
esac
out=$(LD_LIBRARY_PATH="$emu_dir" QUILLON_USB_EMU_KITS="EMU001:ZT7410C" QUILLON_USB_EMU_STALL_BITMODES=1 \
      "$quillonctl" --driver libftdi --all --json power on 2>/dev/null)
status=$?
case $status:$out in
  "1:"*'"exit_code":1,"failed_step":"open","error":"the kit refused a bus call'*) ;;
  *) printf 'bit mode refused while a batch opens its kit: exit %s, wanted 1:\n%s\n' "$status" "$out"; exit 1 ;;
esac
echo "quillonctl on the emulated kit: same as the simulated kit; unplugged: exit 1; bit mode refused at the open: exit 1"
