/* Code file of the I2C master control QV5_AVR_I2C_Master: a bus master on the chip's TWI
   peripheral (%b 1 to 4: I2C channel 1 to 4; channel 1 is TWI or TWI0, channel 2 TWI1) or,
   with %b 0, a software bus whose data line is bit %g of port %f and clock line bit %i of port
   %h, both open drain (driven low or let go to the bus's pull-ups). %c is the bus clock in Hz;
   %d (SMBus input levels) and %e (slew-rate control) are kept for the code that reads them:
   the AVR's TWI has neither. The transmit macro answers 0 when the byte was acknowledged. */
[Settings]
Description=I2C Master
IsAnalogue=0
MultipleAllowed=0

[Pins]
Count=0

[MacroNames]
Count=8
1=I2C_Init
2=I2C_Start
3=I2C_Restart
4=I2C_Stop
5=I2C_Transmit_Byte
6=I2C_Receive_Byte
7=I2C_Write_Transaction
8=I2C_Read_Transaction

[MacroReturns]
1=void
2=void
3=void
4=void
5=KT_UINT8
6=KT_UINT8
7=void
8=KT_UINT8

[MacroIsPrivate]
1=0
2=0
3=0
4=0
5=0
6=0
7=0
8=0

[MacroParameters_I2C_Init]
Count=0

[MacroParameters_I2C_Start]
Count=0

[MacroParameters_I2C_Restart]
Count=0

[MacroParameters_I2C_Stop]
Count=0

[MacroParameters_I2C_Transmit_Byte]
Count=1
1=Data

[MacroParamTypes_I2C_Transmit_Byte]
1=KT_UINT8

[MacroParameters_I2C_Receive_Byte]
Count=1
1=Last

[MacroParamTypes_I2C_Receive_Byte]
1=KT_UINT8

[MacroParameters_I2C_Write_Transaction]
Count=4
1=Device
2=AddressHigh
3=AddressLow
4=Data

[MacroParamTypes_I2C_Write_Transaction]
1=KT_UINT8
2=KT_UINT8
3=KT_UINT8
4=KT_UINT8

[MacroParameters_I2C_Read_Transaction]
Count=3
1=Device
2=AddressHigh
3=AddressLow

[MacroParamTypes_I2C_Read_Transaction]
1=KT_UINT8
2=KT_UINT8
3=KT_UINT8

[CodeBlocks]
/* The code below is no keyed section: its assignments land here, unused. */

/*DefinesCode_Start*/
#include <avr/io.h>
#ifndef QVI2C_DDR_b
#define QVI2C_DDR_a DDRA
#define QVI2C_DDR_b DDRB
#define QVI2C_DDR_c DDRC
#define QVI2C_DDR_d DDRD
#define QVI2C_DDR_e DDRE
#define QVI2C_DDR_f DDRF
#define QVI2C_DDR_g DDRG
#define QVI2C_DDR_h DDRH
#define QVI2C_PORT_a PORTA
#define QVI2C_PORT_b PORTB
#define QVI2C_PORT_c PORTC
#define QVI2C_PORT_d PORTD
#define QVI2C_PORT_e PORTE
#define QVI2C_PORT_f PORTF
#define QVI2C_PORT_g PORTG
#define QVI2C_PORT_h PORTH
#define QVI2C_PIN_a PINA
#define QVI2C_PIN_b PINB
#define QVI2C_PIN_c PINC
#define QVI2C_PIN_d PIND
#define QVI2C_PIN_e PINE
#define QVI2C_PIN_f PINF
#define QVI2C_PIN_g PING
#define QVI2C_PIN_h PINH
#endif
#define %a_CHANNEL %b
#define %a_BAUD ((%cUL) ? (%cUL) : 1UL)
#define %a_SMBUS %d
#define %a_SLEW %e
#define %a_ROUTINE static __attribute__((unused))
/* The TWI control register's bits, alike on every AVR. */
#define %a_TWINT 7
#define %a_TWEA 6
#define %a_TWSTA 5
#define %a_TWSTO 4
#define %a_TWEN 2
#if %a_CHANNEL == 1 && defined(TWCR)
#define %a_TWBR TWBR
#define %a_TWSR TWSR
#define %a_TWCR TWCR
#define %a_TWDR TWDR
#elif %a_CHANNEL == 1 && defined(TWCR0)
#define %a_TWBR TWBR0
#define %a_TWSR TWSR0
#define %a_TWCR TWCR0
#define %a_TWDR TWDR0
#elif %a_CHANNEL == 2 && defined(TWCR1)
#define %a_TWBR TWBR1
#define %a_TWSR TWSR1
#define %a_TWCR TWCR1
#define %a_TWDR TWDR1
#elif %a_CHANNEL != 0
#error "I2C: the target has no such I2C channel"
#endif
/* The software bus's port: one the chip has. */
#define %a_WANT_%f
#if %a_CHANNEL == 0 && ((defined(%a_WANT_a) && !defined(PORTA)) || \
    (defined(%a_WANT_b) && !defined(PORTB)) || \
    (defined(%a_WANT_c) && !defined(PORTC)) || \
    (defined(%a_WANT_d) && !defined(PORTD)) || \
    (defined(%a_WANT_e) && !defined(PORTE)) || \
    (defined(%a_WANT_f) && !defined(PORTF)) || \
    (defined(%a_WANT_g) && !defined(PORTG)) || \
    (defined(%a_WANT_h) && !defined(PORTH)) || \
    (defined(%a_WANT_j) && !defined(PORTJ)) || \
    (defined(%a_WANT_k) && !defined(PORTK)) || \
    (defined(%a_WANT_l) && !defined(PORTL)))
#error "I2C: this chip has no port %f for the software bus"
#endif
/* The software bus's lines. */
#define %a_SDA_DDR QVI2C_DDR_%f
#define %a_SDA_PORT QVI2C_PORT_%f
#define %a_SDA_PIN QVI2C_PIN_%f
#define %a_SDA_BIT %g
#define %a_SCL_DDR QVI2C_DDR_%h
#define %a_SCL_PORT QVI2C_PORT_%h
#define %a_SCL_PIN QVI2C_PIN_%h
#define %a_SCL_BIT %i
#define %a_HALF_CYCLES (F_CPU / (2UL * %a_BAUD) + 1UL)
#if %a_CHANNEL != 0
/* The hardware bus: the step the control register starts, then its status. */
%a_ROUTINE KT_UINT8 %a_Step(KT_UINT8 control)
{
	%a_TWCR = (KT_UINT8)(control | (1 << %a_TWINT) | (1 << %a_TWEN));
	while (!(%a_TWCR & (1 << %a_TWINT)))
		;
	return (KT_UINT8)(%a_TWSR & 0xF8);
}
#else
%a_ROUTINE void %a_Half(void)
{
	__builtin_avr_delay_cycles(%a_HALF_CYCLES);
}
%a_ROUTINE void %a_Sda(KT_UINT8 high)
{
	if (high) {
		%a_SDA_DDR &= (KT_UINT8)~(1 << %a_SDA_BIT);
		%a_SDA_PORT &= (KT_UINT8)~(1 << %a_SDA_BIT);
	} else {
		%a_SDA_PORT &= (KT_UINT8)~(1 << %a_SDA_BIT);
		%a_SDA_DDR |= (KT_UINT8)(1 << %a_SDA_BIT);
	}
}
/* The clock let go waits (a while) for a device that holds it low. */
%a_ROUTINE void %a_Scl(KT_UINT8 high)
{
	if (high) {
		KT_UINT16 wait = 0;
		%a_SCL_DDR &= (KT_UINT8)~(1 << %a_SCL_BIT);
		%a_SCL_PORT &= (KT_UINT8)~(1 << %a_SCL_BIT);
		while (!(%a_SCL_PIN & (1 << %a_SCL_BIT)) && ++wait < 1000)
			;
	} else {
		%a_SCL_PORT &= (KT_UINT8)~(1 << %a_SCL_BIT);
		%a_SCL_DDR |= (KT_UINT8)(1 << %a_SCL_BIT);
	}
}
%a_ROUTINE KT_UINT8 %a_SdaLevel(void)
{
	return (KT_UINT8)((%a_SDA_PIN >> %a_SDA_BIT) & 1);
}
#endif
%a_ROUTINE void %a_BusStart(void)
{
#if %a_CHANNEL != 0
	%a_Step(1 << %a_TWSTA);
#else
	%a_Sda(1);
	%a_Half();
	%a_Scl(1);
	%a_Half();
	%a_Sda(0);
	%a_Half();
	%a_Scl(0);
	%a_Half();
#endif
}
%a_ROUTINE void %a_BusStop(void)
{
#if %a_CHANNEL != 0
	KT_UINT8 wait = 0;
	%a_TWCR = (KT_UINT8)((1 << %a_TWINT) | (1 << %a_TWSTO) | (1 << %a_TWEN));
	while ((%a_TWCR & (1 << %a_TWSTO)) && ++wait < 255)
		;
#else
	%a_Sda(0);
	%a_Half();
	%a_Scl(1);
	%a_Half();
	%a_Sda(1);
	%a_Half();
#endif
}
/* The byte out, most significant bit first: 0 when the device acknowledged it. */
%a_ROUTINE KT_UINT8 %a_BusWrite(KT_UINT8 data)
{
#if %a_CHANNEL != 0
	KT_UINT8 status;
	%a_TWDR = data;
	status = %a_Step(0);
	/* Not acknowledged: the address to write or to read, or the data; or the bus lost. */
	return (KT_UINT8)((status == 0x20 || status == 0x30 || status == 0x48 || status == 0x38) ? 1 : 0);
#else
	KT_UINT8 i, nack;
	for (i = 0; i < 8; ++i) {
		%a_Sda((KT_UINT8)(data & 0x80));
		data = (KT_UINT8)(data << 1);
		%a_Half();
		%a_Scl(1);
		%a_Half();
		%a_Scl(0);
	}
	%a_Sda(1);
	%a_Half();
	%a_Scl(1);
	%a_Half();
	nack = %a_SdaLevel();
	%a_Scl(0);
	%a_Half();
	return nack;
#endif
}
/* A byte in; the master acknowledges it unless it is the last. */
%a_ROUTINE KT_UINT8 %a_BusRead(KT_UINT8 last)
{
#if %a_CHANNEL != 0
	%a_Step((KT_UINT8)(last ? 0 : (1 << %a_TWEA)));
	return %a_TWDR;
#else
	KT_UINT8 i, data = 0;
	%a_Sda(1);
	for (i = 0; i < 8; ++i) {
		%a_Half();
		%a_Scl(1);
		%a_Half();
		data = (KT_UINT8)((data << 1) | %a_SdaLevel());
		%a_Scl(0);
	}
	%a_Sda(last ? 1 : 0);
	%a_Half();
	%a_Scl(1);
	%a_Half();
	%a_Scl(0);
	%a_Sda(1);
	%a_Half();
	return data;
#endif
}
/*DefinesCode_End*/

/*InitialisationCode_Start*/
/*InitialisationCode_End*/

/*InterruptCode_Start*/
/*InterruptCode_End*/

/*Macro_I2C_Init_Start*/
#if %a_CHANNEL != 0
	{
		unsigned long divider = F_CPU / %a_BAUD > 16UL ? (F_CPU / %a_BAUD - 16UL) / 2UL : 0UL;
		KT_UINT8 prescaler = 0;
		while (divider > 255UL && prescaler < 3) {
			divider = (divider + 3UL) / 4UL;
			++prescaler;
		}
		%a_TWSR = prescaler;
		%a_TWBR = (KT_UINT8)(divider > 255UL ? 255UL : divider);
		%a_TWCR = (KT_UINT8)(1 << %a_TWEN);
	}
#else
	%a_Sda(1);
	%a_Scl(1);
#endif
/*Macro_I2C_Init_End*/

/*Macro_I2C_Start_Start*/
	%a_BusStart();
/*Macro_I2C_Start_End*/

/*Macro_I2C_Restart_Start*/
	%a_BusStart();
/*Macro_I2C_Restart_End*/

/*Macro_I2C_Stop_Start*/
	%a_BusStop();
/*Macro_I2C_Stop_End*/

/*Macro_I2C_Transmit_Byte_Start*/
	return %a_BusWrite(Data);
/*Macro_I2C_Transmit_Byte_End*/

/*Macro_I2C_Receive_Byte_Start*/
	return %a_BusRead(Last);
/*Macro_I2C_Receive_Byte_End*/

/*Macro_I2C_Write_Transaction_Start*/
	%a_BusStart();
	%a_BusWrite((KT_UINT8)((Device & 0x7F) << 1));
	%a_BusWrite(AddressHigh);
	%a_BusWrite(AddressLow);
	%a_BusWrite(Data);
	%a_BusStop();
/*Macro_I2C_Write_Transaction_End*/

/*Macro_I2C_Read_Transaction_Start*/
	KT_UINT8 data;
	%a_BusStart();
	%a_BusWrite((KT_UINT8)((Device & 0x7F) << 1));
	%a_BusWrite(AddressHigh);
	%a_BusWrite(AddressLow);
	%a_BusStart();
	%a_BusWrite((KT_UINT8)(((Device & 0x7F) << 1) | 1));
	data = %a_BusRead(1);
	%a_BusStop();
	return data;
/*Macro_I2C_Read_Transaction_End*/
