/* Code file 3 of the graphical LCD control QV5_AVR_gLCD: the TK712 v2 board, a 132 x 176
   colour display (8-bit colour: red 3 bits, green 3, blue 2) driven over a serial line with
   9-bit transfers (a data/command bit, then the byte); coordinates are 8-bit.
   Placeholders: a the prefix; b and c, d and e, f and g, h and i the port letters and bits
   of pins 1 to 4; j and k the background and foreground colours;
   l the SPI channel (0: software transfers); m to t the font, eight blocks of glyphs. */
[Settings]
IsAnalogue=0
MultipleAllowed=0
Description=Graphical LCD TK712 v2

[Pins]
Count=4
1=CS
2=CLK
3=SDA
4=RESET

[PinDesiredBit]
1=2
2=5
3=3
4=1

[PinDirection]
1=1
2=1
3=1
4=1

[PinMustUsePort]
1=False
2=False
3=False
4=False

[PinMustUsePin]
1=0
2=0
3=0
4=0

[SamePortAsPinX]
1=-1
2=-1
3=-1
4=-1

[PinPort]
1=1
2=1
3=1
4=1

[PinValue]
1=0
2=0
3=0
4=0

[MacroNames]
Count=11
1=SEND_COMMAND
2=SEND_DATA
3=START
4=CLEAR
5=PRINT
6=PRINT_NUMBER
7=PLOT
8=LINE
9=BOX
10=SET_FORE_COLOUR
11=SET_BACK_COLOUR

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

[MacroParameters_SEND_COMMAND]
Count=1
1=VALUE

[MacroParamTypes_SEND_COMMAND]
1=KT_UINT8

[MacroParameters_SEND_DATA]
Count=1
1=VALUE

[MacroParamTypes_SEND_DATA]
1=KT_UINT8

[MacroParameters_PRINT]
Count=5
1=TEXT
2=X
3=Y
4=FONT
5=TRANSPARENT

[MacroParamTypes_PRINT]
1=KT_STRING
2=KT_UINT8
3=KT_UINT8
4=KT_UINT8
5=KT_UINT8

[MacroParameters_PRINT_NUMBER]
Count=5
1=NUMBER
2=X
3=Y
4=FONT
5=TRANSPARENT

[MacroParamTypes_PRINT_NUMBER]
1=KT_SINT16
2=KT_UINT8
3=KT_UINT8
4=KT_UINT8
5=KT_UINT8

[MacroParameters_PLOT]
Count=2
1=X
2=Y

[MacroParamTypes_PLOT]
1=KT_UINT8
2=KT_UINT8

[MacroParameters_LINE]
Count=4
1=X1
2=Y1
3=X2
4=Y2

[MacroParamTypes_LINE]
1=KT_UINT8
2=KT_UINT8
3=KT_UINT8
4=KT_UINT8

[MacroParameters_BOX]
Count=6
1=X1
2=Y1
3=X2
4=Y2
5=OUTLINE
6=FILL

[MacroParamTypes_BOX]
1=KT_UINT8
2=KT_UINT8
3=KT_UINT8
4=KT_UINT8
5=KT_UINT8
6=KT_UINT8

[MacroParameters_SET_FORE_COLOUR]
Count=3
1=RED
2=GREEN
3=BLUE

[MacroParamTypes_SET_FORE_COLOUR]
1=KT_UINT8
2=KT_UINT8
3=KT_UINT8

[MacroParameters_SET_BACK_COLOUR]
Count=3
1=RED
2=GREEN
3=BLUE

[MacroParamTypes_SET_BACK_COLOUR]
1=KT_UINT8
2=KT_UINT8
3=KT_UINT8

[CodeBlocks]
/* The code below is no keyed section: its assignments land here, unused. */

/*DefinesCode_Start*/
#include <avr/pgmspace.h>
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
#define %aROUTINE static __attribute__((unused))
#define %aMAX_X 131
#define %aMAX_Y 175
#define %aCHANNEL %l
#if %aCHANNEL > 1
#error "Graphical LCD: this chip has no SPI channel %l"
#endif
#if %aCHANNEL == 1 && !defined(SPCR)
#error "Graphical LCD: this chip has no SPI channel 1"
#endif
static KT_UINT8 %aFore = %k, %aBack = %j;
/* The glyph blocks list their bytes without inner braces. */
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-braces"
static const KT_UINT8 %aFont0[][5] PROGMEM = %m
static const KT_UINT8 %aFont1[][5] PROGMEM = %n
static const KT_UINT8 %aFont2[][5] PROGMEM = %o
static const KT_UINT8 %aFont3[][5] PROGMEM = %p
static const KT_UINT8 %aFont4[][5] PROGMEM = %q
static const KT_UINT8 %aFont5[][5] PROGMEM = %r
static const KT_UINT8 %aFont6[][5] PROGMEM = %s
static const KT_UINT8 %aFont7[][5] PROGMEM = %t
#pragma GCC diagnostic pop
%aROUTINE void %aPin(volatile KT_UINT8* ddr, volatile KT_UINT8* port, KT_UINT8 bit, KT_UINT8 high)
{
	*ddr |= (KT_UINT8)(1 << bit);
	if (high)
		*port |= (KT_UINT8)(1 << bit);
	else
		*port &= (KT_UINT8)~(1 << bit);
}
#define %aCS(v) %aPin(&QVL_DDR_%b, &QVL_PORT_%b, %c, v)
#define %aCLK(v) %aPin(&QVL_DDR_%d, &QVL_PORT_%d, %e, v)
#define %aSDA(v) %aPin(&QVL_DDR_%f, &QVL_PORT_%f, %g, v)
#define %aRST(v) %aPin(&QVL_DDR_%h, &QVL_PORT_%h, %i, v)
/* One transfer: data 1 for a data byte, 0 for a command. */
%aROUTINE void %aSend(KT_UINT8 data, KT_UINT8 b)
{
#if %aCHANNEL == 0
	KT_UINT8 i;
	%aCS(0);
	%aSDA(data);
	%aCLK(0);
	%aCLK(1);
	for (i = 0; i < 8; ++i) {
		%aSDA(b & 0x80);
		%aCLK(0);
		%aCLK(1);
		b = (KT_UINT8)(b << 1);
	}
#else
	%aCS(0);
	SPCR = 0;
	%aSDA(data);
	%aCLK(0);
	%aCLK(1);
	SPCR = (1 << SPE) | (1 << MSTR);
	SPDR = b;
	while (!(SPSR & (1 << SPIF)))
		;
#endif
	%aCS(1);
}
%aROUTINE void %aRange(KT_UINT8 command, KT_UINT16 from, KT_UINT16 to)
{
	%aSend(0, command);
	%aSend(1, (KT_UINT8)from);
	%aSend(1, (KT_UINT8)to);
}
/* The area the next pixels fill, row by row. */
%aROUTINE void %aWindow(KT_SINT16 x1, KT_SINT16 y1, KT_SINT16 x2, KT_SINT16 y2)
{
	%aRange(0x2A, (KT_UINT16)x1, (KT_UINT16)x2);
	%aRange(0x2B, (KT_UINT16)y1, (KT_UINT16)y2);
	%aSend(0, 0x2C);
}
/* A pixel inside the panel; others are left out. */
%aROUTINE void %aSet(KT_SINT16 x, KT_SINT16 y, KT_UINT8 colour)
{
	if (x < 0 || y < 0 || x > %aMAX_X || y > %aMAX_Y)
		return;
	%aWindow(x, y, x, y);
	%aSend(1, colour);
}
%aROUTINE void %aClear(void)
{
	KT_SINT16 x, y;
	%aWindow(0, 0, %aMAX_X, %aMAX_Y);
	for (y = 0; y <= %aMAX_Y; ++y)
		for (x = 0; x <= %aMAX_X; ++x)
			%aSend(1, %aBack);
}
/* The glyph of a character code 32 to 126, five column bytes (bit 0 the top row). */
%aROUTINE const KT_UINT8* %aGlyph(KT_UINT8 c)
{
	KT_UINT8 i = (KT_UINT8)((c < 32 || c > 126 ? 32 : c) - 32);
	switch (i / 12) {
	case 0: return %aFont0[i % 12];
	case 1: return %aFont1[i % 12];
	case 2: return %aFont2[i % 12];
	case 3: return %aFont3[i % 12];
	case 4: return %aFont4[i % 12];
	case 5: return %aFont5[i % 12];
	case 6: return %aFont6[i % 12];
	default: return %aFont7[i % 12];
	}
}
/* One character cell: 6 x 8 pixels, wider at scales 1 and 2, taller at 2 and 3. */
%aROUTINE KT_SINT16 %aChar(KT_UINT8 c, KT_SINT16 x, KT_SINT16 y, KT_UINT8 scale, KT_UINT8 transparent)
{
	const KT_UINT8* glyph = %aGlyph(c);
	KT_UINT8 w = (scale == 1 || scale == 2) ? 2 : 1, h = (scale == 2 || scale == 3) ? 2 : 1;
	KT_SINT16 xo = 0, yo;
	KT_UINT8 column, r, k, s, bits;
	for (column = 0; column < 5; ++column) {
		bits = pgm_read_byte(glyph + column);
		for (r = 0; r < w; ++r, ++xo) {
			yo = 0;
			for (k = 0; k < 8; ++k)
				for (s = 0; s < h; ++s, ++yo) {
					if (bits & (1 << k))
						%aSet(x + xo, y + yo, %aFore);
					else if (!transparent)
						%aSet(x + xo, y + yo, %aBack);
				}
		}
	}
	x += 5 * w;
	for (r = 0; r < w; ++r, ++x)
		if (!transparent)
			for (yo = 0; yo < 8 * h; ++yo)
				%aSet(x, y + yo, %aBack);
	return x;
}
/* n / d to the nearest whole number, a half to the even one. */
%aROUTINE KT_SINT16 %aRound(KT_SINT32 n, KT_SINT32 d)
{
	KT_SINT32 q, r;
	if (d < 0) {
		n = -n;
		d = -d;
	}
	q = n / d;
	r = n % d;
	if (r < 0) {
		q -= 1;
		r += d;
	}
	if (2 * r > d || (2 * r == d && (q & 1)))
		q += 1;
	return (KT_SINT16)q;
}
/*DefinesCode_End*/

/*InitialisationCode_Start*/
/*InitialisationCode_End*/

/*InterruptCode_Start*/
/*InterruptCode_End*/

/*Macro_SEND_COMMAND_Start*/
	%aSend(0, VALUE);
/*Macro_SEND_COMMAND_End*/

/*Macro_SEND_DATA_Start*/
	%aSend(1, VALUE);
/*Macro_SEND_DATA_End*/

/*Macro_START_Start*/
	%aCS(1);
	%aCLK(1);
	%aRST(0);
	_delay_ms(10);
	%aRST(1);
	_delay_ms(10);
	%aSend(0, 0x11);
	_delay_ms(10);
	%aSend(0, 0x3A);
	%aSend(1, 0x02);
	%aSend(0, 0x36);
	%aSend(1, 0x00);
	%aSend(0, 0x29);
	%aFore = %k;
	%aBack = %j;
	%aClear();
/*Macro_START_End*/

/*Macro_CLEAR_Start*/
	%aClear();
/*Macro_CLEAR_End*/

/*Macro_PRINT_Start*/
	KT_UINT8 i;
	KT_SINT16 x = (KT_SINT16)X;
	for (i = 0; i < 64 && i < MSZ_TEXT && TEXT[i]; ++i)
		x = %aChar((KT_UINT8)TEXT[i], x, (KT_SINT16)Y, FONT, TRANSPARENT);
/*Macro_PRINT_End*/

/*Macro_PRINT_NUMBER_Start*/
	char digits[6];
	KT_UINT8 n = 0;
	KT_SINT32 value = NUMBER;
	KT_SINT16 x = (KT_SINT16)X;
	if (value < 0) {
		x = %aChar('-', x, (KT_SINT16)Y, FONT, TRANSPARENT);
		value = -value;
	}
	do {
		digits[n++] = (char)('0' + value % 10);
		value /= 10;
	} while (value);
	while (n)
		x = %aChar((KT_UINT8)digits[--n], x, (KT_SINT16)Y, FONT, TRANSPARENT);
/*Macro_PRINT_NUMBER_End*/

/*Macro_PLOT_Start*/
	%aSet((KT_SINT16)X, (KT_SINT16)Y, %aFore);
/*Macro_PLOT_End*/

/*Macro_LINE_Start*/
	KT_SINT16 x1 = (KT_SINT16)X1, y1 = (KT_SINT16)Y1, x2 = (KT_SINT16)X2, y2 = (KT_SINT16)Y2;
	KT_SINT16 dx = x2 - x1, dy = y2 - y1, x, y;
	if ((dx < 0 ? -dx : dx) < (dy < 0 ? -dy : dy)) {
		for (y = y1;; y += (y1 <= y2 ? 1 : -1)) {
			%aSet(x1 + %aRound((KT_SINT32)(y - y1) * dx, dy), y, %aFore);
			if (y == y2)
				break;
		}
	} else {
		for (x = x1;; x += (x1 <= x2 ? 1 : -1)) {
			%aSet(x, dx == 0 ? y1 : y1 + %aRound((KT_SINT32)(x - x1) * dy, dx), %aFore);
			if (x == x2)
				break;
		}
	}
/*Macro_LINE_End*/

/*Macro_BOX_Start*/
	KT_SINT16 x, y;
	if (OUTLINE) {
		for (x = (KT_SINT16)X1; x <= (KT_SINT16)X2; ++x) {
			%aSet(x, (KT_SINT16)Y1, %aFore);
			%aSet(x, (KT_SINT16)Y2, %aFore);
		}
		for (y = (KT_SINT16)Y1; y <= (KT_SINT16)Y2; ++y) {
			%aSet((KT_SINT16)X1, y, %aFore);
			%aSet((KT_SINT16)X2, y, %aFore);
		}
	} else {
		for (x = (KT_SINT16)X1; x <= (KT_SINT16)X2; ++x)
			for (y = (KT_SINT16)Y1; y <= (KT_SINT16)Y2; ++y)
				%aSet(x, y, (FILL || x == X1 || x == X2 || y == Y1 || y == Y2) ? %aFore : %aBack);
	}
/*Macro_BOX_End*/

/*Macro_SET_FORE_COLOUR_Start*/
	%aFore = (KT_UINT8)((RED > 7 ? 7 : RED) * 32 + (GREEN > 7 ? 7 : GREEN) * 4 + (BLUE > 3 ? 3 : BLUE));
/*Macro_SET_FORE_COLOUR_End*/

/*Macro_SET_BACK_COLOUR_Start*/
	%aBack = (KT_UINT8)((RED > 7 ? 7 : RED) * 32 + (GREEN > 7 ? 7 : GREEN) * 4 + (BLUE > 3 ? 3 : BLUE));
/*Macro_SET_BACK_COLOUR_End*/
