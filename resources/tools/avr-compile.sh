#!/bin/sh
# The compile step: Debian's avr-gcc turns the generated C file into an ELF program and
# avr-objdump writes its listing.
#   avr-compile.sh <mcu> <elf> <c file> [<listing>]
set -u
if [ $# -lt 3 ]; then
    echo "usage: avr-compile.sh <mcu> <elf> <c file> [<listing>]" >&2
    exit 2
fi
mcu=$1
elf=$2
source=$3
listing=${4:-}
avr-gcc -mmcu="$mcu" -Os -g -std=gnu99 -Wall -Wno-unused-variable -Wno-unused-function -o "$elf" "$source" || exit $?
if [ -n "$listing" ]; then
    avr-objdump -h -S "$elf" > "$listing" || exit $?
fi
avr-size "$elf"
