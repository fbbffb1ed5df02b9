#!/bin/sh
# The link step: avr-objcopy writes the Intel HEX image of the compiled program (flash only).
#   avr-link.sh [<options>...] <elf> <hex> [<symbol file>]
# Options (the chip's extra linker switches, such as -mmcu=...) come first and are not needed
# here. Debian's binutils write no COFF, so no symbol file is made.
set -u
while [ $# -gt 0 ]; do
    case "$1" in
        -*) shift ;;
        *) break ;;
    esac
done
if [ $# -lt 2 ]; then
    echo "usage: avr-link.sh [<options>...] <elf> <hex> [<symbol file>]" >&2
    exit 2
fi
avr-objcopy -O ihex -R .eeprom -R .fuse -R .lock -R .signature "$1" "$2"
