#!/bin/sh
# The chips' programmer: Debian's avrdude with the switches the chip definition gives.
exec avrdude "$@"
