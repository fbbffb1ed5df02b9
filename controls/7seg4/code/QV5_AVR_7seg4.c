/* Code file of the quad seven-segment display QV5_AVR_7seg4: its macro and the C code that
   the generated program takes for each placed display. %a is the display's prefix, %b the
   letter of the segments' port and %c of the anodes' port, %d to %k the bits of segments A to
   G and the point, %l to %o the bits of anodes 3 to 0 (anode 3 is the rightmost digit), %p the
   common-anode setting. Segments are lit while low, a digit while its anode is high. */
[MacroNames]
Count=1
1=SHOW_DIGIT

[MacroReturns]
1=void

[MacroIsPrivate]
1=0

[MacroParameters_SHOW_DIGIT]
Count=3
1=DIGIT
2=VALUE
3=DECIMAL_PT

[MacroParamTypes_SHOW_DIGIT]
1=int
2=int
3=int

[CodeBlocks]
/* The code below is no keyed section: its assignments land here, unused. */

/*DefinesCode_Start*/
#ifndef QVS_PORT_b
#define QVS_PORT_a PORTA
#define QVS_PORT_b PORTB
#define QVS_PORT_c PORTC
#define QVS_PORT_d PORTD
#define QVS_PORT_e PORTE
#define QVS_PORT_f PORTF
#define QVS_PORT_g PORTG
#define QVS_PORT_h PORTH
#define QVS_PORT_j PORTJ
#define QVS_PORT_k PORTK
#define QVS_PORT_l PORTL
#define QVS_DDR_a DDRA
#define QVS_DDR_b DDRB
#define QVS_DDR_c DDRC
#define QVS_DDR_d DDRD
#define QVS_DDR_e DDRE
#define QVS_DDR_f DDRF
#define QVS_DDR_g DDRG
#define QVS_DDR_h DDRH
#define QVS_DDR_j DDRJ
#define QVS_DDR_k DDRK
#define QVS_DDR_l DDRL
#endif
#define QVS_NOPORT_0 1
#if defined(QVS_NOPORT_%b) || defined(QVS_NOPORT_%c)
#error "7seg4: the segment and anode pins need a port: this chip has too few pins, or they are not connected"
#endif
#define %aSEG_PORT QVS_PORT_%b
#define %aSEG_DDR QVS_DDR_%b
#define %aANODE_PORT QVS_PORT_%c
#define %aANODE_DDR QVS_DDR_%c
#define %aANODES ((1U << %l) | (1U << %m) | (1U << %n) | (1U << %o))
#define %aSEGMENTS ((1U << %d) | (1U << %e) | (1U << %f) | (1U << %g) | (1U << %h) | (1U << %i) | (1U << %j) | (1U << %k))
#define %aCOMMON_ANODE %p
/*DefinesCode_End*/

/*InitialisationCode_Start*/
/*InitialisationCode_End*/

/*InterruptCode_Start*/
/*InterruptCode_End*/

/*Macro_SHOW_DIGIT_Start*/
	static const unsigned char patterns[10] = {0xC0, 0xF9, 0xA4, 0xB0, 0x99, 0x92, 0x82, 0xF8, 0x80, 0x98};
	unsigned char value = (unsigned char)VALUE;
	unsigned char pattern = value < 10 ? patterns[value] : 0x00;
	if (DECIMAL_PT)
		pattern &= 0x7F;
	else
		pattern |= 0x80;
	%aANODE_DDR |= %aANODES;
	%aSEG_DDR |= %aSEGMENTS;
	%aANODE_PORT &= (unsigned char)~%aANODES;
	if (pattern & 0x01)
		%aSEG_PORT |= (1U << %d);
	else
		%aSEG_PORT &= (unsigned char)~(1U << %d);
	if (pattern & 0x02)
		%aSEG_PORT |= (1U << %e);
	else
		%aSEG_PORT &= (unsigned char)~(1U << %e);
	if (pattern & 0x04)
		%aSEG_PORT |= (1U << %f);
	else
		%aSEG_PORT &= (unsigned char)~(1U << %f);
	if (pattern & 0x08)
		%aSEG_PORT |= (1U << %g);
	else
		%aSEG_PORT &= (unsigned char)~(1U << %g);
	if (pattern & 0x10)
		%aSEG_PORT |= (1U << %h);
	else
		%aSEG_PORT &= (unsigned char)~(1U << %h);
	if (pattern & 0x20)
		%aSEG_PORT |= (1U << %i);
	else
		%aSEG_PORT &= (unsigned char)~(1U << %i);
	if (pattern & 0x40)
		%aSEG_PORT |= (1U << %j);
	else
		%aSEG_PORT &= (unsigned char)~(1U << %j);
	if (pattern & 0x80)
		%aSEG_PORT |= (1U << %k);
	else
		%aSEG_PORT &= (unsigned char)~(1U << %k);
	if (DIGIT == 0)
		%aANODE_PORT |= (1U << %l);
	else if (DIGIT == 1)
		%aANODE_PORT |= (1U << %m);
	else if (DIGIT == 2)
		%aANODE_PORT |= (1U << %n);
	else if (DIGIT == 3)
		%aANODE_PORT |= (1U << %o);
/*Macro_SHOW_DIGIT_End*/
