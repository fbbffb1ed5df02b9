/* Code file of the RF transceiver control QV5_AVR_RF: an RFM12-type FSK module on an SPI
   link (16-bit commands, chip select low while one is shifted), software SPI on SDO, SDI and
   SCK or the target's hardware SPI, with FSEL and CS on pins of their own. SDI is the
   module's data input, SDO its output.
   %a instance prefix, %b 0 software SPI / 1 hardware SPI, %c %d SDO bit and port letter,
   %e %f SDI, %g %h SCK, %i %j CS, %k %l FSEL, %m band (1 433 MHz, 2 868 MHz, 3 915 MHz),
   %n frequency word, %o data-rate divisor, %p bandwidth, %q gain, %r threshold, %s
   deviation and %t power indices, %u duty in percent (100 continuous), %v data mode (0
   data buffer, 1 FSEL pin), %w sync byte, %x 1 for the extended sync pattern. */
[Settings]
Description=RF transceiver
IsAnalogue=0
MultipleAllowed=0

[MacroNames]
Count=5
1=Initialise
2=Command
3=SendByte
4=ReceiveByte
5=Status

[MacroReturns]
1=void
2=KT_UINT16
3=void
4=KT_UINT8
5=KT_UINT16

[MacroIsPrivate]
1=0
2=0
3=0
4=0
5=0

[MacroParameters_Command]
Count=1
1=Value

[MacroParamTypes_Command]
1=KT_UINT16

[MacroParameters_SendByte]
Count=1
1=Data

[MacroParamTypes_SendByte]
1=KT_UINT8

[CodeBlocks]
/* The code below is no keyed section: its assignments land here, unused. */

/*DefinesCode_Start*/
#include <avr/io.h>
#ifndef QVRF_DDR_b
#define QVRF_DDR_a DDRA
#define QVRF_DDR_b DDRB
#define QVRF_DDR_c DDRC
#define QVRF_DDR_d DDRD
#define QVRF_DDR_e DDRE
#define QVRF_DDR_f DDRF
#define QVRF_DDR_g DDRG
#define QVRF_DDR_h DDRH
#define QVRF_PORT_a PORTA
#define QVRF_PORT_b PORTB
#define QVRF_PORT_c PORTC
#define QVRF_PORT_d PORTD
#define QVRF_PORT_e PORTE
#define QVRF_PORT_f PORTF
#define QVRF_PORT_g PORTG
#define QVRF_PORT_h PORTH
#define QVRF_PIN_a PINA
#define QVRF_PIN_b PINB
#define QVRF_PIN_c PINC
#define QVRF_PIN_d PIND
#define QVRF_PIN_e PINE
#define QVRF_PIN_f PINF
#define QVRF_PIN_g PING
#define QVRF_PIN_h PINH
#endif
#define %a_HW_SPI %b
#define %a_CS_DDR QVRF_DDR_%j
#define %a_CS_PORT QVRF_PORT_%j
#define %a_CS_BIT %i
#define %a_FSEL_DDR QVRF_DDR_%l
#define %a_FSEL_PORT QVRF_PORT_%l
#define %a_FSEL_BIT %k
#define %a_SDO_DDR QVRF_DDR_%d
#define %a_SDO_PIN QVRF_PIN_%d
#define %a_SDO_BIT %c
#define %a_SDI_DDR QVRF_DDR_%f
#define %a_SDI_PORT QVRF_PORT_%f
#define %a_SDI_BIT %e
#define %a_SCK_DDR QVRF_DDR_%h
#define %a_SCK_PORT QVRF_PORT_%h
#define %a_SCK_BIT %g
#define %a_BAND %m
#define %a_FREQUENCY %n
#define %a_RATE_DIVISOR %o
#define %a_BANDWIDTH %p
#define %a_GAIN %q
#define %a_THRESHOLD %r
#define %a_DEVIATION %s
#define %a_POWER %t
#define %a_DUTY %u
#define %a_DATA_MODE %v
#define %a_SYNC %w
#define %a_EXT_SYNC %x

/* The chip's SPI by either of the chips' names (SPCR or SPCR0), its pins SS, MOSI and SCK out, MISO in. */
#if %a_HW_SPI != 0
#if defined(SPCR)
#define %a_SPCR SPCR
#define %a_SPSR SPSR
#define %a_SPDR SPDR
#define %a_SPIF SPIF
#define %a_SPI_MODE ((1 << SPE) | (1 << MSTR) | (1 << SPR0))
#elif defined(SPCR0)
#define %a_SPCR SPCR0
#define %a_SPSR SPSR0
#define %a_SPDR SPDR0
#define %a_SPIF SPIF0
#define %a_SPI_MODE ((1 << SPE0) | (1 << MSTR0) | (1 << SPR00))
#else
#error "RF: this chip has no SPI module"
#endif
#if defined(__AVR_ATmega1280__) || defined(__AVR_ATmega2560__)
#define %a_SPI_OUT ((1 << DDB0) | (1 << DDB2) | (1 << DDB1))
#define %a_SPI_IN (1 << DDB3)
#elif defined(__AVR_ATmega16__) || defined(__AVR_ATmega32__) || defined(__AVR_ATmega164P__) || \
    defined(__AVR_ATmega164PA__) || defined(__AVR_ATmega324P__) || defined(__AVR_ATmega324PA__) || \
    defined(__AVR_ATmega644P__) || defined(__AVR_ATmega644PA__) || defined(__AVR_ATmega1284P__)
#define %a_SPI_OUT ((1 << DDB4) | (1 << DDB5) | (1 << DDB7))
#define %a_SPI_IN (1 << DDB6)
#else
#define %a_SPI_OUT ((1 << 2) | (1 << 3) | (1 << 5))
#define %a_SPI_IN (1 << 4)
#endif
#endif
/* One 16-bit command shifted out, most significant bit first, with the module's answer. */
static KT_UINT16 %a_Transfer(KT_UINT16 value)
{
	KT_UINT16 answer = 0;
	%a_CS_PORT &= (KT_UINT8)~(1 << %a_CS_BIT);
#if %a_HW_SPI == 0
	KT_UINT8 i;
	for (i = 0; i < 16; i++) {
		if (value & 0x8000)
			%a_SDI_PORT |= (1 << %a_SDI_BIT);
		else
			%a_SDI_PORT &= (KT_UINT8)~(1 << %a_SDI_BIT);
		value <<= 1;
		%a_SCK_PORT |= (1 << %a_SCK_BIT);
		answer = (KT_UINT16)((answer << 1) | ((%a_SDO_PIN >> %a_SDO_BIT) & 1));
		%a_SCK_PORT &= (KT_UINT8)~(1 << %a_SCK_BIT);
	}
#else
	%a_SPDR = (KT_UINT8)(value >> 8);
	while (!(%a_SPSR & (1 << %a_SPIF)))
		;
	answer = (KT_UINT16)(%a_SPDR << 8);
	%a_SPDR = (KT_UINT8)value;
	while (!(%a_SPSR & (1 << %a_SPIF)))
		;
	answer |= %a_SPDR;
#endif
	%a_CS_PORT |= (1 << %a_CS_BIT);
	return answer;
}

static void %a_Setup(void)
{
	%a_CS_PORT |= (1 << %a_CS_BIT);
	%a_CS_DDR |= (1 << %a_CS_BIT);
	/* FSEL high selects the data buffer; in FSEL mode it carries the data sent. */
	%a_FSEL_PORT |= (1 << %a_FSEL_BIT);
	%a_FSEL_DDR |= (1 << %a_FSEL_BIT);
#if %a_HW_SPI == 0
	%a_SDO_DDR &= (KT_UINT8)~(1 << %a_SDO_BIT);
	%a_SDI_DDR |= (1 << %a_SDI_BIT);
	%a_SCK_PORT &= (KT_UINT8)~(1 << %a_SCK_BIT);
	%a_SCK_DDR |= (1 << %a_SCK_BIT);
#else
	DDRB |= %a_SPI_OUT;
	DDRB &= (KT_UINT8)~%a_SPI_IN;
	%a_SPCR = %a_SPI_MODE;
#endif
	/* Configuration: data register and FIFO in buffer mode, the band, 12 pF load. */
	%a_Transfer((KT_UINT16)(0x8008 | (%a_BAND << 4) | (%a_DATA_MODE == 0 ? 0xC0 : 0x00)));
	%a_Transfer((KT_UINT16)(0xA000 | (%a_FREQUENCY & 0x0FFF)));
	%a_Transfer((KT_UINT16)(0xC600 | (%a_RATE_DIVISOR & 0x7F)));
	%a_Transfer((KT_UINT16)(0x9400 | (((%a_BANDWIDTH + 1) & 7) << 5) | ((%a_GAIN & 3) << 3) | (%a_THRESHOLD & 7)));
	%a_Transfer(0xC2AC);
	%a_Transfer((KT_UINT16)(%a_EXT_SYNC ? 0xCA83 : 0xCA8B));
	%a_Transfer((KT_UINT16)(0xCE00 | (%a_SYNC & 0xFF)));
	%a_Transfer(0xC483);
	%a_Transfer((KT_UINT16)(0x9800 | ((%a_DEVIATION & 0x0F) << 4) | (%a_POWER & 7)));
	%a_Transfer((KT_UINT16)(%a_DUTY >= 100 ? 0xC800 : (0xC801 | (((%a_DUTY * 127) / 100) << 1))));
	%a_Transfer(0x82D9);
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

/*Macro_Command_Start*/
	return %a_Transfer(Value);
/*Macro_Command_End*/

/*Macro_SendByte_Start*/
	/* The transmitter's register takes the byte once the status says it is ready. */
	while (!(%a_Transfer(0x0000) & 0x8000))
		;
	%a_Transfer((KT_UINT16)(0xB800 | Data));
/*Macro_SendByte_End*/

/*Macro_ReceiveByte_Start*/
	while (!(%a_Transfer(0x0000) & 0x8000))
		;
	return (KT_UINT8)%a_Transfer(0xB000);
/*Macro_ReceiveByte_End*/

/*Macro_Status_Start*/
	return %a_Transfer(0x0000);
/*Macro_Status_End*/
