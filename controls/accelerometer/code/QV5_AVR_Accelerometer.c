/* Code file of the accelerometer control QV5_AVR_Accelerometer: a three-axis part with 16-bit
   readings (registers 0x28 to 0x2D, control register 0x20), on SPI or I2C, in software on general
   pins or on the chip's hardware channel. %a is the instance's prefix, %b the hardware channel
   (0: software), %c 0 for SPI and 1 for I2C, %d to %k the port letters and bits of entries 2 to
   5 (in hardware SPI entry 2 is the chip select), %l to %o those of the interrupt pins, %p the
   data-rate index and %q the scale index. */
[Settings]
Description=Accelerometer
IsAnalogue=0
MultipleAllowed=1

[Pins]
Count=6
1=INT1
2=INT2
3=SDI/SDA
4=SCK/SCL
5=SDO
6=CS

[PinPort]
1=1
2=1
3=1
4=1
5=1
6=1

[PinDesiredBit]
1=0
2=1
3=3
4=5
5=4
6=2

[PinDirection]
1=2
2=2
3=1
4=1
5=2
6=1

[PinMustUsePort]
1=0
2=0
3=0
4=0
5=0
6=0

[PinMustUsePin]
1=0
2=0
3=0
4=0
5=0
6=0

[SamePortAsPinX]
1=-1
2=-1
3=-1
4=-1
5=-1
6=-1

[PinValue]
1=0
2=0
3=0
4=0
5=0
6=0

[MacroNames]
Count=7
1=Accel_Init
2=Accel_ReadRegister
3=Accel_WriteRegister
4=Accel_ReadX
5=Accel_ReadY
6=Accel_ReadZ
7=Accel_DataReady

[MacroReturns]
1=void
2=KT_UINT8
3=void
4=KT_SINT16
5=KT_SINT16
6=KT_SINT16
7=KT_UINT8

[MacroIsPrivate]
1=0
2=0
3=0
4=0
5=0
6=0
7=0

[MacroParameters_Accel_ReadRegister]
Count=1
1=Address

[MacroParamTypes_Accel_ReadRegister]
1=KT_UINT8

[MacroParameters_Accel_WriteRegister]
Count=2
1=Address
2=Data

[MacroParamTypes_Accel_WriteRegister]
1=KT_UINT8
2=KT_UINT8

[CodeBlocks]
/* The code below is no keyed section. */

/*DefinesCode_Start*/
#include <util/delay.h>
#ifndef QVAC_NOPORT
#define QVAC_NOPORT
/* Where an unconnected pin (port letter 0) goes. */
static volatile KT_UINT8 QVAC_NoPort;
#define QVAC_PORT_0 QVAC_NoPort
#define QVAC_DDR_0 QVAC_NoPort
#define QVAC_PIN_0 QVAC_NoPort
#ifdef PORTA
#define QVAC_PORT_a PORTA
#define QVAC_DDR_a DDRA
#define QVAC_PIN_a PINA
#else
#define QVAC_PORT_a QVAC_NoPort
#define QVAC_DDR_a QVAC_NoPort
#define QVAC_PIN_a QVAC_NoPort
#endif
#ifdef PORTB
#define QVAC_PORT_b PORTB
#define QVAC_DDR_b DDRB
#define QVAC_PIN_b PINB
#else
#define QVAC_PORT_b QVAC_NoPort
#define QVAC_DDR_b QVAC_NoPort
#define QVAC_PIN_b QVAC_NoPort
#endif
#ifdef PORTC
#define QVAC_PORT_c PORTC
#define QVAC_DDR_c DDRC
#define QVAC_PIN_c PINC
#else
#define QVAC_PORT_c QVAC_NoPort
#define QVAC_DDR_c QVAC_NoPort
#define QVAC_PIN_c QVAC_NoPort
#endif
#ifdef PORTD
#define QVAC_PORT_d PORTD
#define QVAC_DDR_d DDRD
#define QVAC_PIN_d PIND
#else
#define QVAC_PORT_d QVAC_NoPort
#define QVAC_DDR_d QVAC_NoPort
#define QVAC_PIN_d QVAC_NoPort
#endif
#ifdef PORTE
#define QVAC_PORT_e PORTE
#define QVAC_DDR_e DDRE
#define QVAC_PIN_e PINE
#else
#define QVAC_PORT_e QVAC_NoPort
#define QVAC_DDR_e QVAC_NoPort
#define QVAC_PIN_e QVAC_NoPort
#endif
#ifdef PORTF
#define QVAC_PORT_f PORTF
#define QVAC_DDR_f DDRF
#define QVAC_PIN_f PINF
#else
#define QVAC_PORT_f QVAC_NoPort
#define QVAC_DDR_f QVAC_NoPort
#define QVAC_PIN_f QVAC_NoPort
#endif
#ifdef PORTG
#define QVAC_PORT_g PORTG
#define QVAC_DDR_g DDRG
#define QVAC_PIN_g PING
#else
#define QVAC_PORT_g QVAC_NoPort
#define QVAC_DDR_g QVAC_NoPort
#define QVAC_PIN_g QVAC_NoPort
#endif
#ifdef PORTH
#define QVAC_PORT_h PORTH
#define QVAC_DDR_h DDRH
#define QVAC_PIN_h PINH
#else
#define QVAC_PORT_h QVAC_NoPort
#define QVAC_DDR_h QVAC_NoPort
#define QVAC_PIN_h QVAC_NoPort
#endif
#endif
#define %a_CHANNEL %b
#define %a_I2C %c
#define %a_RATE %p
#define %a_SCALE %q
#define %a_ADDRESS 0x1D
/* Entry 2 to 5: data out (or SDA), clock, data in, chip select; in hardware SPI entry 2 is the
   chip select. */
#define %a_E2_PORT QVAC_PORT_%d
#define %a_E2_DDR QVAC_DDR_%d
#define %a_E2_PIN QVAC_PIN_%d
#define %a_E2 %e
#define %a_E3_PORT QVAC_PORT_%f
#define %a_E3_DDR QVAC_DDR_%f
#define %a_E3_PIN QVAC_PIN_%f
#define %a_E3 %g
#define %a_E4_PIN QVAC_PIN_%h
#define %a_E4_DDR QVAC_DDR_%h
#define %a_E4 %i
#define %a_E5_PORT QVAC_PORT_%j
#define %a_E5_DDR QVAC_DDR_%j
#define %a_E5 %k
#define %a_INT1_PIN QVAC_PIN_%l
#define %a_INT1 %m
#define %a_INT2_PIN QVAC_PIN_%n
#define %a_INT2 %o
#define %a_SET(port, bit) ((bit) >= 0 ? ((port) |= (KT_UINT8)(1 << ((bit) & 7))) : 0)
#define %a_CLEAR(port, bit) ((bit) >= 0 ? ((port) &= (KT_UINT8) ~(1 << ((bit) & 7))) : 0)
#define %a_LEVEL(pin, bit) ((bit) >= 0 ? (((pin) >> ((bit) & 7)) & 1) : 0)
#if %a_I2C == 0
#if %a_CHANNEL == 0
/* Software SPI, mode 3. */
static KT_UINT8 %a_Transfer(KT_UINT8 out)
{
	KT_UINT8 i, in = 0;
	for (i = 0; i < 8; i++) {
		%a_CLEAR(%a_E3_PORT, %a_E3);
		if (out & 0x80)
			%a_SET(%a_E2_PORT, %a_E2);
		else
			%a_CLEAR(%a_E2_PORT, %a_E2);
		out <<= 1;
		_delay_us(1);
		%a_SET(%a_E3_PORT, %a_E3);
		in = (KT_UINT8)((in << 1) | %a_LEVEL(%a_E4_PIN, %a_E4));
		_delay_us(1);
	}
	return in;
}
#define %a_SELECT() %a_CLEAR(%a_E5_PORT, %a_E5)
#define %a_DESELECT() %a_SET(%a_E5_PORT, %a_E5)
#else
/* The chip's SPI, mode 3, clock / 16. */
static KT_UINT8 %a_Transfer(KT_UINT8 out)
{
	SPDR = out;
	while (!(SPSR & (1 << SPIF)))
		;
	return SPDR;
}
#define %a_SELECT() %a_CLEAR(%a_E2_PORT, %a_E2)
#define %a_DESELECT() %a_SET(%a_E2_PORT, %a_E2)
#endif
static KT_UINT8 %a_Read(KT_UINT8 reg)
{
	KT_UINT8 v;
	%a_SELECT();
	%a_Transfer((KT_UINT8)(0x80 | reg));
	v = %a_Transfer(0);
	%a_DESELECT();
	return v;
}
static void %a_Write(KT_UINT8 reg, KT_UINT8 data)
{
	%a_SELECT();
	%a_Transfer((KT_UINT8)(reg & 0x3F));
	%a_Transfer(data);
	%a_DESELECT();
}
#else
#if %a_CHANNEL == 0
/* Software I2C: the lines let go to high, driven low. */
#define %a_SDA_LOW() (%a_SET(%a_E2_DDR, %a_E2))
#define %a_SDA_HIGH() (%a_CLEAR(%a_E2_DDR, %a_E2))
#define %a_SCL_LOW() (%a_SET(%a_E3_DDR, %a_E3))
#define %a_SCL_HIGH() (%a_CLEAR(%a_E3_DDR, %a_E3))
static void %a_Start(void)
{
	%a_SDA_HIGH();
	%a_SCL_HIGH();
	_delay_us(5);
	%a_SDA_LOW();
	_delay_us(5);
	%a_SCL_LOW();
}
static void %a_Stop(void)
{
	%a_SDA_LOW();
	_delay_us(5);
	%a_SCL_HIGH();
	_delay_us(5);
	%a_SDA_HIGH();
	_delay_us(5);
}
static KT_UINT8 %a_Byte(KT_UINT8 out, KT_UINT8 ack)
{
	KT_UINT8 i, in = 0;
	for (i = 0; i < 8; i++) {
		if (out & 0x80)
			%a_SDA_HIGH();
		else
			%a_SDA_LOW();
		out <<= 1;
		_delay_us(5);
		%a_SCL_HIGH();
		_delay_us(5);
		in = (KT_UINT8)((in << 1) | %a_LEVEL(%a_E2_PIN, %a_E2));
		%a_SCL_LOW();
	}
	if (ack)
		%a_SDA_LOW();
	else
		%a_SDA_HIGH();
	_delay_us(5);
	%a_SCL_HIGH();
	_delay_us(5);
	%a_SCL_LOW();
	%a_SDA_HIGH();
	return in;
}
#else
/* The chip's two-wire interface at 100 kHz. */
static void %a_Wait(void)
{
	while (!(TWCR & (1 << TWINT)))
		;
}
static void %a_Start(void)
{
	TWCR = (1 << TWINT) | (1 << TWSTA) | (1 << TWEN);
	%a_Wait();
}
static void %a_Stop(void)
{
	TWCR = (1 << TWINT) | (1 << TWSTO) | (1 << TWEN);
}
static KT_UINT8 %a_Byte(KT_UINT8 out, KT_UINT8 ack)
{
	if (ack == 0xFF) {
		TWDR = out;
		TWCR = (1 << TWINT) | (1 << TWEN);
	} else {
		TWCR = (KT_UINT8)((1 << TWINT) | (1 << TWEN) | (ack ? (1 << TWEA) : 0));
	}
	%a_Wait();
	return TWDR;
}
#endif
static KT_UINT8 %a_Read(KT_UINT8 reg)
{
	KT_UINT8 v;
	%a_Start();
	%a_Byte((KT_UINT8)(%a_ADDRESS << 1), 0xFF);
	%a_Byte(reg, 0xFF);
	%a_Start();
	%a_Byte((KT_UINT8)((%a_ADDRESS << 1) | 1), 0xFF);
	v = %a_Byte(0xFF, 0);
	%a_Stop();
	return v;
}
static void %a_Write(KT_UINT8 reg, KT_UINT8 data)
{
	%a_Start();
	%a_Byte((KT_UINT8)(%a_ADDRESS << 1), 0xFF);
	%a_Byte(reg, 0xFF);
	%a_Byte(data, 0xFF);
	%a_Stop();
}
#endif
static KT_SINT16 %a_Axis(KT_UINT8 reg)
{
	KT_UINT8 low = %a_Read(reg);
	return (KT_SINT16)(((KT_UINT16)%a_Read((KT_UINT8)(reg + 1)) << 8) | low);
}
/*DefinesCode_End*/

/*InitialisationCode_Start*/
/*InitialisationCode_End*/

/*InterruptCode_Start*/
/*InterruptCode_End*/

/*Macro_Accel_Init_Start*/
#if %a_I2C == 0
#if %a_CHANNEL == 0
	%a_SET(%a_E2_DDR, %a_E2);
	%a_SET(%a_E3_PORT, %a_E3);
	%a_SET(%a_E3_DDR, %a_E3);
	%a_CLEAR(%a_E4_DDR, %a_E4);
	%a_SET(%a_E5_PORT, %a_E5);
	%a_SET(%a_E5_DDR, %a_E5);
#else
	%a_SET(%a_E2_PORT, %a_E2);
	%a_SET(%a_E2_DDR, %a_E2);
	DDRB |= (1 << 3) | (1 << 5) | (1 << 2);
	SPCR = (1 << SPE) | (1 << MSTR) | (1 << CPOL) | (1 << CPHA) | (1 << SPR0);
#endif
#else
#if %a_CHANNEL == 0
	%a_CLEAR(%a_E2_PORT, %a_E2);
	%a_CLEAR(%a_E3_PORT, %a_E3);
	%a_SDA_HIGH();
	%a_SCL_HIGH();
#else
	TWSR = 0;
	TWBR = (KT_UINT8)((F_CPU / 100000UL - 16) / 2);
#endif
#endif
	/* Power on, the data rate in bits 4 and 5, the three axes; the scale in bit 7 of the next. */
	%a_Write(0x20, (KT_UINT8)(0xC7 | ((%a_RATE & 3) << 4)));
	%a_Write(0x21, (KT_UINT8)((%a_SCALE & 1) << 7));
/*Macro_Accel_Init_End*/

/*Macro_Accel_ReadRegister_Start*/
	return %a_Read(Address);
/*Macro_Accel_ReadRegister_End*/

/*Macro_Accel_WriteRegister_Start*/
	%a_Write(Address, Data);
/*Macro_Accel_WriteRegister_End*/

/*Macro_Accel_ReadX_Start*/
	return %a_Axis(0x28);
/*Macro_Accel_ReadX_End*/

/*Macro_Accel_ReadY_Start*/
	return %a_Axis(0x2A);
/*Macro_Accel_ReadY_End*/

/*Macro_Accel_ReadZ_Start*/
	return %a_Axis(0x2C);
/*Macro_Accel_ReadZ_End*/

/*Macro_Accel_DataReady_Start*/
	return %a_LEVEL(%a_INT1_PIN, %a_INT1);
/*Macro_Accel_DataReady_End*/
