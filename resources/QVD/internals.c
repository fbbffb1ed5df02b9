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

/* Ports as expressions see them: QVP_GET(B, 0x4) reads, QVP_SET(B, 0x4, v) writes.
   A mask of one bit is a pin: a read gives 0 or 1 (the pin's level), a write of any
   non-zero value sets the pin and of 0 clears it. A wider mask is a whole port or a
   field of it: a read gives the port's levels under the mask, in place; a write stores
   the value's bits under the mask and leaves the others. Reads take the levels from
   PINx and leave the directions alone; writes make the masked bits outputs first. */

#define QVI_ONE_BIT(m) (((m) & ((m) - 1)) == 0)

static inline KT_UINT8 QVI_PortGet(KT_UINT8 levels, KT_UINT8 mask)
{
	if (QVI_ONE_BIT(mask))
		return (levels & mask) != 0;
	return levels & mask;
}

static inline void QVI_PortSet(volatile uint8_t* ddr, volatile uint8_t* port, KT_UINT8 mask, KT_UINT32 value)
{
	*ddr |= mask;
	if (QVI_ONE_BIT(mask))
	{
		if (value)
			*port |= mask;
		else
			*port &= (KT_UINT8)~mask;
	}
	else
		*port = (KT_UINT8)((*port & (KT_UINT8)~mask) | ((KT_UINT8)value & mask));
}

#define QVP_GET(p, m) QVI_PortGet(PIN##p, (KT_UINT8)(m))
#define QVP_SET(p, m, v) QVI_PortSet(&DDR##p, &PORT##p, (KT_UINT8)(m), (KT_UINT32)(v))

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
