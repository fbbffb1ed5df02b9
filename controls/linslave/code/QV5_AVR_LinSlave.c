/* Code file of the LIN slave control QV5_AVR_LinSlave: a slave node of a LIN bus, its bytes
   sent and read by the target on two pins of one port at the bus's bit rate, through a LIN
   transceiver whose enable and wake lines are two more pins and whose fault line is read.
   %a is the instance's prefix, %b the port letter, %c to %g the bits of the TX, RX, enable,
   wake and fault pins, %h names the message count and %i to %p are the #define blocks of
   messages 1 to 8 in use (protected identifier, direction and byte count). */
[Settings]
Description=LIN bus slave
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
Count=4
1=ServiceHeader
2=SetByte
3=GetByte
4=GetError

[MacroReturns]
1=KT_UINT8
2=void
3=KT_UINT8
4=KT_UINT8

[MacroIsPrivate]
1=0
2=0
3=0
4=0

[MacroParameters_SetByte]
Count=3
1=Msg
2=Index
3=Data

[MacroParamTypes_SetByte]
1=KT_UINT8
2=KT_UINT8
3=KT_UINT8

[MacroParameters_GetByte]
Count=2
1=Msg
2=Index

[MacroParamTypes_GetByte]
1=KT_UINT8
2=KT_UINT8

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
/* The bus's bit rate: one bit time in microseconds and in cycles; a bit's delay in a loop
   leaves out the loop's own cycles. */
#define %a_BAUD 19200
#define %a_BIT_US (1000000.0 / %a_BAUD)
#define %a_BIT_CYCLES ((unsigned long)(F_CPU / %a_BAUD))
#define %a_BIT_DELAY() __builtin_avr_delay_cycles(%a_BIT_CYCLES - 8)
#define %a_DDR QVLIN_DDR_%b
#define %a_PORT QVLIN_PORT_%b
#define %a_PIN QVLIN_PIN_%b
#define %a_TX %c
#define %a_RX %d
#define %a_EN %e
#define %a_WAKE %f
#define %a_FAULT %g
#define %h
%i
%j
%k
%l
%m
%n
%o
%p
#if defined(LINS_MSG_COUNT0)
#define %a_COUNT 0
#elif defined(LINS_MSG_COUNT1)
#define %a_COUNT 1
#elif defined(LINS_MSG_COUNT2)
#define %a_COUNT 2
#elif defined(LINS_MSG_COUNT3)
#define %a_COUNT 3
#elif defined(LINS_MSG_COUNT4)
#define %a_COUNT 4
#elif defined(LINS_MSG_COUNT5)
#define %a_COUNT 5
#elif defined(LINS_MSG_COUNT6)
#define %a_COUNT 6
#elif defined(LINS_MSG_COUNT7)
#define %a_COUNT 7
#else
#define %a_COUNT 8
#endif
/* The messages in use: protected identifier, 1 when the slave reads it, its byte count;
   the last entry only closes the list. */
typedef struct
{
	KT_UINT8 pid, reads, count;
} %a_Message;
static const %a_Message %a_Messages[] = {
#ifdef LINS_MSG1_ID
#ifdef LINS_MSG1_RX
	{LINS_MSG1_ID, 1, LINS_MSG1_CNT},
#else
	{LINS_MSG1_ID, 0, LINS_MSG1_CNT},
#endif
#endif
#ifdef LINS_MSG2_ID
#ifdef LINS_MSG2_RX
	{LINS_MSG2_ID, 1, LINS_MSG2_CNT},
#else
	{LINS_MSG2_ID, 0, LINS_MSG2_CNT},
#endif
#endif
#ifdef LINS_MSG3_ID
#ifdef LINS_MSG3_RX
	{LINS_MSG3_ID, 1, LINS_MSG3_CNT},
#else
	{LINS_MSG3_ID, 0, LINS_MSG3_CNT},
#endif
#endif
#ifdef LINS_MSG4_ID
#ifdef LINS_MSG4_RX
	{LINS_MSG4_ID, 1, LINS_MSG4_CNT},
#else
	{LINS_MSG4_ID, 0, LINS_MSG4_CNT},
#endif
#endif
#ifdef LINS_MSG5_ID
#ifdef LINS_MSG5_RX
	{LINS_MSG5_ID, 1, LINS_MSG5_CNT},
#else
	{LINS_MSG5_ID, 0, LINS_MSG5_CNT},
#endif
#endif
#ifdef LINS_MSG6_ID
#ifdef LINS_MSG6_RX
	{LINS_MSG6_ID, 1, LINS_MSG6_CNT},
#else
	{LINS_MSG6_ID, 0, LINS_MSG6_CNT},
#endif
#endif
#ifdef LINS_MSG7_ID
#ifdef LINS_MSG7_RX
	{LINS_MSG7_ID, 1, LINS_MSG7_CNT},
#else
	{LINS_MSG7_ID, 0, LINS_MSG7_CNT},
#endif
#endif
#ifdef LINS_MSG8_ID
#ifdef LINS_MSG8_RX
	{LINS_MSG8_ID, 1, LINS_MSG8_CNT},
#else
	{LINS_MSG8_ID, 0, LINS_MSG8_CNT},
#endif
#endif
	{0, 0, 0}};
/* Each message's data bytes, and what went wrong with the last header served. */
KT_UINT8 %a_Data[8][8];
KT_UINT8 %a_Error = 0;
#define %a_RX_LEVEL() ((%a_PIN >> %a_RX) & 1)
#define %a_TX_HIGH() (%a_PORT |= (KT_UINT8)(1 << %a_TX))
#define %a_TX_LOW() (%a_PORT &= (KT_UINT8)~(1 << %a_TX))
/* A byte sent: start bit, eight bits least significant first, stop bit. */
static void %a_WriteByte(KT_UINT8 data)
{
	KT_UINT8 i;
	%a_TX_LOW();
	%a_BIT_DELAY();
	for (i = 0; i < 8; i++) {
		if (data & 1)
			%a_TX_HIGH();
		else
			%a_TX_LOW();
		data >>= 1;
		%a_BIT_DELAY();
	}
	%a_TX_HIGH();
	%a_BIT_DELAY();
}
/* A byte read: the start bit's falling edge waited for at most 14 bit times, each bit read
   in its middle and the stop bit early in it, so that the next start is not missed; -1 for
   no start or a bad stop bit. */
static KT_SINT16 %a_ReadByte(void)
{
	KT_UINT8 i, data = 0;
	KT_UINT16 wait = 0;
	while (%a_RX_LEVEL()) {
		_delay_us(2);
		if (++wait > (KT_UINT16)(14 * %a_BIT_US / 2))
			return -1;
	}
	__builtin_avr_delay_cycles(%a_BIT_CYCLES * 3 / 2 - 16);
	for (i = 0; i < 8; i++) {
		data >>= 1;
		if (%a_RX_LEVEL())
			data |= 0x80;
		if (i < 7)
			%a_BIT_DELAY();
	}
	__builtin_avr_delay_cycles(%a_BIT_CYCLES * 8 / 10);
	if (!%a_RX_LEVEL())
		return -1;
	return data;
}
/* The LIN checksum: the inverted sum with carries of the bytes, the protected identifier
   first except for the diagnostic frames 60 and 61. */
static KT_UINT8 %a_Checksum(KT_UINT8 pid, KT_UINT8 msg, KT_UINT8 count)
{
	KT_UINT16 sum = ((pid & 0x3F) == 0x3C || (pid & 0x3F) == 0x3D) ? 0 : pid;
	KT_UINT8 i;
	for (i = 0; i < count; i++) {
		sum += %a_Data[msg][i];
		if (sum > 255)
			sum -= 255;
	}
	return (KT_UINT8)~sum;
}
/*DefinesCode_End*/

/*InitialisationCode_Start*/
	%a_PORT |= (KT_UINT8)((1 << %a_TX) | (1 << %a_EN) | (1 << %a_WAKE));
	%a_DDR |= (KT_UINT8)((1 << %a_TX) | (1 << %a_EN) | (1 << %a_WAKE));
	%a_DDR &= (KT_UINT8)~((1 << %a_RX) | (1 << %a_FAULT));
/*InitialisationCode_End*/

/*InterruptCode_Start*/
/*InterruptCode_End*/

/*Macro_ServiceHeader_Start*/
	/* Waits for a header (a break of 11 bit times at least, the sync byte 0x55 and the
	   protected identifier) and serves it: a message the slave sends gets its bytes and the
	   checksum, one it reads is read and checked. The message's number 1 to 8; 0 for a
	   header of another node or a fault, whose cause GetError tells (1 break, 2 sync,
	   3 identifier, 4 data, 5 checksum). */
	KT_UINT16 low = 0;
	KT_SINT16 got;
	KT_UINT8 m, i, pid;
	%a_Error = 0;
	while (%a_RX_LEVEL())
		;
	while (!%a_RX_LEVEL()) {
		_delay_us(10);
		if (low < 60000)
			low++;
	}
	if (low < (KT_UINT16)(11 * %a_BIT_US / 10 * 0.9)) {
		%a_Error = 1;
		return 0;
	}
	if (%a_ReadByte() != 0x55) {
		%a_Error = 2;
		return 0;
	}
	got = %a_ReadByte();
	if (got < 0) {
		%a_Error = 3;
		return 0;
	}
	pid = (KT_UINT8)got;
	for (m = 0; m < %a_COUNT; m++)
		if (%a_Messages[m].pid == pid)
			break;
	if (m == %a_COUNT)
		return 0;
	if (!%a_Messages[m].reads) {
		for (i = 0; i < %a_Messages[m].count; i++)
			%a_WriteByte(%a_Data[m][i]);
		%a_WriteByte(%a_Checksum(pid, m, %a_Messages[m].count));
		return m + 1;
	}
	for (i = 0; i < %a_Messages[m].count; i++) {
		got = %a_ReadByte();
		if (got < 0) {
			%a_Error = 4;
			return 0;
		}
		%a_Data[m][i] = (KT_UINT8)got;
	}
	got = %a_ReadByte();
	if (got < 0 || (KT_UINT8)got != %a_Checksum(pid, m, %a_Messages[m].count)) {
		%a_Error = 5;
		return 0;
	}
	return m + 1;
/*Macro_ServiceHeader_End*/

/*Macro_SetByte_Start*/
	if (Msg >= 1 && Msg <= 8 && Index < 8)
		%a_Data[Msg - 1][Index] = Data;
/*Macro_SetByte_End*/

/*Macro_GetByte_Start*/
	if (Msg >= 1 && Msg <= 8 && Index < 8)
		return %a_Data[Msg - 1][Index];
	return 0;
/*Macro_GetByte_End*/

/*Macro_GetError_Start*/
	return %a_Error;
/*Macro_GetError_End*/
