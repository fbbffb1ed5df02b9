/* Code file of the analogue-input control QV5_AVR_ADC: its macros and the C code that the
   generated program takes for each placed knob or slider. */
[MacroNames]
Count=5
1=SampleADC
2=ReadAsByte
3=ReadAsInt
4=ReadAsVoltage
5=ReadAsString

[MacroReturns]
1=void
2=KT_UINT8
3=KT_SINT16
4=KT_FLOAT
5=STRING

[MacroIsPrivate]
1=0
2=0
3=0
4=0
5=0

[CodeBlocks]
/* The code below is no keyed section: its assignments land here, unused. */

/*DefinesCode_Start*/
#define %a_CHANNEL %b
#define %a_ACQ_CYCLES %c
#define %a_CONV_SPEED %d
#define %a_VREF_OPT %e
#define %a_VREF_VOLTS %f
/* The converter's resolution on the AVR chips. */
#define %a_BITS 10
#if defined(__AVR_ATtiny25__) || defined(__AVR_ATtiny45__) || defined(__AVR_ATtiny85__)
#define %a_REFS ((%a_VREF_OPT) ? (1 << REFS0) : 0)
#else
#define %a_REFS ((%a_VREF_OPT) ? 0 : (1 << REFS0))
#endif
/* The last sample, right-adjusted. */
KT_UINT16 %a_Sample = 0;
/* The converter clock's prescaler bits for the conversion-speed choice: FRC and the
   FOSC/n choices by their divider, the nMHz choices as the smallest divider giving at
   most n MHz. */
static inline KT_UINT8 %a_Prescaler(void)
{
	KT_UINT8 p;
	if (%a_CONV_SPEED == 0)
		return 7;
	if (%a_CONV_SPEED <= 7)
		return %a_CONV_SPEED;
	for (p = 1; p < 7; p++)
		if ((F_CPU >> p) <= (KT_UINT32)(%a_CONV_SPEED - 7) * 1000000UL)
			break;
	return p;
}
/* The knob position, 0 to 100, that the sample stands for: the smallest position whose
   reading gives this sample. */
static inline KT_UINT8 %a_Position(void)
{
	KT_UINT32 scaled = (KT_UINT32)%a_Sample << (16 - %a_BITS);
	KT_UINT32 position = (scaled * 100UL + 65534UL) / 65535UL;
	return position > 100 ? 100 : (KT_UINT8)position;
}
/* One conversion of the input into the sample. The generated program leaves SampleADC out
   (the simulation reads the knob at each read), so each read macro converts first. */
static void %a_Convert(void)
{
	KT_UINT16 n;
#ifdef MUX5
	if (%a_CHANNEL & 8)
		ADCSRB |= (1 << MUX5);
	else
		ADCSRB &= ~(1 << MUX5);
#endif
	ADMUX = %a_REFS | (%a_CHANNEL & 7);
	ADCSRA = (1 << ADEN) | %a_Prescaler();
	for (n = %a_ACQ_CYCLES; n; n--)
		__asm__ __volatile__("nop");
	ADCSRA |= (1 << ADSC);
	while (ADCSRA & (1 << ADSC))
		;
	%a_Sample = ADCW;
}
/*DefinesCode_End*/

/*InitialisationCode_Start*/
/*InitialisationCode_End*/

/*InterruptCode_Start*/
/*InterruptCode_End*/

/*Macro_SampleADC_Start*/
%a_Convert();
/*Macro_SampleADC_End*/

/*Macro_ReadAsByte_Start*/
%a_Convert();
return (KT_UINT8)(%a_Sample >> (%a_BITS - 8));
/*Macro_ReadAsByte_End*/

/*Macro_ReadAsInt_Start*/
%a_Convert();
return (KT_SINT16)%a_Sample;
/*Macro_ReadAsInt_End*/

/*Macro_ReadAsVoltage_Start*/
%a_Convert();
return (KT_FLOAT)%a_VREF_VOLTS * (KT_FLOAT)%a_Position() / 10000.0;
/*Macro_ReadAsVoltage_End*/

/*Macro_ReadAsString_Start*/
%a_Convert();
/* Hundredths of a volt, a tie going to the even one, written as 0.05, 0.50 or 5.00. */
KT_UINT32 product = (KT_UINT32)%a_VREF_VOLTS * %a_Position();
KT_UINT32 c = product / 100;
KT_UINT8 rest = product % 100;
char digits[12];
KT_UINT8 count = 0, at = 0;
if (rest > 50 || (rest == 50 && (c & 1)))
	c++;
do
{
	digits[count++] = '0' + c % 10;
	c /= 10;
} while (c);
while (count < 3)
	digits[count++] = '0';
if (QVR_RETVAL_SIZE < 1)
	return;
while (count && at + 1 < QVR_RETVAL_SIZE)
{
	QVR_RETVAL[at++] = digits[--count];
	if (count == 2 && at + 1 < QVR_RETVAL_SIZE)
		QVR_RETVAL[at++] = '.';
}
QVR_RETVAL[at] = 0;
/*Macro_ReadAsString_End*/
