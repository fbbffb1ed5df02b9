/* Code file of the servo control QV5_AVR_Servo: up to eight hobby servos, channel i driven by a
   pulse on its pin once every 20 ms frame (eight slots of 2.5 ms, one per channel, timed by
   timer 1 in CTC mode). A channel's pulse lasts its trim (200 = 1 ms, 5 = 25 us) plus its
   position 0 to 255 times 1000/255 us, in cycles trim x %i / 64 + position x %i x 25 / 2040
   (%i: the cycles of 320 us). %a and %b are the high part and low byte of the cycles of 625 us,
   %f the number of channels, %g the pins' bits, %h the channels' trims, %j to %q the channels'
   port letters and %r the instance's prefix. */
[Settings]
Description=Servo motor controller
IsAnalogue=0
MultipleAllowed=0

[Pins]
Count=8
1=Servo 0
2=Servo 1
3=Servo 2
4=Servo 3
5=Servo 4
6=Servo 5
7=Servo 6
8=Servo 7

[PinPort]
1=1
2=1
3=1
4=1
5=1
6=1
7=1
8=1

[PinDesiredBit]
1=0
2=1
3=2
4=3
5=4
6=5
7=6
8=7

[PinDirection]
1=1
2=1
3=1
4=1
5=1
6=1
7=1
8=1

[PinMustUsePort]
1=0
2=0
3=0
4=0
5=0
6=0
7=0
8=0

[PinMustUsePin]
1=0
2=0
3=0
4=0
5=0
6=0
7=0
8=0

[SamePortAsPinX]
1=-1
2=-1
3=-1
4=-1
5=-1
6=-1
7=-1
8=-1

[PinValue]
1=0
2=0
3=0
4=0
5=0
6=0
7=0
8=0

[MacroNames]
Count=6
1=Servo_Enable
2=Servo_Disable
3=Servo_SetPosition
4=Servo_GetPosition
5=Servo_MoveToPosition
6=Servo_SetPositionWait

[MacroReturns]
1=void
2=void
3=void
4=KT_UINT8
5=KT_UINT8
6=void

[MacroIsPrivate]
1=0
2=0
3=0
4=0
5=0
6=0

[MacroParameters_Servo_SetPosition]
Count=2
1=Channel
2=Position

[MacroParamTypes_Servo_SetPosition]
1=KT_UINT8
2=KT_UINT8

[MacroParameters_Servo_GetPosition]
Count=1
1=Channel

[MacroParamTypes_Servo_GetPosition]
1=KT_UINT8

[MacroParameters_Servo_MoveToPosition]
Count=2
1=Channel
2=Position

[MacroParamTypes_Servo_MoveToPosition]
1=KT_UINT8
2=KT_UINT8

[MacroParameters_Servo_SetPositionWait]
Count=2
1=Channel
2=Position

[MacroParamTypes_Servo_SetPositionWait]
1=KT_UINT8
2=KT_UINT8

[CodeBlocks]
/* The code below is no keyed section. */

/*DefinesCode_Start*/
#include <avr/interrupt.h>
#include <util/delay.h>
#ifndef QVSV_NOPORT
#define QVSV_NOPORT
/* Where the pins of ports the chip lacks (and the unused slots) go. */
static volatile KT_UINT8 QVSV_NoPort;
#ifdef PORTA
#define QVSV_PORT_a PORTA
#define QVSV_DDR_a DDRA
#else
#define QVSV_PORT_a QVSV_NoPort
#define QVSV_DDR_a QVSV_NoPort
#endif
#ifdef PORTB
#define QVSV_PORT_b PORTB
#define QVSV_DDR_b DDRB
#else
#define QVSV_PORT_b QVSV_NoPort
#define QVSV_DDR_b QVSV_NoPort
#endif
#ifdef PORTC
#define QVSV_PORT_c PORTC
#define QVSV_DDR_c DDRC
#else
#define QVSV_PORT_c QVSV_NoPort
#define QVSV_DDR_c QVSV_NoPort
#endif
#ifdef PORTD
#define QVSV_PORT_d PORTD
#define QVSV_DDR_d DDRD
#else
#define QVSV_PORT_d QVSV_NoPort
#define QVSV_DDR_d QVSV_NoPort
#endif
#ifdef PORTE
#define QVSV_PORT_e PORTE
#define QVSV_DDR_e DDRE
#else
#define QVSV_PORT_e QVSV_NoPort
#define QVSV_DDR_e QVSV_NoPort
#endif
#ifdef PORTF
#define QVSV_PORT_f PORTF
#define QVSV_DDR_f DDRF
#else
#define QVSV_PORT_f QVSV_NoPort
#define QVSV_DDR_f QVSV_NoPort
#endif
#ifdef PORTG
#define QVSV_PORT_g PORTG
#define QVSV_DDR_g DDRG
#else
#define QVSV_PORT_g QVSV_NoPort
#define QVSV_DDR_g QVSV_NoPort
#endif
#ifdef PORTH
#define QVSV_PORT_h PORTH
#define QVSV_DDR_h DDRH
#else
#define QVSV_PORT_h QVSV_NoPort
#define QVSV_DDR_h QVSV_NoPort
#endif
#endif
#define %r_CHANNELS %f
/* One slot of the frame per channel: four counts of 625 us. */
#define %r_SLOT ((((KT_UINT32)%a << 8) | %b) * 4UL)
#define %r_COUNT320 %iUL
static volatile KT_UINT8 *const %r_Port[8] = {&QVSV_PORT_%j, &QVSV_PORT_%k, &QVSV_PORT_%l, &QVSV_PORT_%m, &QVSV_PORT_%n, &QVSV_PORT_%o, &QVSV_PORT_%p, &QVSV_PORT_%q};
static volatile KT_UINT8 *const %r_Ddr[8] = {&QVSV_DDR_%j, &QVSV_DDR_%k, &QVSV_DDR_%l, &QVSV_DDR_%m, &QVSV_DDR_%n, &QVSV_DDR_%o, &QVSV_DDR_%p, &QVSV_DDR_%q};
static const signed char %r_Bit[8] = {%g};
static const KT_UINT8 %r_Trim[8] = {%h};
volatile KT_UINT8 %r_Pos[8];
static volatile KT_UINT8 %r_On;
static KT_UINT8 %r_Chan = 7, %r_Rising;
static KT_UINT16 %r_Length;
/* The edge the next compare match makes: the port, the bits kept and the bits set. */
static volatile KT_UINT8 *%r_NextPort = &QVSV_NoPort;
static KT_UINT8 %r_NextKeep = 0xFF, %r_NextSet;
static KT_UINT8 %r_Mask(KT_UINT8 c)
{
	return (%r_Bit[c] >= 0 && %r_Bit[c] < 8) ? (KT_UINT8)(1 << %r_Bit[c]) : 0;
}
/* A channel's pulse in cycles. */
/* Timer 1's interrupt registers by the chip's names (TIMSK1, or TIMSK shared with the others). */
#if defined(TIMSK1)
#define %r_TIMSK TIMSK1
#define %r_TIFR TIFR1
#elif defined(TIMSK) && defined(TCCR1B) && defined(WGM12) && defined(OCF1A)
#define %r_TIMSK TIMSK
#define %r_TIFR TIFR
#else
#error "Servo: this chip has no 16-bit timer 1 with compare match A"
#endif
static KT_UINT16 %r_Pulse(KT_UINT8 c)
{
	return (KT_UINT16)(((KT_UINT32)%r_Trim[c] * %r_COUNT320) / 64UL +
	                   ((KT_UINT32)%r_Pos[c] * %r_COUNT320 * 25UL) / 2040UL);
}
/* Each match first makes the edge planned at the one before (the same path every time, so the
   edges lie exactly the compare intervals apart), then plans the next edge and its interval. */
ISR(TIMER1_COMPA_vect)
{
	KT_UINT16 interval;
	*%r_NextPort = (KT_UINT8)((*%r_NextPort & %r_NextKeep) | %r_NextSet);
	if (%r_Rising) {
		/* A pulse has begun: its end next. */
		%r_Rising = 0;
		%r_Length = %r_Pulse(%r_Chan);
		%r_NextKeep = (KT_UINT8)~%r_Mask(%r_Chan);
		%r_NextSet = 0;
		interval = %r_Length;
	} else {
		/* A pulse has ended: the next channel's slot begins after the rest of this one. */
		%r_Rising = 1;
		interval = (KT_UINT16)(%r_SLOT - %r_Length);
		%r_Chan = (KT_UINT8)((%r_Chan + 1) & 7);
		if (%r_Chan < %r_CHANNELS && %r_On) {
			%r_NextPort = %r_Port[%r_Chan];
			%r_NextKeep = 0xFF;
			%r_NextSet = %r_Mask(%r_Chan);
		} else {
			%r_NextPort = &QVSV_NoPort;
			%r_NextKeep = 0xFF;
			%r_NextSet = 0;
		}
	}
	OCR1A = (KT_UINT16)(interval - 1);
}
/*DefinesCode_End*/

/*InitialisationCode_Start*/
/*InitialisationCode_End*/

/*InterruptCode_Start*/
/*InterruptCode_End*/

/*Macro_Servo_Enable_Start*/
	KT_UINT8 c;
	for (c = 0; c < %r_CHANNELS; c++) {
		*%r_Port[c] &= (KT_UINT8)~%r_Mask(c);
		*%r_Ddr[c] |= %r_Mask(c);
	}
	cli();
	%r_On = 1;
	%r_Chan = 7;
	%r_Rising = 0;
	%r_Length = 0;
	%r_NextPort = &QVSV_NoPort;
	%r_NextKeep = 0xFF;
	%r_NextSet = 0;
	TCCR1A = 0;
	TCNT1 = 0;
	OCR1A = 999;
	%r_TIFR = (1 << OCF1A);
	%r_TIMSK |= (1 << OCIE1A);
	TCCR1B = (1 << WGM12) | (1 << CS10);
	sei();
/*Macro_Servo_Enable_End*/

/*Macro_Servo_Disable_Start*/
	KT_UINT8 c;
	%r_TIMSK &= (KT_UINT8)~(1 << OCIE1A);
	TCCR1B = 0;
	%r_On = 0;
	for (c = 0; c < %r_CHANNELS; c++)
		*%r_Port[c] &= (KT_UINT8)~%r_Mask(c);
/*Macro_Servo_Disable_End*/

/*Macro_Servo_SetPosition_Start*/
	if (Channel < 8)
		%r_Pos[Channel] = Position;
/*Macro_Servo_SetPosition_End*/

/*Macro_Servo_GetPosition_Start*/
	return Channel < 8 ? %r_Pos[Channel] : 0;
/*Macro_Servo_GetPosition_End*/

/*Macro_Servo_MoveToPosition_Start*/
	if (Channel >= 8)
		return 0;
	if (Position > %r_Pos[Channel])
		%r_Pos[Channel]++;
	if (Position < %r_Pos[Channel])
		%r_Pos[Channel]--;
	return Position == %r_Pos[Channel];
/*Macro_Servo_MoveToPosition_End*/

/*Macro_Servo_SetPositionWait_Start*/
	if (Channel < 8)
		%r_Pos[Channel] = Position;
	_delay_ms(20);
/*Macro_Servo_SetPositionWait_End*/
