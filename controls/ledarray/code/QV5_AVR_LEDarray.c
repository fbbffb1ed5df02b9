/* Code file of the LED array control QV5_AVR_LEDarray: its macros and the C code that the
   generated program takes for each placed array. %a is the array's prefix, %b the letter of
   the port of LED 0, %c the number of LEDs minus one, %d to %k the bits of LEDs 0 to 7 and
   %l the level that lights an LED. */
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

[MacroParameters_LED_ON]
Count=1
1=WHICH_LED

[MacroParamTypes_LED_ON]
1=char

[MacroParameters_LED_OFF]
Count=1
1=WHICH_LED

[MacroParamTypes_LED_OFF]
1=char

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
#define %a_PORT QVL_PORT_%b
#define %a_DDR QVL_DDR_%b
#define %a_LAST %c
#define %a_LIT %l
/* The bit of each LED on the port. */
static const unsigned char %a_Bit[8] = {%d, %e, %f, %g, %h, %i, %j, %k};
/*DefinesCode_End*/

/*InitialisationCode_Start*/
/*InitialisationCode_End*/

/*InterruptCode_Start*/
/*InterruptCode_End*/

/*Macro_LED_ON_Start*/
	unsigned char which = (unsigned char)WHICH_LED;
	if (which <= %a_LAST)
	{
		%a_DDR |= (unsigned char)(1 << %a_Bit[which]);
		if (%a_LIT)
			%a_PORT |= (unsigned char)(1 << %a_Bit[which]);
		else
			%a_PORT &= (unsigned char)~(1 << %a_Bit[which]);
	}
/*Macro_LED_ON_End*/

/*Macro_LED_OFF_Start*/
	unsigned char which = (unsigned char)WHICH_LED;
	if (which <= %a_LAST)
	{
		%a_DDR |= (unsigned char)(1 << %a_Bit[which]);
		if (%a_LIT)
			%a_PORT &= (unsigned char)~(1 << %a_Bit[which]);
		else
			%a_PORT |= (unsigned char)(1 << %a_Bit[which]);
	}
/*Macro_LED_OFF_End*/
