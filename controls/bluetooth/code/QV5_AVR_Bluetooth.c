/* Code file of the Bluetooth control QV5_AVR_Bluetooth: a Bluetooth module on the chip's
   first hardware UART (%b) at %l baud, with optional flow control (%g) on the RTS pin (%j/%k
   its bit and port) and the CTS pin (%h/%i), and up to four command scripts (%m in use, %n to
   %q their literals) that SendScript sends. %a is the instance's prefix. */
[Settings]
Description=Bluetooth module
IsAnalogue=0
MultipleAllowed=0

[Pins]
Count=2
1=RTS
2=CTS

[PinPort]
1=3
2=3

[PinDesiredBit]
1=5
2=4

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
1=0
2=0

[MacroNames]
Count=3
1=SendScript
2=SendByte
3=ReceiveByte

[MacroReturns]
1=void
2=void
3=KT_UINT8

[MacroIsPrivate]
1=0
2=0
3=0

[MacroParameters_SendScript]
Count=1
1=Script

[MacroParamTypes_SendScript]
1=KT_UINT8

[MacroParameters_SendByte]
Count=1
1=Data

[MacroParamTypes_SendByte]
1=KT_UINT8

[CodeBlocks]
/* The code below is no keyed section. */

/*DefinesCode_Start*/
#include <avr/pgmspace.h>
#include <util/delay.h>
#ifndef QVBT_DDR_b
#define QVBT_PASTE(a, b) a##b
#define QVBT_CAT(a, b) QVBT_PASTE(a, b)
#define QVBT_DDR_a DDRA
#define QVBT_DDR_b DDRB
#define QVBT_DDR_c DDRC
#define QVBT_DDR_d DDRD
#define QVBT_DDR_e DDRE
#define QVBT_DDR_f DDRF
#define QVBT_DDR_g DDRG
#define QVBT_DDR_h DDRH
#define QVBT_DDR_j DDRJ
#define QVBT_DDR_k DDRK
#define QVBT_DDR_l DDRL
#define QVBT_PORT_a PORTA
#define QVBT_PORT_b PORTB
#define QVBT_PORT_c PORTC
#define QVBT_PORT_d PORTD
#define QVBT_PORT_e PORTE
#define QVBT_PORT_f PORTF
#define QVBT_PORT_g PORTG
#define QVBT_PORT_h PORTH
#define QVBT_PORT_j PORTJ
#define QVBT_PORT_k PORTK
#define QVBT_PORT_l PORTL
#define QVBT_PIN_a PINA
#define QVBT_PIN_b PINB
#define QVBT_PIN_c PINC
#define QVBT_PIN_d PIND
#define QVBT_PIN_e PINE
#define QVBT_PIN_f PINF
#define QVBT_PIN_g PING
#define QVBT_PIN_h PINH
#define QVBT_PIN_j PINJ
#define QVBT_PIN_k PINK
#define QVBT_PIN_l PINL
#endif
#define %a_FLOW %g
#define %a_SCRIPTS %m
#define %a_BAUD %lUL
#define %a_UBRR_VALUE ((F_CPU + %a_BAUD * 8UL) / (%a_BAUD * 16UL) - 1UL)
/* The first UART by the chip's names: USART0's, or the unnumbered USART's (URSEL selects UCSRC). */
#if defined(UDR0)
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
#define %a_FRAME (3 << UCSZ00)
#elif defined(UDR)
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
#ifdef URSEL
#define %a_FRAME ((1 << URSEL) | (3 << UCSZ0))
#else
#define %a_FRAME (3 << UCSZ0)
#endif
#else
#error "Bluetooth: this chip has no UART"
#endif
#define QVBT_NOPORT_0 1
#if %a_FLOW && (defined(QVBT_NOPORT_%k) || defined(QVBT_NOPORT_%i))
#error "Error: connect the Bluetooth module's RTS and CTS pins, or turn its hardware flow control off"
#endif
static const char %a_Script1[] PROGMEM = "%n";
static const char %a_Script2[] PROGMEM = "%o";
static const char %a_Script3[] PROGMEM = "%p";
static const char %a_Script4[] PROGMEM = "%q";
#if %a_FLOW
#define %a_RTS_DDR QVBT_DDR_%k
#define %a_RTS_PORT QVBT_PORT_%k
#define %a_RTS_BIT %j
#define %a_CTS_PIN QVBT_PIN_%i
#define %a_CTS_BIT %h
#endif
static void %a_Put(KT_UINT8 data)
{
#if %a_FLOW
	KT_UINT16 wait;
	for (wait = 0; wait < 10000 && (%a_CTS_PIN & (1 << %a_CTS_BIT)); wait++)
		_delay_us(10);
#endif
	while (!(%a_UCSRA & (1 << %a_UDRE)))
		;
	%a_UDR = data;
}
static KT_UINT8 %a_Get(void)
{
	KT_UINT16 wait;
	for (wait = 0; wait < 10000; wait++) {
		if (%a_UCSRA & (1 << %a_RXC))
			return %a_UDR;
		_delay_us(10);
	}
	return 255;
}
static void %a_PutText(const char* text)
{
	char c;
	while ((c = (char)pgm_read_byte(text++)) != 0)
		%a_Put((KT_UINT8)c);
}
/*DefinesCode_End*/

/*InitialisationCode_Start*/
	%a_UBRRH = (KT_UINT8)(%a_UBRR_VALUE >> 8);
	%a_UBRRL = (KT_UINT8)%a_UBRR_VALUE;
	%a_UCSRB = (KT_UINT8)((1 << %a_RXEN) | (1 << %a_TXEN));
	%a_UCSRC = (KT_UINT8)%a_FRAME;
#if %a_FLOW
	%a_RTS_PORT &= (KT_UINT8)~(1 << %a_RTS_BIT);
	%a_RTS_DDR |= (KT_UINT8)(1 << %a_RTS_BIT);
#endif
/*InitialisationCode_End*/

/*InterruptCode_Start*/
/*InterruptCode_End*/

/*Macro_SendScript_Start*/
	if (Script < 1 || Script > %a_SCRIPTS)
		return;
	if (Script == 1)
		%a_PutText(%a_Script1);
	else if (Script == 2)
		%a_PutText(%a_Script2);
	else if (Script == 3)
		%a_PutText(%a_Script3);
	else
		%a_PutText(%a_Script4);
/*Macro_SendScript_End*/

/*Macro_SendByte_Start*/
	%a_Put(Data);
/*Macro_SendByte_End*/

/*Macro_ReceiveByte_Start*/
	return %a_Get();
/*Macro_ReceiveByte_End*/
