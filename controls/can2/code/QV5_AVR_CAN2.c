/* Code file of the Extended CAN control QV5_AVR_CAN2: an MCP2510-style CAN controller that
   the target drives over its SPI port with one chip-select pin, sending and receiving frames
   with standard (11-bit) and extended (29-bit) identifiers. The initialisation writes the bit
   timing, the masks and filters, the receive modes, the pin functions and the three transmit
   buffers, then starts the controller in normal mode; a received frame is copied from the
   controller into its buffer's copy when CheckRx finds it, and the other receive macros read
   the copy of the buffer they name.
   Placeholders: a the instance's prefix; b 1 for the target's own CAN module; c d e the
   transmit-buffer defines and f g the receive-buffer defines; h i j CNF1 to CNF3; u the
   chip-select bit and v its port letter; w the BFPCTRL and x the TXRTSCTRL value. */
[Settings]
Description=Extended CAN bus node (MCP2510 on SPI)
IsAnalogue=0
MultipleAllowed=0

[Pins]
Count=1
1=Chip select

[PinPort]
1=1

[PinDesiredBit]
1=2

[PinDirection]
1=1

[PinMustUsePort]
1=0

[PinMustUsePin]
1=0

[SamePortAsPinX]
1=-1

[PinValue]
1=1

[MacroNames]
Count=22
1=Init
2=Reset
3=ReadRegister
4=WriteRegister
5=BitModify
6=ReadStatus
7=SetMode
8=GetMode
9=SetOutputs
10=ReadInputs
11=AbortAll
12=GetErrorFlags
13=SendBuffer
14=CheckRx
15=WaitTx
16=SetTxPriority
17=GetRxDataCount
18=GetRxData
19=SetTxData
20=SetTxId
21=GetRxIdLow
22=GetRxIdHigh

[MacroReturns]
1=void
2=void
3=KT_UINT8
4=void
5=void
6=KT_UINT8
7=void
8=KT_UINT8
9=void
10=KT_UINT8
11=void
12=KT_UINT8
13=void
14=KT_UINT8
15=void
16=void
17=KT_UINT8
18=KT_UINT8
19=void
20=void
21=KT_UINT8
22=KT_UINT8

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
12=0
13=0
14=0
15=0
16=0
17=0
18=0
19=0
20=0
21=0
22=0

[MacroParameters_ReadRegister]
Count=1
1=Address

[MacroParamTypes_ReadRegister]
1=KT_UINT8

[MacroParameters_WriteRegister]
Count=2
1=Address
2=Data

[MacroParamTypes_WriteRegister]
1=KT_UINT8
2=KT_UINT8

[MacroParameters_BitModify]
Count=3
1=Address
2=Mask
3=Data

[MacroParamTypes_BitModify]
1=KT_UINT8
2=KT_UINT8
3=KT_UINT8

[MacroParameters_SetMode]
Count=1
1=Mode

[MacroParamTypes_SetMode]
1=KT_UINT8

[MacroParameters_SetOutputs]
Count=1
1=Value

[MacroParamTypes_SetOutputs]
1=KT_UINT8

[MacroParameters_SendBuffer]
Count=1
1=Buffer

[MacroParamTypes_SendBuffer]
1=KT_UINT8

[MacroParameters_CheckRx]
Count=1
1=Buffer

[MacroParamTypes_CheckRx]
1=KT_UINT8

[MacroParameters_WaitTx]
Count=1
1=Buffer

[MacroParamTypes_WaitTx]
1=KT_UINT8

[MacroParameters_SetTxPriority]
Count=2
1=Buffer
2=Priority

[MacroParamTypes_SetTxPriority]
1=KT_UINT8
2=KT_UINT8

[MacroParameters_GetRxDataCount]
Count=1
1=Buffer

[MacroParamTypes_GetRxDataCount]
1=KT_UINT8

[MacroParameters_GetRxData]
Count=2
1=Buffer
2=Index

[MacroParamTypes_GetRxData]
1=KT_UINT8
2=KT_UINT8

[MacroParameters_SetTxData]
Count=10
1=Buffer
2=Count
3=D0
4=D1
5=D2
6=D3
7=D4
8=D5
9=D6
10=D7

[MacroParamTypes_SetTxData]
1=KT_UINT8
2=KT_UINT8
3=KT_UINT8
4=KT_UINT8
5=KT_UINT8
6=KT_UINT8
7=KT_UINT8
8=KT_UINT8
9=KT_UINT8
10=KT_UINT8

[MacroParameters_SetTxId]
Count=5
1=Buffer
2=IdHigh
3=IdLow
4=Eid8
5=Eid0

[MacroParamTypes_SetTxId]
1=KT_UINT8
2=KT_UINT8
3=KT_UINT8
4=KT_UINT8
5=KT_UINT8

[MacroParameters_GetRxIdLow]
Count=1
1=Buffer

[MacroParamTypes_GetRxIdLow]
1=KT_UINT8

[MacroParameters_GetRxIdHigh]
Count=1
1=Buffer

[MacroParamTypes_GetRxIdHigh]
1=KT_UINT8

[CodeBlocks]
/* The code below is no keyed section: its assignments land here, unused. */

/*DefinesCode_Start*/
#define %a_INTERNAL %b
#if %a_INTERNAL
#error "CAN2: this target has no CAN module of its own: use the external CAN controller"
#endif
/* Chips whose SPI port is numbered 0 name its registers so. */
#if !defined(SPDR) && defined(SPDR0)
#define SPDR SPDR0
#define SPSR SPSR0
#define SPCR SPCR0
#define SPIF SPIF0
#define SPE SPE0
#define MSTR MSTR0
#define SPR0 SPR00
#endif
#if !defined(SPDR)
#error "CAN2: this chip has no SPI module for the CAN controller"
#endif
#ifndef QVCAN2_SPI_DDR
#define QVCAN2_SPI_DDR DDRB
#if defined(__AVR_ATmega16__) || defined(__AVR_ATmega32__) || defined(__AVR_ATmega324P__)
#define QVCAN2_SPI_SS 4
#define QVCAN2_SPI_MOSI 5
#define QVCAN2_SPI_SCK 7
#elif defined(__AVR_ATmega2560__)
#define QVCAN2_SPI_SS 0
#define QVCAN2_SPI_MOSI 2
#define QVCAN2_SPI_SCK 1
#else
#define QVCAN2_SPI_SS 2
#define QVCAN2_SPI_MOSI 3
#define QVCAN2_SPI_SCK 5
#endif
#define QVCAN2_DDR_a DDRA
#define QVCAN2_DDR_b DDRB
#define QVCAN2_DDR_c DDRC
#define QVCAN2_DDR_d DDRD
#define QVCAN2_DDR_e DDRE
#define QVCAN2_DDR_f DDRF
#define QVCAN2_DDR_g DDRG
#define QVCAN2_DDR_h DDRH
#define QVCAN2_PORT_a PORTA
#define QVCAN2_PORT_b PORTB
#define QVCAN2_PORT_c PORTC
#define QVCAN2_PORT_d PORTD
#define QVCAN2_PORT_e PORTE
#define QVCAN2_PORT_f PORTF
#define QVCAN2_PORT_g PORTG
#define QVCAN2_PORT_h PORTH
#endif
#define %a_CS_DDR QVCAN2_DDR_%v
#define %a_CS_PORT QVCAN2_PORT_%v
#define %a_CS_BIT %u

/* The controller's instructions and registers. */
#define %a_RESET 0xC0
#define %a_READ 0x03
#define %a_WRITE 0x02
#define %a_RTS 0x80
#define %a_READ_STATUS 0xA0
#define %a_BIT_MODIFY 0x05
#define %a_CANSTAT 0x0E
#define %a_CANCTRL 0x0F
#define %a_EFLG 0x2D
#define %a_CANINTF 0x2C
#define %a_BFPCTRL 0x0C
#define %a_TXRTSCTRL 0x0D

#define CNF1_VAL               %h
#define CNF2_VAL               %i
#define CNF3_VAL               %j
#define BFPCTRL_VAL            %w
#define TXRTSCTRL_VAL          %x
%c%d%e%f%g
/* The last frame CheckRx copied from each receive buffer. */
KT_UINT8 %a_RxId[2][4], %a_RxDlc[2], %a_RxData[2][8];

static KT_UINT8 %a_Spi(KT_UINT8 out)
{
	SPDR = out;
	while (!(SPSR & (1 << SPIF)))
		;
	return SPDR;
}
#define %a_SELECT() (%a_CS_PORT &= (KT_UINT8)~(1 << %a_CS_BIT))
#define %a_DESELECT() (%a_CS_PORT |= (KT_UINT8)(1 << %a_CS_BIT))
static void %a_Write(KT_UINT8 address, KT_UINT8 data)
{
	%a_SELECT();
	%a_Spi(%a_WRITE);
	%a_Spi(address);
	%a_Spi(data);
	%a_DESELECT();
}
static KT_UINT8 %a_Read(KT_UINT8 address)
{
	KT_UINT8 data;
	%a_SELECT();
	%a_Spi(%a_READ);
	%a_Spi(address);
	data = %a_Spi(0);
	%a_DESELECT();
	return data;
}
static void %a_Modify(KT_UINT8 address, KT_UINT8 mask, KT_UINT8 data)
{
	%a_SELECT();
	%a_Spi(%a_BIT_MODIFY);
	%a_Spi(address);
	%a_Spi(mask);
	%a_Spi(data);
	%a_DESELECT();
}
/* The transmit buffer n's first register (0x30, 0x40, 0x50). */
#define %a_TXB(n) ((KT_UINT8)(0x30 + 0x10 * (n)))
static void %a_Setup(void)
{
	KT_UINT8 i, k;
	static const KT_UINT8 tx[3][14] = {
		{TXB0CTRL_VAL, TXB0SIDH_VAL, TXB0SIDL_VAL, TXB0EID8_VAL, TXB0EID0_VAL, TXB0DLC_VAL, TXB0DB0_VAL, TXB0DB1_VAL, TXB0DB2_VAL, TXB0DB3_VAL, TXB0DB4_VAL, TXB0DB5_VAL, TXB0DB6_VAL, TXB0DB7_VAL},
		{TXB1CTRL_VAL, TXB1SIDH_VAL, TXB1SIDL_VAL, TXB1EID8_VAL, TXB1EID0_VAL, TXB1DLC_VAL, TXB1DB0_VAL, TXB1DB1_VAL, TXB1DB2_VAL, TXB1DB3_VAL, TXB1DB4_VAL, TXB1DB5_VAL, TXB1DB6_VAL, TXB1DB7_VAL},
		{TXB2CTRL_VAL, TXB2SIDH_VAL, TXB2SIDL_VAL, TXB2EID8_VAL, TXB2EID0_VAL, TXB2DLC_VAL, TXB2DB0_VAL, TXB2DB1_VAL, TXB2DB2_VAL, TXB2DB3_VAL, TXB2DB4_VAL, TXB2DB5_VAL, TXB2DB6_VAL, TXB2DB7_VAL}};
	/* Masks and filters: the first register of each and its four bytes. */
	static const KT_UINT8 acceptance[8][5] = {
		{0x00, RXF0SIDH_VAL, RXF0SIDL_VAL, RXF0EID8_VAL, RXF0EID0_VAL},
		{0x04, RXF1SIDH_VAL, RXF1SIDL_VAL, RXF1EID8_VAL, RXF1EID0_VAL},
		{0x08, RXF2SIDH_VAL, RXF2SIDL_VAL, RXF2EID8_VAL, RXF2EID0_VAL},
		{0x10, RXF3SIDH_VAL, RXF3SIDL_VAL, RXF3EID8_VAL, RXF3EID0_VAL},
		{0x14, RXF4SIDH_VAL, RXF4SIDL_VAL, RXF4EID8_VAL, RXF4EID0_VAL},
		{0x18, RXF5SIDH_VAL, RXF5SIDL_VAL, RXF5EID8_VAL, RXF5EID0_VAL},
		{0x20, RXM0SIDH_VAL, RXM0SIDL_VAL, RXM0EID8_VAL, RXM0EID0_VAL},
		{0x24, RXM1SIDH_VAL, RXM1SIDL_VAL, RXM1EID8_VAL, RXM1EID0_VAL}};
	%a_CS_PORT |= (KT_UINT8)(1 << %a_CS_BIT);
	%a_CS_DDR |= (KT_UINT8)(1 << %a_CS_BIT);
	QVCAN2_SPI_DDR |= (KT_UINT8)((1 << QVCAN2_SPI_SS) | (1 << QVCAN2_SPI_MOSI) | (1 << QVCAN2_SPI_SCK));
	SPCR = (1 << SPE) | (1 << MSTR) | (1 << SPR0);
	/* A reset leaves the controller in its configuration mode. */
	%a_SELECT();
	%a_Spi(%a_RESET);
	%a_DESELECT();
	%a_Write(0x2A, CNF1_VAL);
	%a_Write(0x29, CNF2_VAL);
	%a_Write(0x28, CNF3_VAL);
	for (i = 0; i < 8; i++)
		for (k = 0; k < 4; k++)
			%a_Write(acceptance[i][0] + k, acceptance[i][1 + k]);
	%a_Write(0x60, RXB0CTRL_VAL);
	%a_Write(0x70, RXB1CTRL_VAL);
	%a_Write(%a_BFPCTRL, BFPCTRL_VAL + 0);
	%a_Write(%a_TXRTSCTRL, TXRTSCTRL_VAL + 0);
	for (i = 0; i < 3; i++) {
		KT_UINT8 at = %a_TXB(i);
		for (k = 0; k < 14; k++)
			%a_Write(at + k, tx[i][k]);
	}
	%a_Write(%a_CANCTRL, 0x00);
}
/*DefinesCode_End*/

/*InitialisationCode_Start*/
	%a_Setup();
/*InitialisationCode_End*/

/*InterruptCode_Start*/
/*InterruptCode_End*/

/*Macro_Init_Start*/
	%a_Setup();
/*Macro_Init_End*/

/*Macro_Reset_Start*/
	%a_SELECT();
	%a_Spi(%a_RESET);
	%a_DESELECT();
/*Macro_Reset_End*/

/*Macro_ReadRegister_Start*/
	return %a_Read(Address);
/*Macro_ReadRegister_End*/

/*Macro_WriteRegister_Start*/
	%a_Write(Address, Data);
/*Macro_WriteRegister_End*/

/*Macro_BitModify_Start*/
	%a_Modify(Address, Mask, Data);
/*Macro_BitModify_End*/

/*Macro_ReadStatus_Start*/
	KT_UINT8 status;
	%a_SELECT();
	%a_Spi(%a_READ_STATUS);
	status = %a_Spi(0);
	%a_DESELECT();
	return status;
/*Macro_ReadStatus_End*/

/*Macro_SetMode_Start*/
	%a_Modify(%a_CANCTRL, 0xE0, (KT_UINT8)(Mode << 5));
/*Macro_SetMode_End*/

/*Macro_GetMode_Start*/
	return (KT_UINT8)(%a_Read(%a_CANSTAT) >> 5);
/*Macro_GetMode_End*/

/*Macro_SetOutputs_Start*/
	%a_Modify(%a_BFPCTRL, 0x30, (KT_UINT8)((Value & 3) << 4));
/*Macro_SetOutputs_End*/

/*Macro_ReadInputs_Start*/
	return (KT_UINT8)((%a_Read(%a_TXRTSCTRL) >> 3) & 7);
/*Macro_ReadInputs_End*/

/*Macro_AbortAll_Start*/
	%a_Modify(%a_CANCTRL, 0x10, 0x10);
/*Macro_AbortAll_End*/

/*Macro_GetErrorFlags_Start*/
	return %a_Read(%a_EFLG);
/*Macro_GetErrorFlags_End*/

/*Macro_SendBuffer_Start*/
	if (Buffer > 2)
		return;
	%a_SELECT();
	%a_Spi((KT_UINT8)(%a_RTS | (1 << Buffer)));
	%a_DESELECT();
/*Macro_SendBuffer_End*/

/*Macro_CheckRx_Start*/
	KT_UINT8 flag, at, i;
	if (Buffer > 1)
		return 0;
	flag = (KT_UINT8)(1 << Buffer);
	if (!(%a_Read(%a_CANINTF) & flag))
		return 0;
	at = (KT_UINT8)(0x60 + 0x10 * Buffer);
	for (i = 0; i < 4; i++)
		%a_RxId[Buffer][i] = %a_Read(at + 1 + i);
	%a_RxDlc[Buffer] = (KT_UINT8)(%a_Read(at + 5) & 0x0F);
	if (%a_RxDlc[Buffer] > 8)
		%a_RxDlc[Buffer] = 8;
	for (i = 0; i < 8; i++)
		%a_RxData[Buffer][i] = %a_Read(at + 6 + i);
	%a_Modify(%a_CANINTF, flag, 0);
	return 1;
/*Macro_CheckRx_End*/

/*Macro_WaitTx_Start*/
	if (Buffer > 2)
		return;
	while (%a_Read(%a_TXB(Buffer)) & 0x08)
		;
/*Macro_WaitTx_End*/

/*Macro_SetTxPriority_Start*/
	if (Buffer > 2)
		return;
	%a_Modify(%a_TXB(Buffer), 0x03, Priority);
/*Macro_SetTxPriority_End*/

/*Macro_GetRxDataCount_Start*/
	if (Buffer > 1)
		return 0;
	return %a_RxDlc[Buffer];
/*Macro_GetRxDataCount_End*/

/*Macro_GetRxData_Start*/
	if (Index > 7)
		return 0;
	return %a_RxData[Buffer ? 1 : 0][Index];
/*Macro_GetRxData_End*/

/*Macro_SetTxData_Start*/
	KT_UINT8 at;
	if (Buffer > 2 || Count > 8)
		return;
	at = %a_TXB(Buffer);
	%a_Write(at + 5, Count);
	%a_Write(at + 6, D0);
	%a_Write(at + 7, D1);
	%a_Write(at + 8, D2);
	%a_Write(at + 9, D3);
	%a_Write(at + 10, D4);
	%a_Write(at + 11, D5);
	%a_Write(at + 12, D6);
	%a_Write(at + 13, D7);
/*Macro_SetTxData_End*/

/*Macro_SetTxId_Start*/
	if (Buffer > 2)
		return;
	%a_Write(%a_TXB(Buffer) + 1, IdHigh);
	%a_Write(%a_TXB(Buffer) + 2, (KT_UINT8)(IdLow & 0xEB));
	%a_Write(%a_TXB(Buffer) + 3, Eid8);
	%a_Write(%a_TXB(Buffer) + 4, Eid0);
/*Macro_SetTxId_End*/

/*Macro_GetRxIdLow_Start*/
	if (Buffer > 1)
		return 0;
	return (KT_UINT8)(%a_RxId[Buffer][1] & 0xEB);
/*Macro_GetRxIdLow_End*/

/*Macro_GetRxIdHigh_Start*/
	if (Buffer > 1)
		return 0;
	return %a_RxId[Buffer][0];
/*Macro_GetRxIdHigh_End*/
