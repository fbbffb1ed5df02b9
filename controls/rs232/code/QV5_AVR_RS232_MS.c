/* Code file of the RS232 control QV5_AVR_RS232 for the industrial controller: its UART
   terminal is the pin the host connects (the controller's own UART code is not written yet;
   this file drives the AVR UARTs as the plain code file does). A serial link on one of the
   chip's hardware UARTs (%b 1 to 4: USART0 to USART3) or, with %b 0, a software UART whose transmit pin is
   bit %c of port %d and whose receive pin is bit %e of port %f. %l is the rate in baud, %m the
   data bits (7, 8 or 9), %n 1 when the receive macros give the 9-bit data (time-out 512)
   instead of a byte (time-out 255), %o 1 to echo each byte received, %g 1 for hardware flow
   control: RTS (bit %j of port %k) is driven low while the program may receive, CTS (bit %h
   of port %i) must be low before a byte is sent. A receive time-out of 0 does not wait, 255
   waits for ever, any other value waits that many milliseconds. The received string stops
   at the time-out or when its buffer is full. */
[Settings]
Description=RS232
IsAnalogue=0
MultipleAllowed=1

[Pins]
Count=1
1=UART

[PinPort]
1=3
2=3

[PinDesiredBit]
1=0
2=1

[PinDirection]
1=1
2=0

[PinMustUsePort]
1=0
2=0

[PinMustUsePin]
1=0
2=0

[SamePortAsPinX]
1=-1
2=-1

[PinValue]
1=1
2=1

[MacroNames]
Count=4
1=SendRS232Char
2=SendRS232String
3=ReceiveRS232Char
4=ReceiveRS232String

[MacroReturns]
1=void
2=void
3=KT_SINT16
4=KT_STRING

[MacroIsPrivate]
1=0
2=0
3=0
4=0

[MacroParameters_SendRS232Char]
Count=1
1=nChar

[MacroParamTypes_SendRS232Char]
1=KT_SINT16

[MacroParameters_SendRS232String]
Count=1
1=nText

[MacroParamTypes_SendRS232String]
1=KT_STRING

[MacroParameters_ReceiveRS232Char]
Count=1
1=nTimeout

[MacroParamTypes_ReceiveRS232Char]
1=KT_SINT16

[MacroParameters_ReceiveRS232String]
Count=2
1=NumBytes
2=nTimeout

[MacroParamTypes_ReceiveRS232String]
1=KT_SINT16
2=KT_SINT16

[CodeBlocks]
/* The code below is no keyed section: its assignments land here, unused. */

/*DefinesCode_Start*/
#include <avr/interrupt.h>
#include <avr/io.h>
#include <util/delay.h>
#ifndef QVRS_DDR_b
#define QVRS_DDR_a DDRA
#define QVRS_DDR_b DDRB
#define QVRS_DDR_c DDRC
#define QVRS_DDR_d DDRD
#define QVRS_DDR_e DDRE
#define QVRS_DDR_f DDRF
#define QVRS_DDR_g DDRG
#define QVRS_DDR_h DDRH
#define QVRS_DDR_j DDRJ
#define QVRS_DDR_k DDRK
#define QVRS_DDR_l DDRL
#define QVRS_PORT_a PORTA
#define QVRS_PORT_b PORTB
#define QVRS_PORT_c PORTC
#define QVRS_PORT_d PORTD
#define QVRS_PORT_e PORTE
#define QVRS_PORT_f PORTF
#define QVRS_PORT_g PORTG
#define QVRS_PORT_h PORTH
#define QVRS_PORT_j PORTJ
#define QVRS_PORT_k PORTK
#define QVRS_PORT_l PORTL
#define QVRS_PIN_a PINA
#define QVRS_PIN_b PINB
#define QVRS_PIN_c PINC
#define QVRS_PIN_d PIND
#define QVRS_PIN_e PINE
#define QVRS_PIN_f PINF
#define QVRS_PIN_g PING
#define QVRS_PIN_h PINH
#define QVRS_PIN_j PINJ
#define QVRS_PIN_k PINK
#define QVRS_PIN_l PINL
#endif
#ifndef QVRS_KT_STRING
#define QVRS_KT_STRING
typedef KT_CHAR* KT_STRING;
#endif
#define %a_UART %b
#define %a_BAUD %lUL
#define %a_BITS %m
#define %a_INT_RESULT %n
#define %a_ECHO %o
#define %a_FLOW %g
#define %a_TIMEOUT_VALUE (%a_INT_RESULT ? 512 : 255)
#define %a_ROUTINE static __attribute__((unused))
/* The hardware UART's registers: UARTn is USART(n-1), a chip with one unnumbered USART
   taking UART1. */
#if %a_UART == 1 && defined(UDR0)
#define %a_UDR UDR0
#define %a_UCSRA UCSR0A
#define %a_UCSRB UCSR0B
#define %a_UCSRC UCSR0C
#define %a_UBRRH UBRR0H
#define %a_UBRRL UBRR0L
#define %a_RXC RXC0
#define %a_UDRE UDRE0
#define %a_RXEN RXEN0
#define %a_TXEN TXEN0
#define %a_UCSZ0 UCSZ00
#define %a_UCSZ2 UCSZ02
#define %a_RXB8 RXB80
#define %a_TXB8 TXB80
#elif %a_UART == 1 && defined(UDR)
#define %a_UDR UDR
#define %a_UCSRA UCSRA
#define %a_UCSRB UCSRB
#define %a_UCSRC UCSRC
#define %a_UBRRH UBRRH
#define %a_UBRRL UBRRL
#define %a_RXC RXC
#define %a_UDRE UDRE
#define %a_RXEN RXEN
#define %a_TXEN TXEN
#define %a_UCSZ0 UCSZ0
#define %a_UCSZ2 UCSZ2
#define %a_RXB8 RXB8
#define %a_TXB8 TXB8
#ifdef URSEL
#define %a_URSEL_BIT (1 << URSEL)
#endif
#elif %a_UART >= 2 && %a_UART <= 4
#define %a_N_(a, n, b) a##n##b
#define %a_N(a, n, b) %a_N_(a, n, b)
#define %a_IDX (%a_UART - 1)
#if %a_UART == 2
#define %a_SFX 1
#elif %a_UART == 3
#define %a_SFX 2
#else
#define %a_SFX 3
#endif
#define %a_UDR %a_N(UDR, %a_SFX, )
#define %a_UCSRA %a_N(UCSR, %a_SFX, A)
#define %a_UCSRB %a_N(UCSR, %a_SFX, B)
#define %a_UCSRC %a_N(UCSR, %a_SFX, C)
#define %a_UBRRH %a_N(UBRR, %a_SFX, H)
#define %a_UBRRL %a_N(UBRR, %a_SFX, L)
#define %a_RXC %a_N(RXC, %a_SFX, )
#define %a_UDRE %a_N(UDRE, %a_SFX, )
#define %a_RXEN %a_N(RXEN, %a_SFX, )
#define %a_TXEN %a_N(TXEN, %a_SFX, )
#define %a_UCSZ0 %a_N(UCSZ, %a_SFX, 0)
#define %a_UCSZ2 %a_N(UCSZ, %a_SFX, 2)
#define %a_RXB8 %a_N(RXB8, %a_SFX, )
#define %a_TXB8 %a_N(TXB8, %a_SFX, )
#elif %a_UART != 0
#error "RS232: the target has no such UART"
#endif
#ifndef %a_URSEL_BIT
#define %a_URSEL_BIT 0
#endif
/* The software UART's pins and its bit time in cycles. */
#define %a_TX_DDR QVRS_DDR_%d
#define %a_TX_PORT QVRS_PORT_%d
#define %a_TX_BIT %c
#define %a_RX_DDR QVRS_DDR_%f
#define %a_RX_PORT QVRS_PORT_%f
#define %a_RX_PIN QVRS_PIN_%f
#define %a_RX_BIT %e
#define %a_BIT_CYCLES (F_CPU / %a_BAUD)
/* The bit time less the loop's own cycles (about 12 per bit). */
#define %a_BIT_DELAY() __builtin_avr_delay_cycles(%a_BIT_CYCLES > 24 ? %a_BIT_CYCLES - 12 : 12)
#define %a_HALF_DELAY() __builtin_avr_delay_cycles(%a_BIT_CYCLES > 48 ? %a_BIT_CYCLES / 2 - 12 : 12)
KT_UINT16 %a_BitCycles = (KT_UINT16)%a_BIT_CYCLES;
%a_ROUTINE KT_UINT8 %a_Ready(void)
{
#if %a_UART != 0
	return (%a_UCSRA >> %a_RXC) & 1;
#else
	return !((%a_RX_PIN >> %a_RX_BIT) & 1);
#endif
}
%a_ROUTINE void %a_Flow(KT_UINT8 open)
{
#if %a_FLOW
	QVRS_DDR_%k |= (KT_UINT8)(1 << %j);
	if (open)
		QVRS_PORT_%k &= (KT_UINT8)~(1 << %j);
	else
		QVRS_PORT_%k |= (KT_UINT8)(1 << %j);
#else
	(void)open;
#endif
}
%a_ROUTINE void %a_Put(KT_UINT16 data)
{
#if %a_FLOW
	QVRS_DDR_%i &= (KT_UINT8)~(1 << %h);
	while ((QVRS_PIN_%i >> %h) & 1)
		;
#endif
#if %a_UART != 0
	while (!((%a_UCSRA >> %a_UDRE) & 1))
		;
#if %a_BITS == 9
	if (data & 0x100)
		%a_UCSRB |= (KT_UINT8)(1 << %a_TXB8);
	else
		%a_UCSRB &= (KT_UINT8)~(1 << %a_TXB8);
#endif
	%a_UDR = (KT_UINT8)data;
#else
	KT_UINT8 sreg = SREG, i;
	cli();
	%a_TX_PORT &= (KT_UINT8)~(1 << %a_TX_BIT);
	%a_BIT_DELAY();
	for (i = 0; i < %a_BITS; ++i) {
		if (data & 1)
			%a_TX_PORT |= (KT_UINT8)(1 << %a_TX_BIT);
		else
			%a_TX_PORT &= (KT_UINT8)~(1 << %a_TX_BIT);
		data >>= 1;
		%a_BIT_DELAY();
	}
	%a_TX_PORT |= (KT_UINT8)(1 << %a_TX_BIT);
	%a_BIT_DELAY();
	SREG = sreg;
#endif
}
/* The next data word, waiting as the time-out says; %a_TIMEOUT_VALUE when none came. */
%a_ROUTINE KT_SINT16 %a_Get(KT_SINT16 timeout)
{
	KT_UINT16 data = 0;
	KT_UINT16 waited = 0;
	%a_Flow(1);
	while (!%a_Ready()) {
		if (timeout != 255) {
			if (waited >= (KT_UINT16)timeout * 100U) {
				%a_Flow(0);
				return %a_TIMEOUT_VALUE;
			}
			++waited;
		}
		_delay_us(10);
	}
	%a_Flow(0);
#if %a_UART != 0
#if %a_BITS == 9
	data = (KT_UINT16)(((%a_UCSRB >> %a_RXB8) & 1) << 8);
#endif
	data |= %a_UDR;
#else
	{
		KT_UINT8 sreg = SREG, i;
		cli();
		%a_HALF_DELAY();
		for (i = 0; i < %a_BITS; ++i) {
			%a_BIT_DELAY();
			if ((%a_RX_PIN >> %a_RX_BIT) & 1)
				data |= (KT_UINT16)(1U << i);
		}
		%a_BIT_DELAY();
		SREG = sreg;
	}
#endif
#if %a_ECHO
	%a_Put(data);
#endif
	return %a_INT_RESULT ? (KT_SINT16)data : (KT_SINT16)(data & 0xFF);
}
/*DefinesCode_End*/

/*InitialisationCode_Start*/
#if %a_UART != 0
	{
		KT_UINT16 ubrr = (KT_UINT16)((F_CPU + 8UL * %a_BAUD) / (16UL * %a_BAUD) - 1);
		%a_UBRRH = (KT_UINT8)(ubrr >> 8);
		%a_UBRRL = (KT_UINT8)ubrr;
		%a_UCSRC = (KT_UINT8)(%a_URSEL_BIT | ((%a_BITS == 7 ? 2 : 3) << %a_UCSZ0));
		%a_UCSRB = (KT_UINT8)((1 << %a_RXEN) | (1 << %a_TXEN) | (%a_BITS == 9 ? (1 << %a_UCSZ2) : 0));
	}
#else
	%a_TX_PORT |= (KT_UINT8)(1 << %a_TX_BIT);
	%a_TX_DDR |= (KT_UINT8)(1 << %a_TX_BIT);
	%a_RX_DDR &= (KT_UINT8)~(1 << %a_RX_BIT);
	%a_RX_PORT |= (KT_UINT8)(1 << %a_RX_BIT);
#endif
	%a_Flow(0);
/*InitialisationCode_End*/

/*InterruptCode_Start*/
/*InterruptCode_End*/

/*Macro_SendRS232Char_Start*/
	%a_Put((KT_UINT16)nChar);
/*Macro_SendRS232Char_End*/

/*Macro_SendRS232String_Start*/
	KT_UINT8 i;
	for (i = 0; i < MSZ_nText && nText[i]; ++i)
		%a_Put((KT_UINT8)nText[i]);
/*Macro_SendRS232String_End*/

/*Macro_ReceiveRS232Char_Start*/
	return %a_Get(nTimeout);
/*Macro_ReceiveRS232Char_End*/

/*Macro_ReceiveRS232String_Start*/
	KT_UINT8 i = 0;
	if (QVR_RETVAL_SIZE == 0)
		return;
	while (i < NumBytes && i + 1 < QVR_RETVAL_SIZE) {
		KT_SINT16 c = %a_Get(nTimeout);
		if (c == %a_TIMEOUT_VALUE)
			break;
		QVR_RETVAL[i++] = (KT_CHAR)c;
	}
	QVR_RETVAL[i] = 0;
/*Macro_ReceiveRS232String_End*/
