/* Code file of the quadrature encoder control QV5_AVR_QuadEnc: a rotary encoder whose two
   channels A and B the target reads on two pins with their pull-ups; each change of either
   channel counts one step, up when A leads B and down when B leads A. %a is the instance's
   prefix, %b and %c the port letter and bit of channel A, %d and %e those of channel B. */
[Settings]
Description=Quadrature encoder
IsAnalogue=0
MultipleAllowed=1

[Pins]
Count=2
1=Channel A
2=Channel B

[PinPort]
1=2
2=2

[PinDesiredBit]
1=0
2=1

[PinDirection]
1=2
2=2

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
Count=3
1=Update
2=GetCount
3=ResetCount

[MacroReturns]
1=void
2=KT_SINT16
3=void

[MacroIsPrivate]
1=0
2=0
3=0

[CodeBlocks]
/* The code below is no keyed section: its assignments land here, unused. */

/*DefinesCode_Start*/
#ifndef QVQE_DDR_b
#define QVQE_DDR_a DDRA
#define QVQE_DDR_b DDRB
#define QVQE_DDR_c DDRC
#define QVQE_DDR_d DDRD
#define QVQE_DDR_e DDRE
#define QVQE_DDR_f DDRF
#define QVQE_DDR_g DDRG
#define QVQE_DDR_h DDRH
#define QVQE_DDR_j DDRJ
#define QVQE_DDR_k DDRK
#define QVQE_DDR_l DDRL
#define QVQE_PORT_a PORTA
#define QVQE_PORT_b PORTB
#define QVQE_PORT_c PORTC
#define QVQE_PORT_d PORTD
#define QVQE_PORT_e PORTE
#define QVQE_PORT_f PORTF
#define QVQE_PORT_g PORTG
#define QVQE_PORT_h PORTH
#define QVQE_PORT_j PORTJ
#define QVQE_PORT_k PORTK
#define QVQE_PORT_l PORTL
#define QVQE_PIN_a PINA
#define QVQE_PIN_b PINB
#define QVQE_PIN_c PINC
#define QVQE_PIN_d PIND
#define QVQE_PIN_e PINE
#define QVQE_PIN_f PINF
#define QVQE_PIN_g PING
#define QVQE_PIN_h PINH
#define QVQE_PIN_j PINJ
#define QVQE_PIN_k PINK
#define QVQE_PIN_l PINL
#endif
#define %a_A() ((QVQE_PIN_%b >> %c) & 1)
#define %a_B() ((QVQE_PIN_%d >> %e) & 1)
/* The count of steps, and the channels' levels (A in bit 1, B in bit 0) when last read. */
KT_SINT16 %a_Count = 0;
KT_UINT8 %a_Last = 0;
/*DefinesCode_End*/

/*InitialisationCode_Start*/
	QVQE_DDR_%b &= (KT_UINT8)~(1 << %c);
	QVQE_PORT_%b |= (KT_UINT8)(1 << %c);
	QVQE_DDR_%d &= (KT_UINT8)~(1 << %e);
	QVQE_PORT_%d |= (KT_UINT8)(1 << %e);
	%a_Last = (KT_UINT8)((%a_A() << 1) | %a_B());
/*InitialisationCode_End*/

/*InterruptCode_Start*/
/*InterruptCode_End*/

/*Macro_Update_Start*/
	/* The step from the last levels (A, B) to these: +1 along 00, 10, 11, 01 (A leading),
	   -1 the other way (B leading), 0 for none or a skipped step. */
	static const KT_SINT8 steps[16] = {0, -1, 1, 0, 1, 0, 0, -1, -1, 0, 0, 1, 0, 1, -1, 0};
	KT_UINT8 now = (KT_UINT8)((%a_A() << 1) | %a_B());
	%a_Count += steps[(%a_Last << 2) | now];
	%a_Last = now;
/*Macro_Update_End*/

/*Macro_GetCount_Start*/
	return %a_Count;
/*Macro_GetCount_End*/

/*Macro_ResetCount_Start*/
	%a_Count = 0;
/*Macro_ResetCount_End*/
