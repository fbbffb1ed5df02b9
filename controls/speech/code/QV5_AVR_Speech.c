/* Code file of the speech control QV5_AVR_Speech: the target speaks phonemes from 8-bit
   samples (9 kHz at the medium pitch) kept in its program memory. The defines place the chosen
   phonemes' data through the assembler (the data tables of %h, whose PSECT, ORG and DB lines
   are assembler macros here: ORG checks that each phoneme lies where its address says, counted
   from the first one), and list each phoneme's start address (%aa to %cg, -1 for a phoneme not
   chosen). %a is the instance's prefix, %b the output (0: the whole port %f as an 8-bit
   converter, 1: PWM output 1, 2: PWM output 2, both on timer 1), %i the sample time in units of
   10 microseconds (12 low, 11 medium, 10 high pitch). SayPhoneme says phoneme 5 to 63, or
   waits for the pause 0 to 4 (10, 30, 50, 100 or 200 ms); a phoneme not chosen says nothing. */
[Settings]
Description=Speech
IsAnalogue=0
MultipleAllowed=0

[Pins]
Count=0

[MacroNames]
Count=1
1=SayPhoneme

[MacroReturns]
1=void

[MacroIsPrivate]
1=0

[MacroParameters_SayPhoneme]
Count=1
1=Phoneme

[MacroParamTypes_SayPhoneme]
1=KT_UINT8

[CodeBlocks]
/* The code below is no keyed section. */

/*DefinesCode_Start*/
#include <avr/pgmspace.h>
#include <util/delay.h>
#define %a_OUTPUT %b
#define %a_SAMPLE_TIME %i
#if %a_OUTPUT == 0
#ifndef PORT%f
#error "Speech: the chip has no port %f"
#endif
#endif
__asm__(R"QVSPEECH(
	.macro PSECT args:vararg
	.endm
	.macro ORG address
	.ifndef %a_Base
	.set %a_Base, \address
	.endif
	.if (. - %a_Data) - (\address - %a_Base)
	.error "speech: phoneme data out of place"
	.endif
	.endm
	.macro DB bytes:vararg
	.byte \bytes
	.endm
	.section .progmem.%a,"a",@progbits
	.global %a_Data
%a_Data:
%h
	.global %a_End
%a_End:
	.purgem PSECT
	.purgem ORG
	.purgem DB
	.text
)QVSPEECH");
extern const KT_UINT8 %a_Data[] PROGMEM;
extern const KT_UINT8 %a_End[] PROGMEM;
/* Start addresses of phonemes 5 to 63. */
static const KT_SINT32 %a_Address[59] PROGMEM = {
	%aa, %ab, %ac, %ad, %ae, %af, %ag, %ah, %ai, %aj,
	%ak, %al, %am, %an, %ao, %ap, %aq, %ar, %as, %at,
	%au, %av, %aw, %ax, %ay, %az, %ba, %bb, %bc, %bd,
	%be, %bf, %bg, %bh, %bi, %bj, %bk, %bl, %bm, %bn,
	%bo, %bp, %bq, %br, %bs, %bt, %bu, %bv, %bw, %bx,
	%by, %bz, %ca, %cb, %cc, %cd, %ce, %cf, %cg
};
#if defined(__AVR_ATmega8__) || defined(__AVR_ATmega48__) || defined(__AVR_ATmega48P__) || \
	defined(__AVR_ATmega88__) || defined(__AVR_ATmega88P__) || defined(__AVR_ATmega168__) || \
	defined(__AVR_ATmega168P__) || defined(__AVR_ATmega328__) || defined(__AVR_ATmega328P__)
#define %a_PWM_DDR DDRB
#define %a_PWM1_BIT 1
#define %a_PWM2_BIT 2
#elif defined(__AVR_ATmega1280__) || defined(__AVR_ATmega2560__)
#define %a_PWM_DDR DDRB
#define %a_PWM1_BIT 5
#define %a_PWM2_BIT 6
#elif defined(__AVR_ATtiny2313__) || defined(__AVR_ATtiny2313A__)
#define %a_PWM_DDR DDRB
#define %a_PWM1_BIT 3
#define %a_PWM2_BIT 4
#else
#define %a_PWM_DDR DDRD
#define %a_PWM1_BIT 5
#define %a_PWM2_BIT 4
#endif
#if %a_OUTPUT != 0 && !(defined(TCCR1A) && defined(COM1A1) && defined(WGM12))
#error "Speech: this chip has no 16-bit timer 1 with PWM outputs"
#endif
/*DefinesCode_End*/

/*Macro_SayPhoneme_Start*/
	static const KT_UINT8 pauses[5] = {1, 3, 5, 10, 20};
	KT_SINT32 start, end, first, a;
	KT_UINT16 i, n;
	KT_UINT8 k, sample;
	if (Phoneme < 5)
	{
		for (k = pauses[Phoneme]; k; --k) _delay_ms(10);
		return;
	}
	if (Phoneme > 63) return;
	start = (KT_SINT32)pgm_read_dword(&%a_Address[Phoneme - 5]);
	if (start < 0) return;
	/* The data lie back to back from the first chosen phoneme's address; this one ends where the
	   next chosen one starts, the last at the end of the data. */
	first = -1;
	for (i = 0; i < 59 && first < 0; ++i) first = (KT_SINT32)pgm_read_dword(&%a_Address[i]);
	end = first + (KT_SINT32)(%a_End - %a_Data);
	for (i = Phoneme - 4; i < 59; ++i)
	{
		a = (KT_SINT32)pgm_read_dword(&%a_Address[i]);
		if (a >= 0) { end = a; break; }
	}
#if %a_OUTPUT == 0
	DDR%f = 0xFF;
#elif %a_OUTPUT == 1
	%a_PWM_DDR |= (1 << %a_PWM1_BIT);
	TCCR1A = (1 << COM1A1) | (1 << WGM10);
	TCCR1B = (1 << WGM12) | (1 << CS10);
#else
	%a_PWM_DDR |= (1 << %a_PWM2_BIT);
	TCCR1A = (1 << COM1B1) | (1 << WGM10);
	TCCR1B = (1 << WGM12) | (1 << CS10);
#endif
	n = (KT_UINT16)(end - start);
	for (i = 0; i < n; ++i)
	{
		sample = pgm_read_byte(%a_Data + (KT_UINT16)(start - first) + i);
#if %a_OUTPUT == 0
		PORT%f = sample;
#elif %a_OUTPUT == 1
		OCR1A = sample;
#else
		OCR1B = sample;
#endif
		for (k = %a_SAMPLE_TIME; k; --k) _delay_us(10);
	}
#if %a_OUTPUT == 0
	PORT%f = 0x80;
#elif %a_OUTPUT == 1
	OCR1A = 0x80;
#else
	OCR1B = 0x80;
#endif
/*Macro_SayPhoneme_End*/
