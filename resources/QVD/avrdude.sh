#!/bin/sh
# The chips' programmer: Debian's avrdude with the switches the chip definition gives, each
# handed on as the one argument it is (a hex file's path with blanks stays whole).
if ! command -v avrdude >/dev/null 2>&1; then
    echo "error: avrdude was not found (Debian package avrdude)" >&2
    exit 127
fi
exec avrdude "$@"
