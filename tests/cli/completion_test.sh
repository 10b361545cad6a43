#!/bin/bash
# The bash completion as bash runs it: the file sourced, the function called
# with the words of a command line (COMP_WORDS, COMP_CWORD) as bash splits
# them, what it offers (COMPREPLY) checked. A file name with blanks is one
# offer, a value after "--driver=" comes with or without the option in the
# word, and --device offers the aliases of the configuration file and the
# serial numbers that quillonctl list finds.
set -u
completion=$1
quillonctl=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=/dev/null
. "$completion"
failed=0

# offers EXPECTED WORD...: the last word is the one completed.
offers() {
  local expected=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _quillonctl 2>/dev/null
  local got
  got=$(printf '%s|' "${COMPREPLY[@]}")
  if [ "$got" != "$expected" ]; then
    printf 'completing %s\n  offered: %s\n  wanted:  %s\n' "$*" "$got" "$expected"
    failed=1
  fi
}

cd "$work" || exit 1
touch "my chip.json" "my other chip.json" plain.json
mkdir "bench backups"

offers "my chip.json|my other chip.json|" quillonctl program --from "my"
offers "my chip.json|" quillonctl verify --from "my c"
offers "--from=my chip.json|--from=my other chip.json|" quillonctl program "--from=my"
offers "bench backups|" quillonctl --backup "ben"
offers "my chip.json|my other chip.json|" quillonctl --log "my"

# '=' a word break (bash's default): "--driver", "=", then the value.
offers "sim|" quillonctl --driver = s
offers "astable|monostable|" quillonctl --mode =
# Without it: the option and its value in one word.
offers "--driver=sim|" quillonctl --driver=s
offers "--counter=1K|" quillonctl program --counter=1K
offers "libftdi|" quillonctl --driver l

# The kits of the driver given on the line, as list finds them.
offers "QSIM0001|QSIM0002|QSIM0003|" "$quillonctl" --driver sim --sim-kits 3 --device Q
offers "QSIM0002|" "$quillonctl" --driver = sim --sim-kits=3 --device QSIM0002
offers "LAB-X|" "$quillonctl" --driver sim --sim-kit LAB-X,part=ZT7410 --device L
offers "1-1|1-2|" "$quillonctl" --driver sim --sim-kits 2 --usb-path ""

# The aliases of the configuration file come first; the file's driver lists the kits.
mkdir -p "$work/xdg/quillon"
printf '[defaults]\ndriver = sim\n[aliases]\nbench3 = QSIM0003\nbench-left = QSIM0001\n' \
  > "$work/xdg/quillon/quillonctl.conf"
export XDG_CONFIG_HOME=$work/xdg
offers "bench3|bench-left|" "$quillonctl" --sim-kits 3 --device b
offers "bench3|bench-left|QSIM0001|QSIM0002|" "$quillonctl" --sim-kits=2 --device ""
offers "QSIM0001|QSIM0002|" "$quillonctl" --no-config --driver sim --sim-kits 2 --device ""
unset XDG_CONFIG_HOME

# Steps, and the options of the step the word follows.
offers "verify|" quillonctl program --counter 1K v
offers "read|reset|run|" quillonctl program --counter 1K r
offers "--counter|" quillonctl verify --cou
offers "--config-only|" quillonctl program --from plain.json --con
offers "|" quillonctl verify --from plain.json --con
offers "--driver|--dry-run|" quillonctl --dr
offers "30s|" quillonctl run 3
offers "config|" quillonctl co
offers "--no-config|" quillonctl --no-c

exit $failed
