/* Code file of the LED control QV5_AVR_LED: its macros and the C code that the generated
   program takes for each placed LED. %a is the LED's prefix, %b its port's letter, %c its
   bit and %d its polarity (1 lit while the pin is high, 0 lit while it is low). */
[MacroNames]
Count=2
1=LED_ON
2=LED_OFF

[MacroReturns]
1=void
2=void

[MacroIsPrivate]
1=0
2=0

[CodeBlocks]
/* The code below is no keyed section: its assignments land here, unused. */

/*DefinesCode_Start*/
#ifndef QVL_PORT_b
#define QVL_PORT_a PORTA
#define QVL_PORT_b PORTB
#define QVL_PORT_c PORTC
#define QVL_PORT_d PORTD
#define QVL_PORT_e PORTE
#define QVL_PORT_f PORTF
#define QVL_PORT_g PORTG
#define QVL_PORT_h PORTH
#define QVL_PORT_j PORTJ
#define QVL_PORT_k PORTK
#define QVL_PORT_l PORTL
#define QVL_DDR_a DDRA
#define QVL_DDR_b DDRB
#define QVL_DDR_c DDRC
#define QVL_DDR_d DDRD
#define QVL_DDR_e DDRE
#define QVL_DDR_f DDRF
#define QVL_DDR_g DDRG
#define QVL_DDR_h DDRH
#define QVL_DDR_j DDRJ
#define QVL_DDR_k DDRK
#define QVL_DDR_l DDRL
#endif
#define %aPORT QVL_PORT_%b
#define %aDDR QVL_DDR_%b
#define %aBIT %c
#define %aPOLARITY %d
/*DefinesCode_End*/

/*InitialisationCode_Start*/
/*InitialisationCode_End*/

/*InterruptCode_Start*/
/*InterruptCode_End*/

/*Macro_LED_ON_Start*/
	%aDDR |= (1 << %aBIT);
	if (%aPOLARITY)
		%aPORT |= (1 << %aBIT);
	else
		%aPORT &= (unsigned char)~(1 << %aBIT);
/*Macro_LED_ON_End*/

/*Macro_LED_OFF_Start*/
	%aDDR |= (1 << %aBIT);
	if (%aPOLARITY)
		%aPORT &= (unsigned char)~(1 << %aBIT);
	else
		%aPORT |= (1 << %aBIT);
/*Macro_LED_OFF_End*/
