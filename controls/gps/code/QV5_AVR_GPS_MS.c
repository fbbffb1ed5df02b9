/* Code file of the GPS receiver control QV5_AVR_GPS_MS: a GPS module whose NMEA sentences
   reach the target through a module of an industrial controller. The receive buffer holds one sentence; $GPGGA gives the time, the
   position, the fix, the satellites and the altitude, $GPRMC the speed and the date.
   %a instance prefix, %b the hardware UART (0 for the software one), %c %d the TX pin's bit
   and port letter, %e %f the RX pin's, %g the baud rate, %h 1 to echo each character
   received, %i the buffer size, %j to %u 1 for each field kept (latitude, longitude, time,
   date, speed, altitude, count, overflow flag, course, DOP, HDOP, VDOP), %x and %y the module's bus and number (an unconnected pin stops the compile). */
[Settings]
Description=GPS receiver
IsAnalogue=0
MultipleAllowed=0

[Pins]
Count=2
1=GPS
2=unused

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
/* The module's UART through the controller's calls. */
#define %a_MODULE_BUS %x
#define %a_MODULE %y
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
static void %a_Setup(void)
{
	KT_DORN_UartOpen(%a_MODULE_BUS, %a_MODULE, %a_BAUD);
}
static void %a_Put(KT_CHAR ch)
{
	KT_DORN_UartWrite(%a_MODULE_BUS, %a_MODULE, (KT_UINT8)ch);
}
static KT_SINT16 %a_Get(void)
{
	return KT_DORN_UartRead(%a_MODULE_BUS, %a_MODULE);
}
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
