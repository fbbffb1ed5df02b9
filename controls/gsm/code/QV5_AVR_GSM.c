/* Code file of the GSM control QV5_AVR_GSM: a GSM modem on a UART at 9600 baud, a hardware
   UART (%b its channel, 1 to 4) or a software one on the TX and RX pins (%b 0), with optional
   flow control (%g) on the RTS and CTS pins, and up to four command scripts (%m in use) that
   SendScript sends. %a is the instance's prefix; %h/%i the RTS pin's bit and port, %j/%k the
   CTS pin's, %c/%d the software TX pin's, %e/%f the software RX pin's; %l 1 for the modem's
   echo on; %n to %q the scripts' literals. */
[Settings]
Description=GSM modem
IsAnalogue=0
MultipleAllowed=0

[Pins]
Count=4
1=RTS
2=CTS
3=TX
4=RX

[PinPort]
1=0
2=0
3=0
4=0

[PinDesiredBit]
1=0
2=1
3=2
4=3

[PinDirection]
1=1
2=0
3=1
4=0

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
1=0
2=0
3=1
4=1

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
#include <avr/interrupt.h>
#include <avr/pgmspace.h>
#include <util/delay.h>
#ifndef QVGSM_DDR_b
#define QVGSM_PASTE(a, b) a##b
#define QVGSM_CAT(a, b) QVGSM_PASTE(a, b)
#define QVGSM_PASTE3(a, b, c) a##b##c
#define QVGSM_CAT3(a, b, c) QVGSM_PASTE3(a, b, c)
#define QVGSM_DDR_a DDRA
#define QVGSM_DDR_b DDRB
#define QVGSM_DDR_c DDRC
#define QVGSM_DDR_d DDRD
#define QVGSM_DDR_e DDRE
#define QVGSM_DDR_f DDRF
#define QVGSM_DDR_g DDRG
#define QVGSM_DDR_h DDRH
#define QVGSM_DDR_j DDRJ
#define QVGSM_DDR_k DDRK
#define QVGSM_DDR_l DDRL
#define QVGSM_PORT_a PORTA
#define QVGSM_PORT_b PORTB
#define QVGSM_PORT_c PORTC
#define QVGSM_PORT_d PORTD
#define QVGSM_PORT_e PORTE
#define QVGSM_PORT_f PORTF
#define QVGSM_PORT_g PORTG
#define QVGSM_PORT_h PORTH
#define QVGSM_PORT_j PORTJ
#define QVGSM_PORT_k PORTK
#define QVGSM_PORT_l PORTL
#define QVGSM_PIN_a PINA
#define QVGSM_PIN_b PINB
#define QVGSM_PIN_c PINC
#define QVGSM_PIN_d PIND
#define QVGSM_PIN_e PINE
#define QVGSM_PIN_f PINF
#define QVGSM_PIN_g PING
#define QVGSM_PIN_h PINH
#define QVGSM_PIN_j PINJ
#define QVGSM_PIN_k PINK
#define QVGSM_PIN_l PINL
#endif
#define %a_CHANNEL %b
#define %a_FLOW %g
#define %a_SCRIPTS %m
#define %a_BAUD 9600UL
/* The scripts in program memory, each a modem command a line ended by a carriage return. */
static const char %a_Script1[] PROGMEM = "%n";
static const char %a_Script2[] PROGMEM = "%o";
static const char %a_Script3[] PROGMEM = "%p";
static const char %a_Script4[] PROGMEM = "%q";
static const char %a_Echo[] PROGMEM = "ATE%l\r";
#define QVGSM_NOPORT_0 1
#if %a_FLOW && (defined(QVGSM_NOPORT_%i) || defined(QVGSM_NOPORT_%k))
#error "Error: connect the GSM modem's RTS and CTS pins, or turn its hardware flow control off"
#endif
#if %a_CHANNEL == 0 && (defined(QVGSM_NOPORT_%d) || defined(QVGSM_NOPORT_%f))
#error "Error: connect the GSM modem's TX and RX pins for the software UART"
#endif
#if %a_FLOW
/* RTS held low: the target takes data; the modem holds CTS low while it does. */
#define %a_RTS_DDR QVGSM_DDR_%i
#define %a_RTS_PORT QVGSM_PORT_%i
#define %a_RTS_BIT %h
#define %a_CTS_PIN QVGSM_PIN_%k
#define %a_CTS_BIT %j
#endif
#if %a_CHANNEL == 0
#define %a_TX_DDR QVGSM_DDR_%d
#define %a_TX_PORT QVGSM_PORT_%d
#define %a_TX_BIT %c
#define %a_RX_PIN QVGSM_PIN_%f
#define %a_RX_BIT %e
#define %a_BIT_US (1000000.0 / %a_BAUD)
#else
#if %a_CHANNEL == 1
#define %a_U 0
#elif %a_CHANNEL == 2
#define %a_U 1
#elif %a_CHANNEL == 3
#define %a_U 2
#else
#define %a_U 3
#endif
#if (%a_CHANNEL == 1 && !defined(UDR0) && !defined(UDR)) || (%a_CHANNEL == 2 && !defined(UDR1)) || \
    (%a_CHANNEL == 3 && !defined(UDR2)) || (%a_CHANNEL >= 4 && !defined(UDR3))
#error "GSM: this chip has no such hardware UART"
#elif %a_CHANNEL == 1 && !defined(UDR0)
/* The unnumbered USART: URSEL, where the chip has it, selects UCSRC. */
#define %a_UDR UDR
#define %a_UCSRA UCSRA
#define %a_UCSRB UCSRB
#define %a_UCSRC UCSRC
#define %a_UBRRH UBRRH
#define %a_UBRRL UBRRL
#define %a_UDRE UDRE
#define %a_RXC RXC
#define %a_RXEN RXEN
#define %a_TXEN TXEN
#ifdef URSEL
#define %a_FRAME ((1 << URSEL) | (3 << UCSZ0))
#else
#define %a_FRAME (3 << UCSZ0)
#endif
#else
#define %a_UDR QVGSM_CAT(UDR, %a_U)
#define %a_UCSRA QVGSM_CAT3(UCSR, %a_U, A)
#define %a_UCSRB QVGSM_CAT3(UCSR, %a_U, B)
#define %a_UCSRC QVGSM_CAT3(UCSR, %a_U, C)
#define %a_UBRRH QVGSM_CAT3(UBRR, %a_U, H)
#define %a_UBRRL QVGSM_CAT3(UBRR, %a_U, L)
#define %a_UDRE QVGSM_CAT(UDRE, %a_U)
#define %a_RXC QVGSM_CAT(RXC, %a_U)
#define %a_RXEN QVGSM_CAT(RXEN, %a_U)
#define %a_TXEN QVGSM_CAT(TXEN, %a_U)
#define %a_FRAME (3 << QVGSM_CAT3(UCSZ, %a_U, 0))
#endif
#define %a_UBRR_VALUE ((F_CPU + %a_BAUD * 8UL) / (%a_BAUD * 16UL) - 1UL)
#endif
static void %a_Put(KT_UINT8 data)
{
#if %a_FLOW
	KT_UINT16 wait;
	/* At most 100 ms for the modem's CTS before the byte goes anyway. */
	for (wait = 0; wait < 10000 && (%a_CTS_PIN & (1 << %a_CTS_BIT)); wait++)
		_delay_us(10);
#endif
#if %a_CHANNEL == 0
	{
		KT_UINT8 sreg = SREG, i;
		cli();
		%a_TX_PORT &= (KT_UINT8)~(1 << %a_TX_BIT);
		_delay_us(%a_BIT_US);
		for (i = 0; i < 8; i++) {
			if (data & 1)
				%a_TX_PORT |= (KT_UINT8)(1 << %a_TX_BIT);
			else
				%a_TX_PORT &= (KT_UINT8)~(1 << %a_TX_BIT);
			data >>= 1;
			_delay_us(%a_BIT_US);
		}
		%a_TX_PORT |= (KT_UINT8)(1 << %a_TX_BIT);
		SREG = sreg;
		_delay_us(%a_BIT_US);
	}
#else
	while (!(%a_UCSRA & (1 << %a_UDRE)))
		;
	%a_UDR = data;
#endif
}
/* A byte from the modem, or 255 after 100 ms without one. */
static KT_UINT8 %a_Get(void)
{
	KT_UINT16 wait;
#if %a_CHANNEL == 0
	KT_UINT8 data = 0, i, sreg;
	for (wait = 0; wait < 50000 && (%a_RX_PIN & (1 << %a_RX_BIT)); wait++)
		_delay_us(2);
	if (wait == 50000)
		return 255;
	sreg = SREG;
	cli();
	_delay_us(%a_BIT_US * 1.5);
	for (i = 0; i < 8; i++) {
		data >>= 1;
		if (%a_RX_PIN & (1 << %a_RX_BIT))
			data |= 0x80;
		_delay_us(%a_BIT_US);
	}
	SREG = sreg;
	return data;
#else
	for (wait = 0; wait < 10000; wait++) {
		if (%a_UCSRA & (1 << %a_RXC))
			return %a_UDR;
		_delay_us(10);
	}
	return 255;
#endif
}
static void %a_PutText(const char* text)
{
	char c;
	while ((c = (char)pgm_read_byte(text++)) != 0)
		%a_Put((KT_UINT8)c);
}
/*DefinesCode_End*/

/*InitialisationCode_Start*/
#if %a_CHANNEL == 0
	%a_TX_PORT |= (KT_UINT8)(1 << %a_TX_BIT);
	%a_TX_DDR |= (KT_UINT8)(1 << %a_TX_BIT);
#else
	%a_UBRRH = (KT_UINT8)(%a_UBRR_VALUE >> 8);
	%a_UBRRL = (KT_UINT8)%a_UBRR_VALUE;
	%a_UCSRB = (KT_UINT8)((1 << %a_RXEN) | (1 << %a_TXEN));
	%a_UCSRC = (KT_UINT8)%a_FRAME;
#endif
#if %a_FLOW
	%a_RTS_PORT &= (KT_UINT8)~(1 << %a_RTS_BIT);
	%a_RTS_DDR |= (KT_UINT8)(1 << %a_RTS_BIT);
#endif
	%a_PutText(%a_Echo);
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
