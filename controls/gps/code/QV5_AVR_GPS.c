/* Code file of the GPS receiver control QV5_AVR_GPS: a GPS module whose NMEA sentences
   reach the target through a hardware UART or a software UART on two pins. The receive buffer holds one sentence; $GPGGA gives the time, the
   position, the fix, the satellites and the altitude, $GPRMC the speed and the date.
   %a instance prefix, %b the hardware UART (0 for the software one), %c %d the TX pin's bit
   and port letter, %e %f the RX pin's, %g the baud rate, %h 1 to echo each character
   received, %i the buffer size, %j to %u 1 for each field kept (latitude, longitude, time,
   date, speed, altitude, count, overflow flag, course, DOP, HDOP, VDOP). */
[Settings]
Description=GPS receiver
IsAnalogue=0
MultipleAllowed=0

[Pins]
Count=2
1=TX
2=RX

[PinPort]
1=0
2=0

[PinDesiredBit]
1=1
2=0

[PinDirection]
1=1
2=0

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
2=0

[MacroNames]
Count=10
1=Initialise
2=Update
3=GetFix
4=GetSatellites
5=GetLatitude
6=GetLongitude
7=GetSpeed
8=GetAltitude
9=GetTime
10=GetDate

[MacroReturns]
1=void
2=KT_UINT8
3=KT_UINT8
4=KT_UINT8
5=KT_FLOAT
6=KT_FLOAT
7=KT_FLOAT
8=KT_FLOAT
9=KT_UINT32
10=KT_UINT32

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

[CodeBlocks]
/* The code below is no keyed section: its assignments land here, unused. */

/*DefinesCode_Start*/
#include <avr/io.h>
#include <util/delay.h>
#if defined(RAMEND) && RAMEND < 0x15F
#error "GPS: this chip has too little RAM for the sentence buffer and the position"
#endif
#ifndef QVGPS_DDR_b
#define QVGPS_DDR_a DDRA
#define QVGPS_DDR_b DDRB
#define QVGPS_DDR_c DDRC
#define QVGPS_DDR_d DDRD
#define QVGPS_DDR_e DDRE
#define QVGPS_DDR_f DDRF
#define QVGPS_PORT_a PORTA
#define QVGPS_PORT_b PORTB
#define QVGPS_PORT_c PORTC
#define QVGPS_PORT_d PORTD
#define QVGPS_PORT_e PORTE
#define QVGPS_PORT_f PORTF
#define QVGPS_PIN_a PINA
#define QVGPS_PIN_b PINB
#define QVGPS_PIN_c PINC
#define QVGPS_PIN_d PIND
#define QVGPS_PIN_e PINE
#define QVGPS_PIN_f PINF
#endif
#define %a_CHANNEL %b
#define %a_TX_BIT %c
#define %a_TX_DDR QVGPS_DDR_%d
#define %a_TX_PORT QVGPS_PORT_%d
#define %a_RX_BIT %e
#define %a_RX_DDR QVGPS_DDR_%f
#define %a_RX_PIN QVGPS_PIN_%f
#define %a_BAUD %gUL
#define %a_ECHO %h
#define %a_BUFFER %i
#define %a_EN_LAT %j
#define %a_EN_LON %k
#define %a_EN_TIME %l
#define %a_EN_DATE %m
#define %a_EN_SPEED %n
#define %a_EN_ALT %o
#define %a_EN_COUNT %p
#define %a_OVERFLOW %q
#define %a_EN_COG %r
#define %a_EN_DOP %s
#define %a_EN_HDOP %t
#define %a_EN_VDOP %u
KT_CHAR %a_Line[%a_BUFFER + 1];
KT_UINT8 %a_Length = 0, %a_Fix = 0, %a_Satellites = 0, %a_Overflowed = 0;
KT_FLOAT %a_Latitude = 0, %a_Longitude = 0, %a_Speed = 0, %a_Altitude = 0;
KT_UINT32 %a_Time = 0, %a_Date = 0;

#if %a_CHANNEL == 0
/* The software UART: 8 data bits, no parity, one stop bit, timed by delays. */
#define %a_BIT_US (1000000.0 / %a_BAUD)
static void %a_Setup(void)
{
	%a_TX_PORT |= (1 << %a_TX_BIT);
	%a_TX_DDR |= (1 << %a_TX_BIT);
	%a_RX_DDR &= (KT_UINT8)~(1 << %a_RX_BIT);
}
static void %a_Put(KT_CHAR ch)
{
	KT_UINT8 i;
	%a_TX_PORT &= (KT_UINT8)~(1 << %a_TX_BIT);
	_delay_us(%a_BIT_US);
	for (i = 0; i < 8; i++) {
		if (ch & 1)
			%a_TX_PORT |= (1 << %a_TX_BIT);
		else
			%a_TX_PORT &= (KT_UINT8)~(1 << %a_TX_BIT);
		ch >>= 1;
		_delay_us(%a_BIT_US);
	}
	%a_TX_PORT |= (1 << %a_TX_BIT);
	_delay_us(%a_BIT_US);
}
/* A character when its start bit comes within the wait, else -1. */
static KT_SINT16 %a_Get(void)
{
	KT_UINT16 wait;
	KT_UINT8 i, ch = 0;
	for (wait = 0; (%a_RX_PIN >> %a_RX_BIT) & 1; wait++) {
		if (wait > 50000)
			return -1;
		_delay_us(1);
	}
	_delay_us(%a_BIT_US * 1.5);
	for (i = 0; i < 8; i++) {
		ch = (KT_UINT8)((ch >> 1) | (((%a_RX_PIN >> %a_RX_BIT) & 1) << 7));
		_delay_us(%a_BIT_US);
	}
	return ch;
}
#else
/* The hardware UART of the channel: channel 1 is USART0. */
#if %a_CHANNEL == 1 && defined(UDR0)
#define %a_UDR UDR0
#define %a_UCSRA UCSR0A
#define %a_UCSRB UCSR0B
#define %a_UBRRH UBRR0H
#define %a_UBRRL UBRR0L
#define %a_RXC RXC0
#define %a_UDRE UDRE0
#define %a_RXEN RXEN0
#define %a_TXEN TXEN0
#elif %a_CHANNEL == 1 && defined(UDR)
#define %a_UDR UDR
#define %a_UCSRA UCSRA
#define %a_UCSRB UCSRB
#define %a_UBRRH UBRRH
#define %a_UBRRL UBRRL
#define %a_RXC RXC
#define %a_UDRE UDRE
#define %a_RXEN RXEN
#define %a_TXEN TXEN
#elif %a_CHANNEL == 2 && defined(UDR1)
#define %a_UDR UDR1
#define %a_UCSRA UCSR1A
#define %a_UCSRB UCSR1B
#define %a_UBRRH UBRR1H
#define %a_UBRRL UBRR1L
#define %a_RXC RXC1
#define %a_UDRE UDRE1
#define %a_RXEN RXEN1
#define %a_TXEN TXEN1
#else
#error "GPS: this chip has no such hardware UART"
#endif
static void %a_Setup(void)
{
	const KT_UINT16 rate = (KT_UINT16)((F_CPU + 8 * %a_BAUD) / (16 * %a_BAUD) - 1);
	%a_UBRRH = (KT_UINT8)(rate >> 8);
	%a_UBRRL = (KT_UINT8)rate;
	%a_UCSRB = (1 << %a_RXEN) | (1 << %a_TXEN);
}
static void %a_Put(KT_CHAR ch)
{
	while (!(%a_UCSRA & (1 << %a_UDRE)))
		;
	%a_UDR = (KT_UINT8)ch;
}
static KT_SINT16 %a_Get(void)
{
	KT_UINT32 wait;
	for (wait = 0; !(%a_UCSRA & (1 << %a_RXC)); wait++)
		if (wait > 200000UL)
			return -1;
	return %a_UDR;
}
#endif
/* The number of the comma-separated field n of the line (0 the sentence's name). */
static const KT_CHAR* %a_Field(KT_UINT8 n)
{
	const KT_CHAR* p = %a_Line;
	while (n && *p) {
		if (*p++ == ',')
			n--;
	}
	return p;
}
static KT_FLOAT %a_Number(const KT_CHAR* p)
{
	KT_FLOAT v = 0, scale = 0;
	KT_UINT8 negative = *p == '-';
	if (negative)
		p++;
	while ((*p >= '0' && *p <= '9') || *p == '.') {
		if (*p == '.')
			scale = 1;
		else if (scale == 0)
			v = v * 10 + (*p - '0');
		else {
			scale /= 10;
			v += scale * (*p - '0');
		}
		p++;
	}
	return negative ? -v : v;
}
/* ddmm.mmmm as degrees, negative to the south or the west. */
static KT_FLOAT %a_Degrees(KT_UINT8 field)
{
	KT_FLOAT v = %a_Number(%a_Field(field));
	KT_SINT16 whole = (KT_SINT16)(v / 100);
	KT_CHAR side = *%a_Field((KT_UINT8)(field + 1));
	v = whole + (v - whole * 100) / 60;
	return (side == 'S' || side == 'W') ? -v : v;
}
static void %a_Parse(void)
{
	const KT_CHAR* name = %a_Field(0);
	if (name[0] != '$' || name[3] == 0)
		return;
	if (name[3] == 'G' && name[4] == 'G' && name[5] == 'A') {
		if (%a_EN_TIME)
			%a_Time = (KT_UINT32)%a_Number(%a_Field(1));
		if (%a_EN_LAT)
			%a_Latitude = %a_Degrees(2);
		if (%a_EN_LON)
			%a_Longitude = %a_Degrees(4);
		%a_Fix = (KT_UINT8)%a_Number(%a_Field(6));
		if (%a_EN_COUNT)
			%a_Satellites = (KT_UINT8)%a_Number(%a_Field(7));
		if (%a_EN_ALT)
			%a_Altitude = %a_Number(%a_Field(9));
	} else if (name[3] == 'R' && name[4] == 'M' && name[5] == 'C') {
		if (%a_EN_SPEED)
			%a_Speed = %a_Number(%a_Field(7));
		if (%a_EN_DATE)
			%a_Date = (KT_UINT32)%a_Number(%a_Field(9));
	}
}
/* One character into the line: a complete sentence is parsed and 1 answered. */
static KT_UINT8 %a_Take(KT_CHAR ch)
{
	if (ch == '$')
		%a_Length = 0;
	if (ch == '\r' || ch == '\n') {
		if (%a_Length == 0)
			return 0;
		%a_Line[%a_Length] = 0;
		%a_Length = 0;
		%a_Parse();
		return 1;
	}
	if (%a_Length >= %a_BUFFER) {
		if (%a_OVERFLOW)
			%a_Overflowed = 1;
		%a_Length = 0;
	}
	%a_Line[%a_Length++] = ch;
	return 0;
}
/*DefinesCode_End*/

/*InitialisationCode_Start*/
	%a_Setup();
/*InitialisationCode_End*/

/*InterruptCode_Start*/
/*InterruptCode_End*/

/*Macro_Initialise_Start*/
	%a_Setup();
/*Macro_Initialise_End*/

/*Macro_Update_Start*/
	/* Characters until a sentence ends (1) or none comes (0). */
	for (;;) {
		KT_SINT16 ch = %a_Get();
		if (ch < 0)
			return 0;
		if (%a_ECHO)
			%a_Put((KT_CHAR)ch);
		if (%a_Take((KT_CHAR)ch))
			return 1;
	}
/*Macro_Update_End*/

/*Macro_GetFix_Start*/
	return %a_Fix;
/*Macro_GetFix_End*/

/*Macro_GetSatellites_Start*/
	return %a_Satellites;
/*Macro_GetSatellites_End*/

/*Macro_GetLatitude_Start*/
	return %a_Latitude;
/*Macro_GetLatitude_End*/

/*Macro_GetLongitude_Start*/
	return %a_Longitude;
/*Macro_GetLongitude_End*/

/*Macro_GetSpeed_Start*/
	return %a_Speed;
/*Macro_GetSpeed_End*/

/*Macro_GetAltitude_Start*/
	return %a_Altitude;
/*Macro_GetAltitude_End*/

/*Macro_GetTime_Start*/
	return %a_Time;
/*Macro_GetTime_End*/

/*Macro_GetDate_Start*/
	return %a_Date;
/*Macro_GetDate_End*/
