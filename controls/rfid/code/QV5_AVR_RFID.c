/* Code file of the RFID reader control QV5_AVR_RFID: a tag reader module that answers
   serial commands at 9600 baud and raises its ready line while a tag is in its field.
   It runs on a hardware UART of the target or on two pins in software.
   %a instance prefix, %b the hardware UART (0 for the software one), %c %d the TX pin's
   bit and port letter, %e %f the RX pin's, %g %h the ready pin's, %i the tag family (0
   MC200, 1 H400x, 2 Hitag1, 3 Hitag2, 4 Mifare 1K/4K, 5 ICODE). */
[Settings]
Description=RFID reader
IsAnalogue=0
MultipleAllowed=1

[Pins]
Count=3
1=RDY
2=TX
3=RX

[PinPort]
1=0
2=0
3=0

[PinDesiredBit]
1=2
2=1
3=0

[PinDirection]
1=0
2=1
3=0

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
2=1
3=0

[MacroNames]
Count=4
1=Initialise
2=TagPresent
3=ReadTag
4=GetTagByte

[MacroReturns]
1=void
2=KT_UINT8
3=KT_UINT8
4=KT_UINT8

[MacroIsPrivate]
1=0
2=0
3=0
4=0

[MacroParameters_GetTagByte]
Count=1
1=Index

[MacroParamTypes_GetTagByte]
1=KT_UINT8

[CodeBlocks]
/* The code below is no keyed section: its assignments land here, unused. */

/*DefinesCode_Start*/
#include <avr/io.h>
#include <util/delay.h>
#ifndef QVRFID_DDR_b
#define QVRFID_DDR_a DDRA
#define QVRFID_DDR_b DDRB
#define QVRFID_DDR_c DDRC
#define QVRFID_DDR_d DDRD
#define QVRFID_DDR_e DDRE
#define QVRFID_DDR_f DDRF
#define QVRFID_PORT_a PORTA
#define QVRFID_PORT_b PORTB
#define QVRFID_PORT_c PORTC
#define QVRFID_PORT_d PORTD
#define QVRFID_PORT_e PORTE
#define QVRFID_PORT_f PORTF
#define QVRFID_PIN_a PINA
#define QVRFID_PIN_b PINB
#define QVRFID_PIN_c PINC
#define QVRFID_PIN_d PIND
#define QVRFID_PIN_e PINE
#define QVRFID_PIN_f PINF
#endif
#define %a_CHANNEL %b
#define %a_TX_BIT %c
#define %a_TX_DDR QVRFID_DDR_%d
#define %a_TX_PORT QVRFID_PORT_%d
#define %a_RX_BIT %e
#define %a_RX_DDR QVRFID_DDR_%f
#define %a_RX_PIN QVRFID_PIN_%f
#define %a_RDY_BIT %g
#define %a_RDY_DDR QVRFID_DDR_%h
#define %a_RDY_PIN QVRFID_PIN_%h
#define %a_PROTOCOL %i
#define %a_BAUD 9600UL
KT_UINT8 %a_Tag[8];
#define %a_READY() ((%a_RDY_PIN >> %a_RDY_BIT) & 1)
#if %a_CHANNEL == 0
/* The software UART: 8 data bits, no parity, one stop bit, timed by delays. */
#define %a_BIT_US (1000000.0 / %a_BAUD)
static void %a_Setup(void)
{
	%a_RDY_DDR &= (KT_UINT8)~(1 << %a_RDY_BIT);
	%a_TX_PORT |= (1 << %a_TX_BIT);
	%a_TX_DDR |= (1 << %a_TX_BIT);
	%a_RX_DDR &= (KT_UINT8)~(1 << %a_RX_BIT);
}
static void %a_Put(KT_UINT8 ch)
{
	KT_UINT8 i;
	%a_TX_PORT &= (KT_UINT8)~(1 << %a_TX_BIT);
	_delay_us(%a_BIT_US);
	for (i = 0; i < 8; i++) {
		if (ch & 1)
			%a_TX_PORT |= (1 << %a_TX_BIT);
		else
			%a_TX_PORT &= (KT_UINT8)~(1 << %a_TX_BIT);
		ch >>= 1;
		_delay_us(%a_BIT_US);
	}
	%a_TX_PORT |= (1 << %a_TX_BIT);
	_delay_us(%a_BIT_US);
}
static KT_SINT16 %a_Get(void)
{
	KT_UINT16 wait;
	KT_UINT8 i, ch = 0;
	for (wait = 0; (%a_RX_PIN >> %a_RX_BIT) & 1; wait++) {
		if (wait > 50000)
			return -1;
		_delay_us(1);
	}
	_delay_us(%a_BIT_US * 1.5);
	for (i = 0; i < 8; i++) {
		ch = (KT_UINT8)((ch >> 1) | (((%a_RX_PIN >> %a_RX_BIT) & 1) << 7));
		_delay_us(%a_BIT_US);
	}
	return ch;
}
#else
#if %a_CHANNEL == 1 && defined(UDR0)
#define %a_UDR UDR0
#define %a_UCSRA UCSR0A
#define %a_UCSRB UCSR0B
#define %a_UBRRH UBRR0H
#define %a_UBRRL UBRR0L
#define %a_RXC RXC0
#define %a_UDRE UDRE0
#define %a_RXEN RXEN0
#define %a_TXEN TXEN0
#elif %a_CHANNEL == 1 && defined(UDR)
#define %a_UDR UDR
#define %a_UCSRA UCSRA
#define %a_UCSRB UCSRB
#define %a_UBRRH UBRRH
#define %a_UBRRL UBRRL
#define %a_RXC RXC
#define %a_UDRE UDRE
#define %a_RXEN RXEN
#define %a_TXEN TXEN
#elif %a_CHANNEL == 2 && defined(UDR1)
#define %a_UDR UDR1
#define %a_UCSRA UCSR1A
#define %a_UCSRB UCSR1B
#define %a_UBRRH UBRR1H
#define %a_UBRRL UBRR1L
#define %a_RXC RXC1
#define %a_UDRE UDRE1
#define %a_RXEN RXEN1
#define %a_TXEN TXEN1
#else
#error "RFID: this chip has no such hardware UART"
#endif
static void %a_Setup(void)
{
	%a_RDY_DDR &= (KT_UINT8)~(1 << %a_RDY_BIT);
	const KT_UINT16 rate = (KT_UINT16)((F_CPU + 8 * %a_BAUD) / (16 * %a_BAUD) - 1);
	%a_UBRRH = (KT_UINT8)(rate >> 8);
	%a_UBRRL = (KT_UINT8)rate;
	%a_UCSRB = (1 << %a_RXEN) | (1 << %a_TXEN);
}
static void %a_Put(KT_UINT8 ch)
{
	while (!(%a_UCSRA & (1 << %a_UDRE)))
		;
	%a_UDR = ch;
}
static KT_SINT16 %a_Get(void)
{
	KT_UINT32 wait;
	for (wait = 0; !(%a_UCSRA & (1 << %a_RXC)); wait++)
		if (wait > 200000UL)
			return -1;
	return %a_UDR;
}
#endif
/*DefinesCode_End*/

/*InitialisationCode_Start*/
	%a_Setup();
/*InitialisationCode_End*/

/*InterruptCode_Start*/
/*InterruptCode_End*/

/*Macro_Initialise_Start*/
	%a_Setup();
/*Macro_Initialise_End*/

/*Macro_TagPresent_Start*/
	return %a_READY();
/*Macro_TagPresent_End*/

/*Macro_ReadTag_Start*/
	/* The read command names the tag family; the reader answers its length and the bytes. */
	KT_SINT16 ch;
	KT_UINT8 i, length;
	%a_Put(0x52);
	%a_Put(%a_PROTOCOL);
	ch = %a_Get();
	if (ch < 0)
		return 0;
	length = (KT_UINT8)ch;
	for (i = 0; i < length; i++) {
		ch = %a_Get();
		if (ch < 0)
			return 0;
		if (i < sizeof(%a_Tag))
			%a_Tag[i] = (KT_UINT8)ch;
	}
	return 1;
/*Macro_ReadTag_End*/

/*Macro_GetTagByte_Start*/
	return Index < sizeof(%a_Tag) ? %a_Tag[Index] : 0;
/*Macro_GetTagByte_End*/
