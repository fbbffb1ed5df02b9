/* Code file of the IrDA control QV5_AVR_IrDA: an IrDA encoder chip (an MCP2120 or an MCP2150)
   on the chip's UART %b (USART0, or the one USART of a chip without numbered ones), at %l baud,
   eight data bits, no parity, one stop bit. %m 1 sends each byte received straight back (echo).
   %g 1 for hardware flow control: RTS (bit %h of port %i) is driven low while the program may
   receive, CTS (bit %j of port %k) must be low before a byte is sent. The UART's own lines
   TXD and RXD are the peripheral's, so pins 3 and 4 are never connected. A receive time-out
   of 0 does not wait, 255 waits for ever, any other value waits that many milliseconds; a
   receive that timed out gives 255. */
[Settings]
Description=IrDA
IsAnalogue=0
MultipleAllowed=0

[Pins]
Count=4
1=RTS
2=CTS
3=TXD
4=RXD

[PinPort]
1=2
2=2
3=3
4=3

[PinDesiredBit]
1=0
2=4
3=1
4=0

[PinDirection]
1=0
2=1
3=0
4=1

[PinMustUsePort]
1=0
2=0
3=0
4=0

[PinMustUsePin]
1=0
2=0
3=0
4=0

[SamePortAsPinX]
1=-1
2=-1
3=-1
4=-1

[PinValue]
1=1
2=0
3=1
4=1

[MacroNames]
Count=2
1=SendIrDAChar
2=ReceiveIrDAChar

[MacroReturns]
1=void
2=KT_UINT8

[MacroIsPrivate]
1=0
2=0

[MacroParameters_SendIrDAChar]
Count=1
1=nChar

[MacroParamTypes_SendIrDAChar]
1=KT_UINT8

[MacroParameters_ReceiveIrDAChar]
Count=1
1=nTimeout

[MacroParamTypes_ReceiveIrDAChar]
1=KT_UINT8

[CodeBlocks]
/* The code below is no keyed section: its assignments land here, unused. */

/*DefinesCode_Start*/
#include <avr/io.h>
#include <util/delay.h>
#ifndef QVIR_DDR_b
#define QVIR_DDR_a DDRA
#define QVIR_DDR_b DDRB
#define QVIR_DDR_c DDRC
#define QVIR_DDR_d DDRD
#define QVIR_DDR_e DDRE
#define QVIR_DDR_f DDRF
#define QVIR_DDR_g DDRG
#define QVIR_DDR_h DDRH
#define QVIR_DDR_j DDRJ
#define QVIR_DDR_k DDRK
#define QVIR_DDR_l DDRL
#define QVIR_PORT_a PORTA
#define QVIR_PORT_b PORTB
#define QVIR_PORT_c PORTC
#define QVIR_PORT_d PORTD
#define QVIR_PORT_e PORTE
#define QVIR_PORT_f PORTF
#define QVIR_PORT_g PORTG
#define QVIR_PORT_h PORTH
#define QVIR_PORT_j PORTJ
#define QVIR_PORT_k PORTK
#define QVIR_PORT_l PORTL
#define QVIR_PIN_a PINA
#define QVIR_PIN_b PINB
#define QVIR_PIN_c PINC
#define QVIR_PIN_d PIND
#define QVIR_PIN_e PINE
#define QVIR_PIN_f PINF
#define QVIR_PIN_g PING
#define QVIR_PIN_h PINH
#define QVIR_PIN_j PINJ
#define QVIR_PIN_k PINK
#define QVIR_PIN_l PINL
#endif
#define %a_UART %b
#define %a_BAUD %lUL
#define %a_FLOW %g
#define %a_ECHO %m
#define %a_ROUTINE static __attribute__((unused))
#if %a_BAUD == 0
#error "IrDA: the chosen encoder chip has no such baud rate"
#endif
#if %a_FLOW && ((%h) < 0 || (%j) < 0)
#error "IrDA: hardware flow control needs the RTS and CTS pins connected"
#endif
/* The UART's registers: USART0, or the unnumbered USART of an older chip. */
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
#ifdef URSEL
#define %a_URSEL_BIT (1 << URSEL)
#endif
#else
#error "IrDA: the target has no UART for the encoder chip"
#endif
#ifndef %a_URSEL_BIT
#define %a_URSEL_BIT 0
#endif
%a_ROUTINE void %a_Flow(KT_UINT8 open)
{
#if %a_FLOW
	if (open)
		QVIR_PORT_%i &= (KT_UINT8)~(1 << %h);
	else
		QVIR_PORT_%i |= (KT_UINT8)(1 << %h);
	QVIR_DDR_%i |= (KT_UINT8)(1 << %h);
#else
	(void)open;
#endif
}
%a_ROUTINE void %a_Put(KT_UINT8 data)
{
#if %a_FLOW
	QVIR_DDR_%k &= (KT_UINT8)~(1 << %j);
	while ((QVIR_PIN_%k >> %j) & 1)
		;
#endif
	while (!((%a_UCSRA >> %a_UDRE) & 1))
		;
	%a_UDR = data;
}
/* The next byte, waiting as the time-out says; 255 when none came. */
%a_ROUTINE KT_UINT8 %a_Get(KT_UINT8 timeout)
{
	KT_UINT8 data;
	KT_UINT16 waited = 0;
	%a_Flow(1);
	while (!((%a_UCSRA >> %a_RXC) & 1)) {
		if (timeout != 255) {
			if (waited >= (KT_UINT16)timeout * 100U) {
				%a_Flow(0);
				return 255;
			}
			++waited;
		}
		_delay_us(10);
	}
	%a_Flow(0);
	data = %a_UDR;
#if %a_ECHO
	%a_Put(data);
#endif
	return data;
}
/*DefinesCode_End*/

/*InitialisationCode_Start*/
	{
		KT_UINT16 ubrr = (KT_UINT16)((F_CPU + 8UL * %a_BAUD) / (16UL * %a_BAUD) - 1);
		%a_UBRRH = (KT_UINT8)(ubrr >> 8);
		%a_UBRRL = (KT_UINT8)ubrr;
		%a_UCSRC = (KT_UINT8)(%a_URSEL_BIT | (3 << %a_UCSZ0));
		%a_UCSRB = (KT_UINT8)((1 << %a_RXEN) | (1 << %a_TXEN));
	}
	%a_Flow(0);
/*InitialisationCode_End*/

/*InterruptCode_Start*/
/*InterruptCode_End*/

/*Macro_SendIrDAChar_Start*/
	%a_Put(nChar);
/*Macro_SendIrDAChar_End*/

/*Macro_ReceiveIrDAChar_Start*/
	return %a_Get(nTimeout);
/*Macro_ReceiveIrDAChar_End*/
