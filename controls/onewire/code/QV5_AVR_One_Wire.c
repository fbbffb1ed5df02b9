/* Code file of the one-wire control QV5_AVR_One_Wire: one device on a one-wire bus that the
   target drives through one pin, let go between its low pulses so that the bus's pull-up
   lifts it. %a is the instance's prefix, %b 1 when the bytes read are checked with the bus's
   CRC-8, %c the bus pin's port letter and %d its bit. */
[Settings]
Description=One-wire bus
IsAnalogue=0
MultipleAllowed=1

[Pins]
Count=1
1=One-wire bus

[PinPort]
1=0

[PinDesiredBit]
1=0

[PinDirection]
1=3

[PinMustUsePort]
1=0

[PinMustUsePin]
1=0

[SamePortAsPinX]
1=-1

[PinValue]
1=1

[MacroNames]
Count=7
1=OW_Reset
2=OW_WriteBit
3=OW_ReadBit
4=OW_WriteByte
5=OW_ReadByte
6=OW_ClearCRC
7=OW_GetCRC

[MacroReturns]
1=KT_UINT8
2=void
3=KT_UINT8
4=void
5=KT_UINT8
6=void
7=KT_UINT8

[MacroIsPrivate]
1=0
2=0
3=0
4=0
5=0
6=0
7=0

[MacroParameters_OW_WriteBit]
Count=1
1=Value

[MacroParamTypes_OW_WriteBit]
1=KT_UINT8

[MacroParameters_OW_WriteByte]
Count=1
1=Data

[MacroParamTypes_OW_WriteByte]
1=KT_UINT8

[CodeBlocks]
/* The code below is no keyed section: its assignments land here, unused. */

/*DefinesCode_Start*/
#include <avr/interrupt.h>
#include <util/delay.h>
#ifndef QVOW_DDR_b
#define QVOW_DDR_a DDRA
#define QVOW_DDR_b DDRB
#define QVOW_DDR_c DDRC
#define QVOW_DDR_d DDRD
#define QVOW_DDR_e DDRE
#define QVOW_DDR_f DDRF
#define QVOW_DDR_g DDRG
#define QVOW_DDR_h DDRH
#define QVOW_DDR_j DDRJ
#define QVOW_DDR_k DDRK
#define QVOW_DDR_l DDRL
#define QVOW_PORT_a PORTA
#define QVOW_PORT_b PORTB
#define QVOW_PORT_c PORTC
#define QVOW_PORT_d PORTD
#define QVOW_PORT_e PORTE
#define QVOW_PORT_f PORTF
#define QVOW_PORT_g PORTG
#define QVOW_PORT_h PORTH
#define QVOW_PORT_j PORTJ
#define QVOW_PORT_k PORTK
#define QVOW_PORT_l PORTL
#define QVOW_PIN_a PINA
#define QVOW_PIN_b PINB
#define QVOW_PIN_c PINC
#define QVOW_PIN_d PIND
#define QVOW_PIN_e PINE
#define QVOW_PIN_f PINF
#define QVOW_PIN_g PING
#define QVOW_PIN_h PINH
#define QVOW_PIN_j PINJ
#define QVOW_PIN_k PINK
#define QVOW_PIN_l PINL
#endif
#define %a_DDR QVOW_DDR_%c
#define %a_PORT QVOW_PORT_%c
#define %a_PIN QVOW_PIN_%c
#define %a_BIT %d
#define %a_USE_CRC %b
/* The bus pin driven low, let go, and its level. */
#define %a_LOW()                                        \
	do {                                                \
		%a_PORT &= (KT_UINT8)~(1 << %a_BIT);            \
		%a_DDR |= (KT_UINT8)(1 << %a_BIT);              \
	} while (0)
#define %a_RELEASE() (%a_DDR &= (KT_UINT8)~(1 << %a_BIT))
#define %a_LEVEL() ((%a_PIN >> %a_BIT) & 1)
/* The CRC-8 of the bytes read since it was cleared (0 after a block and its own CRC). */
KT_UINT8 %a_Crc = 0;
/* One time slot, interrupts held off while its edges are timed: a 1 is a short low pulse,
   a 0 a long one; the bit read is the level 9 us after a short pulse. */
static KT_UINT8 %a_Slot(KT_UINT8 bit)
{
	KT_UINT8 sreg = SREG, level;
	cli();
	%a_LOW();
	if (bit) {
		_delay_us(6);
		%a_RELEASE();
		_delay_us(9);
		level = %a_LEVEL();
		SREG = sreg;
		_delay_us(55);
	} else {
		_delay_us(60);
		%a_RELEASE();
		level = 0;
		SREG = sreg;
		_delay_us(10);
	}
	return level;
}
static void %a_CrcAdd(KT_UINT8 data)
{
	KT_UINT8 i;
	for (i = 0; i < 8; i++) {
		KT_UINT8 mix = (%a_Crc ^ data) & 1;
		%a_Crc >>= 1;
		if (mix)
			%a_Crc ^= 0x8C;
		data >>= 1;
	}
}
/*DefinesCode_End*/

/*InitialisationCode_Start*/
	%a_RELEASE();
	%a_PORT &= (KT_UINT8)~(1 << %a_BIT);
/*InitialisationCode_End*/

/*InterruptCode_Start*/
/*InterruptCode_End*/

/*Macro_OW_Reset_Start*/
	KT_UINT8 sreg, present;
	%a_LOW();
	_delay_us(480);
	sreg = SREG;
	cli();
	%a_RELEASE();
	_delay_us(70);
	present = !%a_LEVEL();
	SREG = sreg;
	_delay_us(410);
	return present;
/*Macro_OW_Reset_End*/

/*Macro_OW_WriteBit_Start*/
	%a_Slot(Value != 0);
/*Macro_OW_WriteBit_End*/

/*Macro_OW_ReadBit_Start*/
	return %a_Slot(1);
/*Macro_OW_ReadBit_End*/

/*Macro_OW_WriteByte_Start*/
	KT_UINT8 i;
	for (i = 0; i < 8; i++) {
		%a_Slot(Data & 1);
		Data >>= 1;
	}
/*Macro_OW_WriteByte_End*/

/*Macro_OW_ReadByte_Start*/
	KT_UINT8 i, data = 0;
	for (i = 0; i < 8; i++)
		data |= (KT_UINT8)(%a_Slot(1) << i);
	if (%a_USE_CRC)
		%a_CrcAdd(data);
	return data;
/*Macro_OW_ReadByte_End*/

/*Macro_OW_ClearCRC_Start*/
	%a_Crc = 0;
/*Macro_OW_ClearCRC_End*/

/*Macro_OW_GetCRC_Start*/
	return %a_Crc;
/*Macro_OW_GetCRC_End*/
