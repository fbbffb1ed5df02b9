/* Code file of the LIN master control QV5_AVR_LinMaster: the master node of a LIN bus, its
   headers and frames sent and read by the target on two pins of one port, through a LIN
   transceiver whose enable and wake lines are two more pins and whose fault line is read.
   %a is the instance's prefix, %b the delay statements of half a bit time and %c those of
   the 13 bit times of the break, %d the port letter and %e to %i the bits of the TX, RX,
   enable, wake and fault pins. */
[Settings]
Description=LIN bus master
IsAnalogue=0
MultipleAllowed=0

[Pins]
Count=5
1=LIN TX
2=LIN RX
3=Enable
4=Wake
5=Fault

[PinPort]
1=1
2=1
3=1
4=1
5=1

[PinDesiredBit]
1=0
2=1
3=2
4=3
5=4

[PinDirection]
1=1
2=2
3=1
4=1
5=2

[PinMustUsePort]
1=0
2=0
3=0
4=0
5=0

[PinMustUsePin]
1=0
2=0
3=0
4=0
5=0

[SamePortAsPinX]
1=-1
2=0
3=0
4=0
5=0

[PinValue]
1=1
2=1
3=0
4=0
5=1

[MacroNames]
Count=5
1=SendFrame
2=RequestFrame
3=SetByte
4=GetByte
5=SendHeader

[MacroReturns]
1=void
2=KT_UINT8
3=void
4=KT_UINT8
5=void

[MacroIsPrivate]
1=0
2=0
3=0
4=0
5=0

[MacroParameters_SendFrame]
Count=2
1=ID
2=Count

[MacroParamTypes_SendFrame]
1=KT_UINT8
2=KT_UINT8

[MacroParameters_RequestFrame]
Count=2
1=ID
2=Count

[MacroParamTypes_RequestFrame]
1=KT_UINT8
2=KT_UINT8

[MacroParameters_SetByte]
Count=2
1=Index
2=Data

[MacroParamTypes_SetByte]
1=KT_UINT8
2=KT_UINT8

[MacroParameters_GetByte]
Count=1
1=Index

[MacroParamTypes_GetByte]
1=KT_UINT8

[MacroParameters_SendHeader]
Count=1
1=ID

[MacroParamTypes_SendHeader]
1=KT_UINT8

[CodeBlocks]
/* The code below is no keyed section: its assignments land here, unused. */

/*DefinesCode_Start*/
#include <util/delay.h>
#ifndef QVLIN_DDR_b
#define QVLIN_DDR_a DDRA
#define QVLIN_DDR_b DDRB
#define QVLIN_DDR_c DDRC
#define QVLIN_DDR_d DDRD
#define QVLIN_DDR_e DDRE
#define QVLIN_DDR_f DDRF
#define QVLIN_DDR_g DDRG
#define QVLIN_DDR_h DDRH
#define QVLIN_DDR_j DDRJ
#define QVLIN_DDR_k DDRK
#define QVLIN_DDR_l DDRL
#define QVLIN_PORT_a PORTA
#define QVLIN_PORT_b PORTB
#define QVLIN_PORT_c PORTC
#define QVLIN_PORT_d PORTD
#define QVLIN_PORT_e PORTE
#define QVLIN_PORT_f PORTF
#define QVLIN_PORT_g PORTG
#define QVLIN_PORT_h PORTH
#define QVLIN_PORT_j PORTJ
#define QVLIN_PORT_k PORTK
#define QVLIN_PORT_l PORTL
#define QVLIN_PIN_a PINA
#define QVLIN_PIN_b PINB
#define QVLIN_PIN_c PINC
#define QVLIN_PIN_d PIND
#define QVLIN_PIN_e PINE
#define QVLIN_PIN_f PINF
#define QVLIN_PIN_g PING
#define QVLIN_PIN_h PINH
#define QVLIN_PIN_j PINJ
#define QVLIN_PIN_k PINK
#define QVLIN_PIN_l PINL
#endif
/* The delays of the bit rate's statements: n times 10 us and n times 1 ms, to the cycle
   for a constant n. */
#ifndef QVLIN_DELAYS
#define QVLIN_DELAYS
static inline void __attribute__((always_inline, unused)) delay_10us(KT_UINT16 n)
{
	if (__builtin_constant_p(n))
		__builtin_avr_delay_cycles((unsigned long)n * (F_CPU / 100000UL));
	else
		while (n--)
			_delay_us(10);
}
static inline void __attribute__((always_inline, unused)) delay_ms(KT_UINT16 n)
{
	if (__builtin_constant_p(n))
		__builtin_avr_delay_cycles((unsigned long)n * (F_CPU / 1000UL));
	else
		while (n--)
			_delay_ms(1);
}
#endif
#define %a_DDR QVLIN_DDR_%d
#define %a_PORT QVLIN_PORT_%d
#define %a_PIN QVLIN_PIN_%d
#define %a_TX %e
#define %a_RX %f
#define %a_EN %g
#define %a_WAKE %h
#define %a_FAULT %i
#define %a_HALF_BIT() \
	do {              \
		%b             \
	} while (0)
#define %a_BIT()  \
	do {          \
		%b %b       \
	} while (0)
#define %a_BREAK() \
	do {           \
		%c          \
	} while (0)
#define %a_RX_LEVEL() ((%a_PIN >> %a_RX) & 1)
#define %a_TX_HIGH() (%a_PORT |= (KT_UINT8)(1 << %a_TX))
#define %a_TX_LOW() (%a_PORT &= (KT_UINT8)~(1 << %a_TX))
/* The data bytes of the frame sent or read last. */
KT_UINT8 %a_Data[8];
/* A byte sent: start bit, eight bits least significant first, stop bit. */
static void %a_WriteByte(KT_UINT8 data)
{
	KT_UINT8 i;
	%a_TX_LOW();
	%a_BIT();
	for (i = 0; i < 8; i++) {
		if (data & 1)
			%a_TX_HIGH();
		else
			%a_TX_LOW();
		data >>= 1;
		%a_BIT();
	}
	%a_TX_HIGH();
	%a_BIT();
}
/* A byte read: the start bit's falling edge waited for at most 20 ms, each bit read in its
   middle; -1 for no start or a bad stop bit. */
static KT_SINT16 %a_ReadByte(void)
{
	KT_UINT8 i, data = 0;
	KT_UINT16 wait = 0;
	while (%a_RX_LEVEL()) {
		delay_10us(1);
		if (++wait > 2000)
			return -1;
	}
	%a_HALF_BIT();
	for (i = 0; i < 8; i++) {
		%a_BIT();
		data >>= 1;
		if (%a_RX_LEVEL())
			data |= 0x80;
	}
	%a_BIT();
	if (!%a_RX_LEVEL())
		return -1;
	return data;
}
/* The identifier's six bits with the parity bits P0 (bit 6) and P1 (bit 7). */
static KT_UINT8 %a_Protect(KT_UINT8 id)
{
	KT_UINT8 p0, p1;
	id &= 0x3F;
	p0 = (id ^ (id >> 1) ^ (id >> 2) ^ (id >> 4)) & 1;
	p1 = (~((id >> 1) ^ (id >> 3) ^ (id >> 4) ^ (id >> 5))) & 1;
	return (KT_UINT8)(id | (p0 << 6) | (p1 << 7));
}
/* The LIN checksum: the inverted sum with carries of the bytes, the protected identifier
   first except for the diagnostic frames 60 and 61. */
static KT_UINT8 %a_Checksum(KT_UINT8 pid, KT_UINT8 count)
{
	KT_UINT16 sum = ((pid & 0x3F) == 0x3C || (pid & 0x3F) == 0x3D) ? 0 : pid;
	KT_UINT8 i;
	for (i = 0; i < count; i++) {
		sum += %a_Data[i];
		if (sum > 255)
			sum -= 255;
	}
	return (KT_UINT8)~sum;
}
/* A header: the break (13 bit times low), its delimiter (one bit high), the sync byte and
   the protected identifier. */
static KT_UINT8 %a_Header(KT_UINT8 id)
{
	KT_UINT8 pid = %a_Protect(id);
	%a_TX_LOW();
	%a_BREAK();
	%a_TX_HIGH();
	%a_BIT();
	%a_WriteByte(0x55);
	%a_WriteByte(pid);
	return pid;
}
/*DefinesCode_End*/

/*InitialisationCode_Start*/
	%a_PORT |= (KT_UINT8)((1 << %a_TX) | (1 << %a_EN) | (1 << %a_WAKE));
	%a_DDR |= (KT_UINT8)((1 << %a_TX) | (1 << %a_EN) | (1 << %a_WAKE));
	%a_DDR &= (KT_UINT8)~((1 << %a_RX) | (1 << %a_FAULT));
/*InitialisationCode_End*/

/*InterruptCode_Start*/
/*InterruptCode_End*/

/*Macro_SendFrame_Start*/
	/* A header, then Count data bytes (at most 8) and the checksum. */
	KT_UINT8 pid, i;
	if (Count > 8)
		Count = 8;
	pid = %a_Header(ID);
	for (i = 0; i < Count; i++)
		%a_WriteByte(%a_Data[i]);
	%a_WriteByte(%a_Checksum(pid, Count));
/*Macro_SendFrame_End*/

/*Macro_RequestFrame_Start*/
	/* A header whose slave answers with Count data bytes and the checksum: 1 when they all
	   came and the checksum is right, else 0. */
	KT_UINT8 pid, i;
	KT_SINT16 got;
	if (Count > 8)
		Count = 8;
	pid = %a_Header(ID);
	for (i = 0; i < Count; i++) {
		got = %a_ReadByte();
		if (got < 0)
			return 0;
		%a_Data[i] = (KT_UINT8)got;
	}
	got = %a_ReadByte();
	return got >= 0 && (KT_UINT8)got == %a_Checksum(pid, Count);
/*Macro_RequestFrame_End*/

/*Macro_SetByte_Start*/
	if (Index < 8)
		%a_Data[Index] = Data;
/*Macro_SetByte_End*/

/*Macro_GetByte_Start*/
	if (Index < 8)
		return %a_Data[Index];
	return 0;
/*Macro_GetByte_End*/

/*Macro_SendHeader_Start*/
	%a_Header(ID);
/*Macro_SendHeader_End*/
