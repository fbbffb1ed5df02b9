/* Code file of the RC-5 infrared control QV5_AVR_RC5: a receiver on an IR module's output, a
   transmitter that sends RC-5 frames, and the 36 kHz carrier made by timer 1 at the chip's
   clock (fast PWM, TOP in ICR1).
   The carrier period is 4 * %m * 2^%o cycles with 4 * %n * 2^%o of them high; a half bit
   is 32 carrier periods. The transmitter pin carries the frame's envelope (high while the
   carrier is on); the modulation pin carries the carrier (software modulation), the envelope
   (the K-tile modulates it itself), or none when timer 1's output compare pin of the PWM
   channel %p does (OC1A for 1, OC1B for 2).
   %a instance prefix, %b receiver option (0 off, 1 software, 2 timer, 3 interrupt), %c
   transmitter option (0 off, 1 software, 2 timer), %d modulation (0 software, 1 PWM, 2
   K-tile), %e and %f timer 0's preload and its prescale 2^%f beyond a count of 8 cycles,
   %g %h receiver pin, %i %j transmitter pin, %k %l modulation pin, %q %r %s the receiver's
   timings in ticks, %t 1 for an inverted receiver, %u the address choice (128 + address for
   one address only). */
[Settings]
Description=RC-5 infrared
IsAnalogue=0
MultipleAllowed=0

[MacroNames]
Count=5
1=SendCode
2=CheckRx
3=GetAddress
4=GetCommand
5=GetToggle

[MacroReturns]
1=void
2=KT_UINT8
3=KT_UINT8
4=KT_UINT8
5=KT_UINT8

[MacroIsPrivate]
1=0
2=0
3=0
4=0
5=0

[MacroParameters_SendCode]
Count=2
1=Address
2=Command

[MacroParamTypes_SendCode]
1=KT_UINT8
2=KT_UINT8

[CodeBlocks]
/* The code below is no keyed section: its assignments land here, unused. */

/*DefinesCode_Start*/
#include <avr/io.h>
#include <avr/interrupt.h>
#ifndef QVRC5_DDR_b
#define QVRC5_DDR_a DDRA
#define QVRC5_DDR_b DDRB
#define QVRC5_DDR_c DDRC
#define QVRC5_DDR_d DDRD
#define QVRC5_DDR_e DDRE
#define QVRC5_DDR_f DDRF
#define QVRC5_DDR_g DDRG
#define QVRC5_DDR_h DDRH
#define QVRC5_DDR_j DDRJ
#define QVRC5_DDR_k DDRK
#define QVRC5_DDR_l DDRL
#define QVRC5_PORT_a PORTA
#define QVRC5_PORT_b PORTB
#define QVRC5_PORT_c PORTC
#define QVRC5_PORT_d PORTD
#define QVRC5_PORT_e PORTE
#define QVRC5_PORT_f PORTF
#define QVRC5_PORT_g PORTG
#define QVRC5_PORT_h PORTH
#define QVRC5_PORT_j PORTJ
#define QVRC5_PORT_k PORTK
#define QVRC5_PORT_l PORTL
#define QVRC5_PIN_a PINA
#define QVRC5_PIN_b PINB
#define QVRC5_PIN_c PINC
#define QVRC5_PIN_d PIND
#define QVRC5_PIN_e PINE
#define QVRC5_PIN_f PINF
#define QVRC5_PIN_g PING
#define QVRC5_PIN_h PINH
#define QVRC5_PIN_j PINJ
#define QVRC5_PIN_k PINK
#define QVRC5_PIN_l PINL
#endif
#define %a_RX_OPT %b
#define %a_TX_OPT %c
#define %a_MODULATION %d
#define %a_PWM_CHANNEL %p
#define %a_INVERT %t
#define %a_ADDRESS_SEL %u
#define %a_T0_PRELOAD %e
#define %a_T0_PRESCALE %f
#define %a_TIMING_A %q
#define %a_TIMING_B %r
#define %a_TIMING_C %s
#define %a_CARRIER_TOP ((KT_UINT16)((4UL * %m) << %o) - 1)
#define %a_CARRIER_HIGH ((KT_UINT16)((4UL * %n) << %o) - 1)
#define %a_HALF_BIT_PERIODS 32
#define %a_RX_BIT %h
#define %a_TX_BIT %j
#define %a_MOD_BIT %l
#define %a_RX_DDR QVRC5_DDR_%g
#define %a_RX_PIN QVRC5_PIN_%g
#define %a_TX_DDR QVRC5_DDR_%i
#define %a_TX_PORT QVRC5_PORT_%i
#define %a_MOD_DDR QVRC5_DDR_%k
#define %a_MOD_PORT QVRC5_PORT_%k

#if (%a_RX_OPT == 2 || %a_RX_OPT == 3) && !(defined(TCCR0A) && defined(TIFR0) && defined(TIMSK0))
#error "RC5: this chip has no timer 0 with TCCR0A, TIFR0 and TIMSK0 for the receiver"
#endif
#if %a_TX_OPT != 0 && !(defined(TIFR1) && defined(WGM13))
#error "RC5: this chip has no timer 1 with TIFR1 for the transmitter"
#endif
/* The last frame received: its address, command and toggle bit, and whether one is new. */
volatile KT_UINT8 %a_RxAddress = 0, %a_RxCommand = 0, %a_RxToggle = 0, %a_RxReady = 0;
KT_UINT8 %a_TxToggle = 0;

/* The receiver's line with the IR module's active-low output made active-high. */
#define %a_RX_ACTIVE() ((((%a_RX_PIN >> %a_RX_BIT) & 1) ^ %a_INVERT) == 0)

#if %a_RX_OPT == 2 || %a_RX_OPT == 3
/* A received frame of 14 bits (start bits first) kept when its address is wanted. */
static void %a_Accept(KT_UINT16 frame)
{
	KT_UINT8 address = (KT_UINT8)((frame >> 6) & 0x1F);
	if ((frame >> 13) != 1)
		return;
	if ((%a_ADDRESS_SEL & 0x80) && address != (%a_ADDRESS_SEL & 0x1F))
		return;
	%a_RxAddress = address;
	%a_RxCommand = (KT_UINT8)((frame & 0x3F) | (((frame >> 12) & 1) ? 0 : 0x40));
	%a_RxToggle = (KT_UINT8)((frame >> 11) & 1);
	%a_RxReady = 1;
}

/* Timer 0 counts 8 * 2^prescale cycles a tick: the hardware prescaler and the overflows
   counted beyond it. */
#if %a_T0_PRESCALE == 0
#define %a_T0_CS 2
#define %a_T0_POST 1
#elif %a_T0_PRESCALE < 3
#define %a_T0_CS 2
#define %a_T0_POST (1 << %a_T0_PRESCALE)
#elif %a_T0_PRESCALE < 5
#define %a_T0_CS 3
#define %a_T0_POST (1 << (%a_T0_PRESCALE - 3))
#elif %a_T0_PRESCALE < 7
#define %a_T0_CS 4
#define %a_T0_POST (1 << (%a_T0_PRESCALE - 5))
#else
#define %a_T0_CS 5
#define %a_T0_POST 1
#endif
#endif

#if %a_RX_OPT == 2
/* Timer receiver: the ticks between the line's edges, polled. A pulse shorter than
   TIMING_A ticks is noise, one up to TIMING_C a half bit, up to TIMING_B a whole bit. */
static KT_UINT8 %a_Tick(void)
{
	KT_UINT8 n;
	for (n = 0; n < %a_T0_POST; n++) {
		while (!(TIFR0 & (1 << TOV0)))
			;
		TCNT0 = %a_T0_PRELOAD;
		TIFR0 = (1 << TOV0);
	}
	return 1;
}
static KT_UINT8 %a_Receive(void)
{
	KT_UINT16 frame = 1, wait;
	KT_UINT8 level = 1, ticks, bits = 1, half = 1;
	TCCR0A = 0;
	TCCR0B = %a_T0_CS;
	TCNT0 = %a_T0_PRELOAD;
	TIFR0 = (1 << TOV0);
	for (wait = 0; !%a_RX_ACTIVE(); wait++) {
		if (wait > 2000)
			return 0;
		%a_Tick();
	}
	while (bits < 14) {
		for (ticks = 0; %a_RX_ACTIVE() == level; ticks++) {
			if (ticks > %a_TIMING_B)
				break;
			%a_Tick();
		}
		if (ticks < %a_TIMING_A || ticks > %a_TIMING_B) {
			if (bits == 13 && level == 0 && ticks > %a_TIMING_B)
				break;
			return 0;
		}
		if (ticks > %a_TIMING_C) {
			if (!half)
				return 0;
			frame = (KT_UINT16)((frame << 1) | (level ? 0 : 1));
			bits++;
		} else if (half) {
			half = 0;
		} else {
			frame = (KT_UINT16)((frame << 1) | (level ? 0 : 1));
			bits++;
			half = 1;
		}
		level = (KT_UINT8)!level;
	}
	if (bits == 13)
		frame = (KT_UINT16)((frame << 1) | 1);
	%a_Accept(frame);
	return %a_RxReady;
}
#endif

#if %a_RX_OPT == 3
/* Interrupt receiver: timer 0's overflow looks at the line every other tick while idle; after
   the first edge it samples 3/4 into each following bit (T0_PRELOAD: 1.25 bits, TIMING_A: one
   bit) and rests half a bit (TIMING_C) after a frame. A timing t counts 255 - t ticks, and
   each of the T0_POST overflows of a step counts them. The idle poll (TIMING_B 255) reloads
   254, two ticks: some counters, the simulator's among them, take a written TOP for a whole
   period. */
volatile KT_UINT16 %a_Frame;
#define %a_STEP(t) ((KT_UINT8)((t) == 255 ? 254 : (t) + 1))
volatile KT_UINT8 %a_Bits, %a_Post, %a_Load = %a_STEP(%a_TIMING_B);
static void %a_Next(KT_UINT8 load)
{
	%a_Load = load;
	TCNT0 = load;
}
ISR(TIMER0_OVF_vect)
{
	if (++%a_Post < %a_T0_POST) {
		%a_Next(%a_Load);
		return;
	}
	%a_Post = 0;
	if (%a_Bits == 0) {
		if (%a_RX_ACTIVE()) {
			%a_Frame = 1;
			%a_Bits = 1;
			%a_Next(%a_STEP(%a_T0_PRELOAD));
		} else {
			%a_Next(%a_STEP(%a_TIMING_B));
		}
		return;
	}
	%a_Frame = (KT_UINT16)((%a_Frame << 1) | (%a_RX_ACTIVE() ? 1 : 0));
	if (++%a_Bits < 14) {
		%a_Next(%a_STEP(%a_TIMING_A));
		return;
	}
	%a_Accept(%a_Frame);
	%a_Bits = 0;
	%a_Next(%a_STEP(%a_TIMING_C));
}
#endif

#if %a_TX_OPT != 0
/* Timer 1 runs the carrier from the start: each period begins at its overflow. */
static void %a_CarrierSetup(void)
{
	TCCR1B = 0;
	ICR1 = %a_CARRIER_TOP;
	OCR1A = %a_CARRIER_HIGH;
	OCR1B = %a_CARRIER_HIGH;
	TCNT1 = 0;
	TCCR1A = (1 << WGM11);
	TCCR1B = (1 << WGM13) | (1 << WGM12) | (1 << CS10);
}
/* One half bit, the carrier on or off, timed by the carrier's periods: each period's start
   is seen at the same point of the loop, so the carrier's edges keep its period. */
static void %a_HalfBit(KT_UINT8 on)
{
	KT_UINT8 n;
	for (n = 0; n < %a_HALF_BIT_PERIODS; n++) {
		while (!(TIFR1 & (1 << TOV1)))
			;
#if %a_MODULATION == 0
		if (on)
			%a_MOD_PORT |= (1 << %a_MOD_BIT);
#endif
		if (n == 0) {
			if (on)
				%a_TX_PORT |= (1 << %a_TX_BIT);
			else
				%a_TX_PORT &= (KT_UINT8)~(1 << %a_TX_BIT);
#if %a_MODULATION == 1
#if %a_PWM_CHANNEL == 2
			TCCR1A = on ? ((1 << WGM11) | (1 << COM1B1)) : (1 << WGM11);
#else
			TCCR1A = on ? ((1 << WGM11) | (1 << COM1A1)) : (1 << WGM11);
#endif
#elif %a_MODULATION == 2
			if (on)
				%a_MOD_PORT |= (1 << %a_MOD_BIT);
			else
				%a_MOD_PORT &= (KT_UINT8)~(1 << %a_MOD_BIT);
#endif
		}
		TIFR1 = (1 << TOV1);
#if %a_MODULATION == 0
		while (!(TIFR1 & (1 << OCF1A)))
			;
		%a_MOD_PORT &= (KT_UINT8)~(1 << %a_MOD_BIT);
		TIFR1 = (1 << OCF1A);
#endif
	}
}
#endif

/* The pins' directions and the timers of the options chosen. */
static void %a_Setup(void)
{
#if %a_RX_OPT != 0
	%a_RX_DDR &= (KT_UINT8)~(1 << %a_RX_BIT);
#endif
#if %a_RX_OPT == 3
	TCCR0A = 0;
	TCCR0B = %a_T0_CS;
	TCNT0 = %a_STEP(%a_TIMING_B);
	TIMSK0 |= (1 << TOIE0);
	sei();
#endif
#if %a_TX_OPT != 0
	%a_TX_PORT &= (KT_UINT8)~(1 << %a_TX_BIT);
	%a_TX_DDR |= (1 << %a_TX_BIT);
#if %a_MODULATION == 1
#if %a_PWM_CHANNEL == 2
	DDRB |= (1 << 2);
#else
	DDRB |= (1 << 1);
#endif
#else
	%a_MOD_PORT &= (KT_UINT8)~(1 << %a_MOD_BIT);
	%a_MOD_DDR |= (1 << %a_MOD_BIT);
#endif
	%a_CarrierSetup();
#endif
}
/*DefinesCode_End*/

/*InitialisationCode_Start*/
	%a_Setup();
/*InitialisationCode_End*/

/*InterruptCode_Start*/
/*InterruptCode_End*/

/*Macro_SendCode_Start*/
#if %a_TX_OPT != 0
	KT_UINT16 frame;
	KT_UINT8 i, sreg = SREG;
	%a_Setup();
	%a_TxToggle ^= 1;
	/* Two start bits (the second the inverse of command bit 6), the toggle, the address and
	   the command, each a Manchester pair: a 1 is a space then a burst. */
	frame = (KT_UINT16)((1 << 13) | (((Command & 0x40) ? 0 : 1) << 12) | ((KT_UINT16)%a_TxToggle << 11) |
	                    ((KT_UINT16)(Address & 0x1F) << 6) | (Command & 0x3F));
	cli();
	TIFR1 = (1 << TOV1) | (1 << OCF1A);
	for (i = 0; i < 14; i++) {
		KT_UINT8 bit = (KT_UINT8)((frame >> (13 - i)) & 1);
		%a_HalfBit(!bit);
		%a_HalfBit(bit);
	}
	%a_HalfBit(0);
	SREG = sreg;
#else
	(void)Address;
	(void)Command;
#endif
/*Macro_SendCode_End*/

/*Macro_CheckRx_Start*/
#if %a_RX_OPT == 2
	if (!%a_RxReady)
		%a_Receive();
#endif
	return %a_RxReady;
/*Macro_CheckRx_End*/

/*Macro_GetAddress_Start*/
	%a_RxReady = 0;
	return %a_RxAddress;
/*Macro_GetAddress_End*/

/*Macro_GetCommand_Start*/
	%a_RxReady = 0;
	return %a_RxCommand;
/*Macro_GetCommand_End*/

/*Macro_GetToggle_Start*/
	return %a_RxToggle;
/*Macro_GetToggle_End*/
