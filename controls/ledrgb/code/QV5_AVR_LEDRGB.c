/* Code file of the RGB LED control QV5_AVR_LEDRGB: its pins, its macros and the C code that
   the generated program takes for each placed RGB LED. %a is the LED's prefix, %b/%c, %d/%e
   and %f/%g the port letter and bit of the red, green and blue pins, %h the polarity (1: a
   colour shows while its pin is high). A colour component of 128 or more lights its pin
   while the LED is on. */
[Pins]
Count=3
1=Red
2=Green
3=Blue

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
2=1
3=1

[PinMustUsePort]
1=False
2=False
3=False

[PinMustUsePin]
1=0
2=0
3=0

[SamePortAsPinX]
1=-1
2=0
3=0

[PinValue]
1=0
2=0
3=0

[MacroNames]
Count=4
1=LED_ON
2=LED_OFF
3=SET_COLOUR
4=REDRAW

[MacroReturns]
1=void
2=void
3=void
4=void

[MacroIsPrivate]
1=0
2=0
3=0
4=0

[MacroParameters_SET_COLOUR]
Count=3
1=RED
2=GREEN
3=BLUE

[MacroParamTypes_SET_COLOUR]
1=KT_SINT16
2=KT_SINT16
3=KT_SINT16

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
#define %a_R_PORT QVL_PORT_%b
#define %a_R_DDR QVL_DDR_%b
#define %a_R_BIT %c
#define %a_G_PORT QVL_PORT_%d
#define %a_G_DDR QVL_DDR_%d
#define %a_G_BIT %e
#define %a_B_PORT QVL_PORT_%f
#define %a_B_DDR QVL_DDR_%f
#define %a_B_BIT %g
#define %a_POLARITY %h
/* The LED's state as the simulation keeps it: on or off, and its colour (red at first). */
static unsigned char %a_On = 0, %a_Red = 255, %a_Green = 0, %a_Blue = 0;
static void %a_Pin(volatile unsigned char* ddr, volatile unsigned char* port, unsigned char bit, unsigned char lit)
{
	*ddr |= (unsigned char)(1 << bit);
	if (lit == (%a_POLARITY != 0))
		*port |= (unsigned char)(1 << bit);
	else
		*port &= (unsigned char)~(1 << bit);
}
static void %a_Show(void)
{
	%a_Pin(&%a_R_DDR, &%a_R_PORT, %a_R_BIT, %a_On && %a_Red >= 128);
	%a_Pin(&%a_G_DDR, &%a_G_PORT, %a_G_BIT, %a_On && %a_Green >= 128);
	%a_Pin(&%a_B_DDR, &%a_B_PORT, %a_B_BIT, %a_On && %a_Blue >= 128);
}
/*DefinesCode_End*/

/*InitialisationCode_Start*/
/*InitialisationCode_End*/

/*InterruptCode_Start*/
/*InterruptCode_End*/

/*Macro_LED_ON_Start*/
	%a_On = 1;
	%a_Show();
/*Macro_LED_ON_End*/

/*Macro_LED_OFF_Start*/
	%a_On = 0;
	%a_Show();
/*Macro_LED_OFF_End*/

/*Macro_SET_COLOUR_Start*/
	%a_Red = (unsigned char)(RED & 255);
	%a_Green = (unsigned char)(GREEN & 255);
	%a_Blue = (unsigned char)(BLUE & 255);
	%a_Show();
/*Macro_SET_COLOUR_End*/

/*Macro_REDRAW_Start*/
	%a_Show();
/*Macro_REDRAW_End*/
