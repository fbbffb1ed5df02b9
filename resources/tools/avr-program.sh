#!/bin/sh
# The programmer step for chips that name no programmer of their own: avrdude with a USBasp.
#   avr-program.sh <programmer> <alternative name> <chip> <hex> <hex name> <config flag> ...
set -u
if [ $# -lt 4 ]; then
    echo "usage: avr-program.sh <programmer> <alternative name> <chip> <hex> ..." >&2
    exit 2
fi
exec avrdude -c usbasp -p "$3" -U "flash:w:$4:i"
