/* Code file of the Zigbee control QV5_AVR_Zigbee: a Zigbee module on the chip's first UART
   at 9600 baud, set up by Configure with the control's settings: %b the device name (%l the
   length of its command), %c the function, %d the PAN id, %e the join notification, %f the
   node join time, %g the maximum hops, %i the channels scanned, %j the scan duration, %k the
   sleep node buffer time, all but %b and %c in hexadecimal; %h 1 for verbose mode. Pins: RTS
   (%n/%o its bit and port) and CTS (%p/%q), used when %m is 1, and the module's sleep pin
   (%r/%s). %a is the instance's prefix. */
[Settings]
Description=Zigbee module
IsAnalogue=0
MultipleAllowed=0

[Pins]
Count=3
1=RTS
2=CTS
3=Sleep

[PinPort]
1=0
2=0
3=0

[PinDesiredBit]
1=0
2=1
3=2

[PinDirection]
1=1
2=0
3=1

[PinMustUsePort]
1=0
2=0
3=0

[PinMustUsePin]
1=0
2=0
3=0

[SamePortAsPinX]
1=-1
2=-1
3=-1

[PinValue]
1=0
2=0
3=0

[MacroNames]
Count=4
1=Configure
2=SendByte
3=ReceiveByte
4=Sleep

[MacroReturns]
1=void
2=void
3=KT_UINT8
4=void

[MacroIsPrivate]
1=0
2=0
3=0
4=0

[MacroParameters_SendByte]
Count=1
1=Data

[MacroParamTypes_SendByte]
1=KT_UINT8

[MacroParameters_Sleep]
Count=1
1=On

[MacroParamTypes_Sleep]
1=KT_UINT8

[CodeBlocks]
/* The code below is no keyed section. */

/*DefinesCode_Start*/
#include <avr/pgmspace.h>
#include <util/delay.h>
#ifndef QVZB_DDR_b
#define QVZB_DDR_a DDRA
#define QVZB_DDR_b DDRB
#define QVZB_DDR_c DDRC
#define QVZB_DDR_d DDRD
#define QVZB_DDR_e DDRE
#define QVZB_DDR_f DDRF
#define QVZB_DDR_g DDRG
#define QVZB_DDR_h DDRH
#define QVZB_PORT_a PORTA
#define QVZB_PORT_b PORTB
#define QVZB_PORT_c PORTC
#define QVZB_PORT_d PORTD
#define QVZB_PORT_e PORTE
#define QVZB_PORT_f PORTF
#define QVZB_PORT_g PORTG
#define QVZB_PORT_h PORTH
#define QVZB_PIN_a PINA
#define QVZB_PIN_b PINB
#define QVZB_PIN_c PINC
#define QVZB_PIN_d PIND
#define QVZB_PIN_e PINE
#define QVZB_PIN_f PINF
#define QVZB_PIN_g PING
#define QVZB_PIN_h PINH
#endif
#define %a_BAUD 9600UL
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
#error "Zigbee: this chip has no UART"
#endif
#define %a_FLOW %m
#define %a_VERBOSE %h
#define %a_SLEEP_DDR QVZB_DDR_%s
#define %a_SLEEP_PORT QVZB_PORT_%s
#define %a_SLEEP_BIT %r
#if %a_FLOW
#define %a_RTS_DDR QVZB_DDR_%o
#define %a_RTS_PORT QVZB_PORT_%o
#define %a_RTS_BIT %n
#define %a_CTS_PIN QVZB_PIN_%q
#define %a_CTS_BIT %p
#endif
/* The device name's command, checked to be %l bytes long, then the network settings. */
static const char %a_Name[] PROGMEM = "ATNI%b\r";
typedef char %a_NameLength[(sizeof(%a_Name) - 1 == %l) ? 1 : -1];
static const char %a_Settings[] PROGMEM =
	"ATCE%c\rATID%d\rATJN%e\rATNJ%f\rATNH%g\rATSC%i\rATSD%j\rATSP%k\rATCN\r";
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
	%a_SLEEP_PORT &= (KT_UINT8)~(1 << %a_SLEEP_BIT);
	%a_SLEEP_DDR |= (KT_UINT8)(1 << %a_SLEEP_BIT);
#if %a_FLOW
	%a_RTS_PORT &= (KT_UINT8)~(1 << %a_RTS_BIT);
	%a_RTS_DDR |= (KT_UINT8)(1 << %a_RTS_BIT);
#endif
/*InitialisationCode_End*/

/*InterruptCode_Start*/
/*InterruptCode_End*/

/*Macro_Configure_Start*/
	/* Command mode: a second of silence either side of the escape. */
	_delay_ms(1100);
	%a_PutText(PSTR("+++"));
	_delay_ms(1100);
	%a_PutText(%a_Name);
	%a_PutText(%a_Settings);
/*Macro_Configure_End*/

/*Macro_SendByte_Start*/
	%a_Put(Data);
/*Macro_SendByte_End*/

/*Macro_ReceiveByte_Start*/
	KT_UINT16 wait;
	for (wait = 0; wait < 10000; wait++) {
		if (%a_UCSRA & (1 << %a_RXC))
			return %a_UDR;
		_delay_us(10);
	}
	return 255;
/*Macro_ReceiveByte_End*/

/*Macro_Sleep_Start*/
	if (On)
		%a_SLEEP_PORT |= (KT_UINT8)(1 << %a_SLEEP_BIT);
	else
		%a_SLEEP_PORT &= (KT_UINT8)~(1 << %a_SLEEP_BIT);
/*Macro_Sleep_End*/
