/* Code file of the MIDI control QV5_AVR_MIDI: a MIDI port on the target's serial port at the
   MIDI rate of 31250 bits per second, eight data bits, no parity, one stop bit. %a is the
   instance's prefix, %b is 0, %c and %d the bit and port letter of the MIDI out pin (the
   serial port's transmit pin), %e and %f those of the MIDI in pin (its receive pin). */
[Settings]
Description=MIDI interface
IsAnalogue=0
MultipleAllowed=0

[Pins]
Count=2
1=MIDI Out
2=MIDI In

[PinPort]
1=3
2=3

[PinDesiredBit]
1=1
2=0

[PinDirection]
1=1
2=2

[PinMustUsePort]
1=0
2=0

[PinMustUsePin]
1=0
2=0

[SamePortAsPinX]
1=-1
2=0

[PinValue]
1=1
2=1

[MacroNames]
Count=7
1=NoteOn
2=NoteOff
3=ControlChange
4=ProgramChange
5=SendByte
6=DataReady
7=ReceiveByte

[MacroReturns]
1=void
2=void
3=void
4=void
5=void
6=KT_UINT8
7=KT_UINT8

[MacroIsPrivate]
1=0
2=0
3=0
4=0
5=0
6=0
7=0

[MacroParameters_NoteOn]
Count=3
1=Channel
2=Note
3=Velocity

[MacroParamTypes_NoteOn]
1=KT_UINT8
2=KT_UINT8
3=KT_UINT8

[MacroParameters_NoteOff]
Count=3
1=Channel
2=Note
3=Velocity

[MacroParamTypes_NoteOff]
1=KT_UINT8
2=KT_UINT8
3=KT_UINT8

[MacroParameters_ControlChange]
Count=3
1=Channel
2=Control
3=Value

[MacroParamTypes_ControlChange]
1=KT_UINT8
2=KT_UINT8
3=KT_UINT8

[MacroParameters_ProgramChange]
Count=2
1=Channel
2=Program

[MacroParamTypes_ProgramChange]
1=KT_UINT8
2=KT_UINT8

[MacroParameters_SendByte]
Count=1
1=Data

[MacroParamTypes_SendByte]
1=KT_UINT8

[CodeBlocks]
/* The code below is no keyed section: its assignments land here, unused. */

/*DefinesCode_Start*/
#ifndef QVMIDI_DDR_b
#define QVMIDI_DDR_a DDRA
#define QVMIDI_DDR_b DDRB
#define QVMIDI_DDR_c DDRC
#define QVMIDI_DDR_d DDRD
#define QVMIDI_DDR_e DDRE
#define QVMIDI_DDR_f DDRF
#define QVMIDI_DDR_g DDRG
#define QVMIDI_DDR_h DDRH
#define QVMIDI_DDR_j DDRJ
#define QVMIDI_DDR_k DDRK
#define QVMIDI_DDR_l DDRL
#define QVMIDI_PORT_a PORTA
#define QVMIDI_PORT_b PORTB
#define QVMIDI_PORT_c PORTC
#define QVMIDI_PORT_d PORTD
#define QVMIDI_PORT_e PORTE
#define QVMIDI_PORT_f PORTF
#define QVMIDI_PORT_g PORTG
#define QVMIDI_PORT_h PORTH
#define QVMIDI_PORT_j PORTJ
#define QVMIDI_PORT_k PORTK
#define QVMIDI_PORT_l PORTL
#define QVMIDI_PIN_a PINA
#define QVMIDI_PIN_b PINB
#define QVMIDI_PIN_c PINC
#define QVMIDI_PIN_d PIND
#define QVMIDI_PIN_e PINE
#define QVMIDI_PIN_f PINF
#define QVMIDI_PIN_g PING
#define QVMIDI_PIN_h PINH
#define QVMIDI_PIN_j PINJ
#define QVMIDI_PIN_k PINK
#define QVMIDI_PIN_l PINL
#endif
#define %a_BAUD 31250UL
#define %a_CHANNEL_BASE %b
#ifdef UDR0
#define %a_UDR UDR0
#define %a_UCSRA UCSR0A
#define %a_UCSRB UCSR0B
#define %a_UCSRC UCSR0C
#define %a_UBRR UBRR0
#define %a_UDRE (1 << UDRE0)
#define %a_RXC (1 << RXC0)
#define %a_ENABLE ((1 << TXEN0) | (1 << RXEN0))
#define %a_FRAME ((1 << UCSZ01) | (1 << UCSZ00))
#elif defined(UDR)
#define %a_UDR UDR
#define %a_UCSRA UCSRA
#define %a_UCSRB UCSRB
#define %a_UCSRC UCSRC
#define %a_UBRR UBRRL
#define %a_UDRE (1 << UDRE)
#define %a_RXC (1 << RXC)
#define %a_ENABLE ((1 << TXEN) | (1 << RXEN))
#ifdef URSEL
#define %a_FRAME ((1 << URSEL) | (1 << UCSZ1) | (1 << UCSZ0))
#else
#define %a_FRAME ((1 << UCSZ1) | (1 << UCSZ0))
#endif
#else
#error "MIDI: this chip has no UART"
#endif
static void %a_Put(KT_UINT8 data)
{
	while (!(%a_UCSRA & %a_UDRE))
		;
	%a_UDR = data;
}
/* A channel message: the status of its kind on channel 1 to 16, then its data bytes. */
static void %a_Message(KT_UINT8 status, KT_UINT8 channel, KT_UINT8 first, KT_UINT8 second, KT_UINT8 count)
{
	%a_Put((KT_UINT8)(status | ((channel - 1 - %a_CHANNEL_BASE) & 0x0F)));
	%a_Put(first & 0x7F);
	if (count > 1)
		%a_Put(second & 0x7F);
}
/*DefinesCode_End*/

/*InitialisationCode_Start*/
	QVMIDI_DDR_%d |= (KT_UINT8)(1 << %c);
	QVMIDI_DDR_%f &= (KT_UINT8)~(1 << %e);
	%a_UBRR = (KT_UINT16)(F_CPU / 16 / %a_BAUD - 1);
	%a_UCSRC = %a_FRAME;
	%a_UCSRB = %a_ENABLE;
/*InitialisationCode_End*/

/*InterruptCode_Start*/
/*InterruptCode_End*/

/*Macro_NoteOn_Start*/
	%a_Message(0x90, Channel, Note, Velocity, 2);
/*Macro_NoteOn_End*/

/*Macro_NoteOff_Start*/
	%a_Message(0x80, Channel, Note, Velocity, 2);
/*Macro_NoteOff_End*/

/*Macro_ControlChange_Start*/
	%a_Message(0xB0, Channel, Control, Value, 2);
/*Macro_ControlChange_End*/

/*Macro_ProgramChange_Start*/
	%a_Message(0xC0, Channel, Program, 0, 1);
/*Macro_ProgramChange_End*/

/*Macro_SendByte_Start*/
	%a_Put(Data);
/*Macro_SendByte_End*/

/*Macro_DataReady_Start*/
	return (%a_UCSRA & %a_RXC) ? 1 : 0;
/*Macro_DataReady_End*/

/*Macro_ReceiveByte_Start*/
	/* Waits for the next byte. */
	while (!(%a_UCSRA & %a_RXC))
		;
	return %a_UDR;
/*Macro_ReceiveByte_End*/
