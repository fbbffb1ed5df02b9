/* Code file of the character LCD control QV5_AVR_LCDDisplay: its eleven macros and the C
   code that the generated program takes for each placed display, a text module driven in
   its 4-bit mode on six lines (data 1 to 4 the module's D4 to D7, register select, enable).
   Placeholders: a the display's prefix; b to g the port letters and h to m the bits of the
   six pins; n the rows and o the columns. */
[MacroNames]
Count=11
1=RAW_SEND
2=START
3=CLEAR
4=PRINT_ASCII
5=COMMAND
6=CURSOR
7=PRINT_NUM
8=PRINT_STR
9=SCROLL_DISP
10=CLEAR_LINE
11=RAM_WRITE

[MacroReturns]
1=void
2=void
3=void
4=void
5=void
6=void
7=void
8=void
9=void
10=void
11=void

[MacroIsPrivate]
1=0
2=0
3=0
4=0
5=0
6=0
7=0
8=0
9=0
10=0
11=0

[MacroParameters_RAW_SEND]
Count=2
1=IN
2=MASK

[MacroParamTypes_RAW_SEND]
1=KT_UINT8
2=KT_UINT8

[MacroParameters_PRINT_ASCII]
Count=1
1=CHAR

[MacroParamTypes_PRINT_ASCII]
1=KT_UINT8

[MacroParameters_COMMAND]
Count=1
1=IN

[MacroParamTypes_COMMAND]
1=KT_UINT8

[MacroParameters_CURSOR]
Count=2
1=X
2=Y

[MacroParamTypes_CURSOR]
1=KT_SINT16
2=KT_SINT16

[MacroParameters_PRINT_NUM]
Count=1
1=NUMBER

[MacroParamTypes_PRINT_NUM]
1=KT_SINT16

[MacroParameters_PRINT_STR]
Count=1
1=STRING

[MacroParamTypes_PRINT_STR]
1=KT_STRING

[MacroParameters_SCROLL_DISP]
Count=2
1=DIR
2=NUM_POS

[MacroParamTypes_SCROLL_DISP]
1=KT_UINT8
2=KT_UINT8

[MacroParameters_CLEAR_LINE]
Count=1
1=LINE

[MacroParamTypes_CLEAR_LINE]
1=KT_UINT8

[MacroParameters_RAM_WRITE]
Count=9
1=INDEX
2=D0
3=D1
4=D2
5=D3
6=D4
7=D5
8=D6
9=D7

[MacroParamTypes_RAM_WRITE]
1=KT_UINT8
2=KT_UINT8
3=KT_UINT8
4=KT_UINT8
5=KT_UINT8
6=KT_UINT8
7=KT_UINT8
8=KT_UINT8
9=KT_UINT8

[Port]
PortMandatory=0

[Pins]
BitMandatory=0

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
#ifndef QVL_KT_STRING
#define QVL_KT_STRING
typedef KT_CHAR* KT_STRING;
#endif
#define %aROWS %n
#define %aCOLUMNS %o
#define %aROUTINE static __attribute__((unused))
/* The display position (0 to 79, line 1 from 40) the module writes next. */
static KT_UINT8 %aPosition = 0;
%aROUTINE void %aLine(volatile KT_UINT8* ddr, volatile KT_UINT8* port, KT_UINT8 bit, KT_UINT8 high)
{
	*ddr |= (KT_UINT8)(1 << bit);
	if (high)
		*port |= (KT_UINT8)(1 << bit);
	else
		*port &= (KT_UINT8)~(1 << bit);
}
/* The six lines: bits 0 to 3 the data, bit 4 register select, bit 5 enable. */
%aROUTINE void %aLines(KT_UINT8 b)
{
	%aLine(&QVL_DDR_%b, &QVL_PORT_%b, %h, b & 1);
	%aLine(&QVL_DDR_%c, &QVL_PORT_%c, %i, (b >> 1) & 1);
	%aLine(&QVL_DDR_%d, &QVL_PORT_%d, %j, (b >> 2) & 1);
	%aLine(&QVL_DDR_%e, &QVL_PORT_%e, %k, (b >> 3) & 1);
	%aLine(&QVL_DDR_%f, &QVL_PORT_%f, %l, (b >> 4) & 1);
	%aLine(&QVL_DDR_%g, &QVL_PORT_%g, %m, (b >> 5) & 1);
}
/* One transfer, taken by the module when enable falls; the lines stay as given. */
%aROUTINE void %aNibble(KT_UINT8 b)
{
	%aLines((KT_UINT8)(b & 0x1F));
	%aLines((KT_UINT8)(b | 0x20));
	_delay_us(1);
	%aLines(b);
	_delay_us(60);
}
/* A byte in two transfers, the high half first; rs 16 for data, 0 for a command. */
%aROUTINE void %aByte(KT_UINT8 in, KT_UINT8 rs)
{
	%aNibble((KT_UINT8)(((in >> 4) & 15) | rs));
	%aNibble((KT_UINT8)((in & 15) | rs));
}
/* The module's address of a display position: line 1 starts at 0x40 on a display of more
   than one line. */
%aROUTINE void %aGo(KT_UINT8 position)
{
	%aPosition = position;
	if (%aROWS > 1 && position >= 40)
		position = (KT_UINT8)(position + 24);
	%aByte((KT_UINT8)(0x80 | position), 0);
}
%aROUTINE void %aPut(KT_UINT8 c)
{
	%aByte(c, 16);
	%aPosition = (KT_UINT8)(%aPosition + 1 == 80 ? 0 : %aPosition + 1);
}
%aROUTINE void %aClear(void)
{
	%aByte(0x01, 0);
	_delay_ms(2);
	%aByte(0x02, 0);
	_delay_ms(2);
	%aPosition = 0;
}
/*DefinesCode_End*/

/*InitialisationCode_Start*/
/*InitialisationCode_End*/

/*InterruptCode_Start*/
/*InterruptCode_End*/

/*Macro_RAW_SEND_Start*/
	%aNibble((KT_UINT8)((IN & 15) | MASK));
/*Macro_RAW_SEND_End*/

/*Macro_START_Start*/
	_delay_ms(20);
	%aNibble(3);
	_delay_ms(5);
	%aNibble(3);
	_delay_ms(1);
	%aNibble(3);
	%aNibble(2);
	%aByte(%aROWS > 1 ? 0x28 : 0x20, 0);
	%aByte(0x0C, 0);
	%aByte(0x06, 0);
	%aClear();
/*Macro_START_End*/

/*Macro_CLEAR_Start*/
	%aClear();
/*Macro_CLEAR_End*/

/*Macro_PRINT_ASCII_Start*/
	%aPut(CHAR);
/*Macro_PRINT_ASCII_End*/

/*Macro_COMMAND_Start*/
	%aByte(IN, 0);
	if (IN < 4)
		_delay_ms(2);
/*Macro_COMMAND_End*/

/*Macro_CURSOR_Start*/
	KT_SINT16 position;
	if (X < 0)
		X = 0;
	if (%aROWS == 2)
		position = Y == 0 ? X : X + 40;
	else if (%aROWS == 4)
		position = Y == 0 ? X : Y == 1 ? X + 40 : Y == 2 ? X + 20 : X + 60;
	else
		position = X;
	%aGo((KT_UINT8)(position % 80));
/*Macro_CURSOR_End*/

/*Macro_PRINT_NUM_Start*/
	char digits[6];
	KT_UINT8 n = 0;
	KT_SINT32 value = NUMBER;
	if (value < 0) {
		%aPut('-');
		value = -value;
	}
	do {
		digits[n++] = (char)('0' + value % 10);
		value /= 10;
	} while (value);
	while (n)
		%aPut((KT_UINT8)digits[--n]);
/*Macro_PRINT_NUM_End*/

/*Macro_PRINT_STR_Start*/
	KT_UINT8 i;
	for (i = 0; i < MSZ_STRING && STRING[i]; ++i)
		%aPut((KT_UINT8)STRING[i]);
/*Macro_PRINT_STR_End*/

/*Macro_SCROLL_DISP_Start*/
	KT_UINT8 i, command = 0;
	if (DIR == 0 || DIR == 'L' || DIR == 'l')
		command = 0x18;
	else if (DIR == 1 || DIR == 'R' || DIR == 'r')
		command = 0x1C;
	if (command)
		for (i = 0; i < NUM_POS; ++i)
			%aByte(command, 0);
/*Macro_SCROLL_DISP_End*/

/*Macro_CLEAR_LINE_Start*/
	KT_UINT8 start = LINE == 1 ? 40 : LINE == 2 ? 20 : LINE == 3 ? 60 : 0;
	KT_UINT8 end = (KT_UINT8)(start + 80 / %aROWS), i;
	if (end > 80)
		end = 80;
	%aGo(start);
	for (i = start; i < end; ++i)
		%aPut(' ');
	%aGo(start);
/*Macro_CLEAR_LINE_End*/

/*Macro_RAM_WRITE_Start*/
	%aByte((KT_UINT8)(0x40 | ((INDEX & 7) << 3)), 0);
	%aByte(D0, 16);
	%aByte(D1, 16);
	%aByte(D2, 16);
	%aByte(D3, 16);
	%aByte(D4, 16);
	%aByte(D5, 16);
	%aByte(D6, 16);
	%aByte(D7, 16);
	%aGo(%aPosition);
/*Macro_RAM_WRITE_End*/
