/* What every hand-written example program starts with: the chip's directives as a
   generated program has them, its internal definitions and the program's end. */
#define F_CPU 16000000UL
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
#include <avr/wdt.h>
#include <util/delay.h>

#include "internals.c"

/* Asleep with interrupts off: the program's end, which also ends the simulator. */
#define QVX_END()       \
    do {                \
        cli();          \
        sleep_enable(); \
        sleep_cpu();    \
        for (;;)        \
            ;           \
    } while (0)
