/*
 * Definitions that every generated program includes after the chip's directives:
 * the variable types of the generated code and the delay routines that the chips'
 * delay snippets call.
 */
#ifndef QV_INTERNALS_C
#define QV_INTERNALS_C

#include <stdint.h>
#include <avr/io.h>
#include <avr/wdt.h>
#include <util/delay.h>

typedef uint8_t KT_UINT8;
typedef int8_t KT_SINT8;
typedef uint16_t KT_UINT16;
typedef int16_t KT_SINT16;
typedef uint32_t KT_UINT32;
typedef int32_t KT_SINT32;
typedef float KT_FLOAT;
typedef uint8_t KT_BOOL;
typedef char KT_CHAR;

/* Delays of at least n units; the loop adds a few cycles per unit. The watchdog forms
   reset the watchdog every millisecond so that a long delay does not restart the chip. */

static inline void QVI_DelayUs8(KT_UINT8 n)
{
	while (n--)
		_delay_us(1);
}

static inline void QVI_DelayMs8(KT_UINT8 n)
{
	while (n--)
		_delay_ms(1);
}

static inline void QVI_DelayS8(KT_UINT8 n)
{
	while (n--)
		_delay_ms(1000);
}

static inline void QVI_DelayWdtMs8(KT_UINT8 n)
{
	while (n--)
	{
		wdt_reset();
		_delay_ms(1);
	}
}

static inline void QVI_DelayWdtS8(KT_UINT8 n)
{
	while (n--)
	{
		uint16_t ms;
		for (ms = 0; ms < 1000; ms++)
		{
			wdt_reset();
			_delay_ms(1);
		}
	}
}

/* The same for values wider than 8 bits. */

static inline void QVI_DELAYINT_US(KT_UINT32 n)
{
	while (n--)
		_delay_us(1);
}

static inline void QVI_DELAYINT_MS(KT_UINT32 n)
{
	while (n--)
		_delay_ms(1);
}

static inline void QVI_DELAYINT_S(KT_UINT32 n)
{
	while (n--)
		_delay_ms(1000);
}

static inline void QVI_DELAYINTWDT_MS(KT_UINT32 n)
{
	while (n--)
	{
		wdt_reset();
		_delay_ms(1);
	}
}

static inline void QVI_DELAYINTWDT_S(KT_UINT32 n)
{
	while (n--)
		QVI_DELAYINTWDT_MS(1000);
}

#endif
