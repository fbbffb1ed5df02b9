/* Code file of the PWM control QV5_AVR_PWM: one pulse-width-modulation output in fast PWM
   mode with its period register as the timer's top, channel 1 on timer 2 (OC2B: PD3, on the
   ATmega164/324/644/1284 PD6), channel 2 on timer 0 (OC0B: PD5, there PB4). A period is Pr2 + 1 counts of the divided clock and the output is
   high for the duty's counts. %a is the instance's prefix, %b the channel, %c the alternative
   pin's code (0: none), %d the period register and %e the divider. */
[Settings]
Description=PWM output
IsAnalogue=0
MultipleAllowed=1

[Pins]
Count=0

[MacroNames]
Count=5
1=PWM_Enable
2=PWM_Disable
3=PWM_SetDutyCycle
4=PWM_ChangePeriod
5=PWM_SetDutyCycle10bit

[MacroReturns]
1=void
2=void
3=void
4=void
5=void

[MacroIsPrivate]
1=0
2=0
3=0
4=0
5=0

[MacroParameters_PWM_SetDutyCycle]
Count=1
1=Duty

[MacroParamTypes_PWM_SetDutyCycle]
1=KT_UINT8

[MacroParameters_PWM_ChangePeriod]
Count=2
1=Period
2=Prescaler

[MacroParamTypes_PWM_ChangePeriod]
1=KT_UINT8
2=KT_UINT8

[MacroParameters_PWM_SetDutyCycle10bit]
Count=2
1=DutyHigh
2=DutyLow

[MacroParamTypes_PWM_SetDutyCycle10bit]
1=KT_UINT8
2=KT_UINT8

[CodeBlocks]
/* The code below is no keyed section. */

/*DefinesCode_Start*/
#define %a_CHANNEL %b
#define %a_ALT %c
#define %a_PR2 %d
#define %a_PSCA %e
#if %a_CHANNEL == 2 && !(defined(TCCR0A) && defined(OCR0B) && defined(WGM02))
#error "PWM: this chip has no timer 0 with a second compare output (OC0B) for channel 2"
#elif %a_CHANNEL != 2 && !(defined(TCCR2A) && defined(OCR2B))
#error "PWM: this chip has no timer 2 with a second compare output (OC2B) for channel 1"
#elif (%a_PSCA + 0) == 0
#error "PWM: this chip offers no PWM channel (its chip file gives no prescalers)"
#endif
#if defined(__AVR_ATmega1280__) || defined(__AVR_ATmega2560__)
#define %a_OC2B_PORT PORTH
#define %a_OC2B_DDR DDRH
#define %a_OC2B_BIT 6
#define %a_OC0B_PORT PORTG
#define %a_OC0B_DDR DDRG
#define %a_OC0B_BIT 5
#elif defined(__AVR_ATmega164P__) || defined(__AVR_ATmega164PA__) || defined(__AVR_ATmega324P__) || \
    defined(__AVR_ATmega324PA__) || defined(__AVR_ATmega644P__) || defined(__AVR_ATmega644PA__) || \
    defined(__AVR_ATmega1284P__)
#define %a_OC2B_PORT PORTD
#define %a_OC2B_DDR DDRD
#define %a_OC2B_BIT 6
#define %a_OC0B_PORT PORTB
#define %a_OC0B_DDR DDRB
#define %a_OC0B_BIT 4
#else
#define %a_OC2B_PORT PORTD
#define %a_OC2B_DDR DDRD
#define %a_OC2B_BIT 3
#define %a_OC0B_PORT PORTD
#define %a_OC0B_DDR DDRD
#define %a_OC0B_BIT 5
#endif
#if %a_CHANNEL == 2
#define %a_TCCRA TCCR0A
#define %a_TCCRB TCCR0B
#define %a_TOP OCR0A
#define %a_OCR OCR0B
#define %a_MODEA ((1 << WGM01) | (1 << WGM00))
#define %a_MODEB (1 << WGM02)
#define %a_ON (1 << COM0B1)
#define %a_OUT %a_OC0B_PORT
#define %a_DIR %a_OC0B_DDR
#define %a_BIT %a_OC0B_BIT
#else
#define %a_TCCRA TCCR2A
#define %a_TCCRB TCCR2B
#define %a_TOP OCR2A
#define %a_OCR OCR2B
#define %a_MODEA ((1 << WGM21) | (1 << WGM20))
#define %a_MODEB (1 << WGM22)
#define %a_ON (1 << COM2B1)
#define %a_OUT %a_OC2B_PORT
#define %a_DIR %a_OC2B_DDR
#define %a_BIT %a_OC2B_BIT
#endif
static KT_UINT8 %a_Duty, %a_Running;
/* The clock-select bits of a divider (an unknown one divides by 1). */
static KT_UINT8 %a_ClockSelect(KT_UINT16 divider)
{
#if %a_CHANNEL == 2
	switch (divider) {
	case 8: return 2;
	case 64: return 3;
	case 256: return 4;
	case 1024: return 5;
	default: return 1;
	}
#else
	switch (divider) {
	case 8: return 2;
	case 32: return 3;
	case 64: return 4;
	case 128: return 5;
	case 256: return 6;
	case 1024: return 7;
	default: return 1;
	}
#endif
}
static KT_UINT8 %a_Select = 0;
/* The output is high for the duty's counts of each period: the compare one count earlier; a duty
   of 0 holds the pin low. */
static void %a_Apply(void)
{
	if (!%a_Running)
		return;
	if (%a_Duty == 0) {
		%a_TCCRA = %a_MODEA;
		%a_OUT &= (KT_UINT8)~(1 << %a_BIT);
	} else {
		%a_OCR = (KT_UINT8)(%a_Duty - 1);
		%a_TCCRA = %a_MODEA | %a_ON;
	}
}
/*DefinesCode_End*/

/*InitialisationCode_Start*/
/*InitialisationCode_End*/

/*InterruptCode_Start*/
/*InterruptCode_End*/

/*Macro_PWM_Enable_Start*/
	if (!%a_Select)
		%a_Select = %a_ClockSelect(%a_PSCA);
	%a_OUT &= (KT_UINT8)~(1 << %a_BIT);
	%a_DIR |= (1 << %a_BIT);
	%a_TOP = %a_PR2;
	%a_Running = 1;
	%a_Apply();
	%a_TCCRB = %a_MODEB | %a_Select;
/*Macro_PWM_Enable_End*/

/*Macro_PWM_Disable_Start*/
	%a_Running = 0;
	%a_TCCRB = 0;
	%a_TCCRA = 0;
	%a_OUT &= (KT_UINT8)~(1 << %a_BIT);
/*Macro_PWM_Disable_End*/

/*Macro_PWM_SetDutyCycle_Start*/
	%a_Duty = Duty;
	%a_Apply();
/*Macro_PWM_SetDutyCycle_End*/

/*Macro_PWM_ChangePeriod_Start*/
	%a_TOP = Period;
	%a_Select = %a_ClockSelect(Prescaler);
	if (%a_Running)
		%a_TCCRB = %a_MODEB | %a_Select;
/*Macro_PWM_ChangePeriod_End*/

/*Macro_PWM_SetDutyCycle10bit_Start*/
	%a_Duty = (KT_UINT8)(((DutyHigh & 3) << 6) | (DutyLow >> 2));
	%a_Apply();
/*Macro_PWM_SetDutyCycle10bit_End*/
