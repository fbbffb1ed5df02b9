/* Code file of the FAT16 control QV5_AVR_FAT16: files on a memory card's FAT16 or FAT32 volume,
   the card spoken to in SPI mode through the SPI peripheral (%b 1 to 4: channel 1 to 4) or, with
   %b 0, a software SPI whose clock is bit %g of port %h, data output bit %e of port %f and data
   input bit %c of port %d. The card's select pin is bit %i of port %j. File names are eight
   characters, a dot and three more at most, in the root directory. The macros answer 0 when they
   succeed, else 1 no card, 2 a card failure, 3 no volume of the chosen system, 4 no such file,
   5 a name that does not fit, 6 no file open (or one open already), 7 the volume or the
   directory full, 8 the file exists already. */
[Settings]
Description=FAT16 file system
IsAnalogue=0
MultipleAllowed=0

[Pins]
Count=4
1=CS
2=SCK
3=SDO
4=SDI

[PinPort]
1=1
2=1
3=1
4=1

[PinDesiredBit]
1=2
2=5
3=3
4=4

[PinDirection]
1=0
2=0
3=0
4=1

[PinMustUsePort]
1=0
2=0
3=0
4=0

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

[PinValue]
1=1
2=0
3=0
4=0

[MacroNames]
Count=9
1=FAT_Initialise
2=FAT_Create_File
3=FAT_Open_File
4=FAT_Write_Byte
5=FAT_Write_String
6=FAT_Read_Byte
7=FAT_End_Of_File
8=FAT_Close_File
9=FAT_File_Size

[MacroReturns]
1=KT_UINT8
2=KT_UINT8
3=KT_UINT8
4=KT_UINT8
5=KT_UINT8
6=KT_UINT8
7=KT_UINT8
8=KT_UINT8
9=KT_UINT32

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

[MacroParameters_FAT_Initialise]
Count=0

[MacroParameters_FAT_Create_File]
Count=1
1=FileName

[MacroParamTypes_FAT_Create_File]
1=KT_STRING

[MacroParameters_FAT_Open_File]
Count=1
1=FileName

[MacroParamTypes_FAT_Open_File]
1=KT_STRING

[MacroParameters_FAT_Write_Byte]
Count=1
1=Data

[MacroParamTypes_FAT_Write_Byte]
1=KT_UINT8

[MacroParameters_FAT_Write_String]
Count=1
1=Text

[MacroParamTypes_FAT_Write_String]
1=KT_STRING

[MacroParameters_FAT_Read_Byte]
Count=0

[MacroParameters_FAT_End_Of_File]
Count=0

[MacroParameters_FAT_Close_File]
Count=0

[MacroParameters_FAT_File_Size]
Count=0

[CodeBlocks]
/* The code below is no keyed section: its assignments land here, unused. */

/*DefinesCode_Start*/
#include <avr/io.h>
#if defined(RAMEND) && RAMEND < 0x45F
#error "FAT16: this chip has too little RAM for the 512-byte sector buffer"
#endif
#ifndef QVFAT_KT_STRING
#define QVFAT_KT_STRING
typedef KT_CHAR* KT_STRING;
#endif
#ifndef QVFAT_DDR_b
#define QVFAT_DDR_a DDRA
#define QVFAT_DDR_b DDRB
#define QVFAT_DDR_c DDRC
#define QVFAT_DDR_d DDRD
#define QVFAT_DDR_e DDRE
#define QVFAT_DDR_f DDRF
#define QVFAT_DDR_g DDRG
#define QVFAT_DDR_h DDRH
#define QVFAT_PORT_a PORTA
#define QVFAT_PORT_b PORTB
#define QVFAT_PORT_c PORTC
#define QVFAT_PORT_d PORTD
#define QVFAT_PORT_e PORTE
#define QVFAT_PORT_f PORTF
#define QVFAT_PORT_g PORTG
#define QVFAT_PORT_h PORTH
#define QVFAT_PIN_a PINA
#define QVFAT_PIN_b PINB
#define QVFAT_PIN_c PINC
#define QVFAT_PIN_d PIND
#define QVFAT_PIN_e PINE
#define QVFAT_PIN_f PINF
#define QVFAT_PIN_g PING
#define QVFAT_PIN_h PINH
#endif
#define %a_CHANNEL %b
#define %a_ROUTINE static __attribute__((unused))
/* The card's select pin, and the software SPI's clock, data output and data input. */
#define %a_CS_DDR QVFAT_DDR_%j
#define %a_CS_PORT QVFAT_PORT_%j
#define %a_CS_BIT %i
#define %a_SCK_DDR QVFAT_DDR_%h
#define %a_SCK_PORT QVFAT_PORT_%h
#define %a_SCK_BIT %g
#define %a_SDO_DDR QVFAT_DDR_%f
#define %a_SDO_PORT QVFAT_PORT_%f
#define %a_SDO_BIT %e
#define %a_SDI_DDR QVFAT_DDR_%d
#define %a_SDI_PIN QVFAT_PIN_%d
#define %a_SDI_BIT %c
/* The hardware SPI's registers and its pins on port B (MOSI, SCK, SS) by chip family. */
#if %a_CHANNEL == 1 && defined(SPCR)
#define %a_SPCR SPCR
#define %a_SPSR SPSR
#define %a_SPDR SPDR
#elif (%a_CHANNEL == 1 && defined(SPCR0)) || (%a_CHANNEL == 2 && defined(SPCR1))
#if %a_CHANNEL == 1
#define %a_SPCR SPCR0
#define %a_SPSR SPSR0
#define %a_SPDR SPDR0
#else
#define %a_SPCR SPCR1
#define %a_SPSR SPSR1
#define %a_SPDR SPDR1
#endif
#elif %a_CHANNEL != 0
#error "FAT16: the target has no such SPI channel"
#endif
#if %a_CHANNEL != 0
#if defined(__AVR_ATmega640__) || defined(__AVR_ATmega1280__) || defined(__AVR_ATmega1281__) || \
    defined(__AVR_ATmega2560__) || defined(__AVR_ATmega2561__) || defined(__AVR_ATmega128__) || \
    defined(__AVR_ATmega64__)
#define %a_HW_PINS ((1 << 2) | (1 << 1) | (1 << 0))
#elif defined(__AVR_ATmega16__) || defined(__AVR_ATmega32__) || defined(__AVR_ATmega164P__) || \
    defined(__AVR_ATmega324P__) || defined(__AVR_ATmega644P__) || defined(__AVR_ATmega1284P__)
#define %a_HW_PINS ((1 << 5) | (1 << 7) | (1 << 4))
#else
#define %a_HW_PINS ((1 << 3) | (1 << 5) | (1 << 2))
#endif
#endif
static KT_UINT8 %a_Slow;
/* The bus set up: slow (the card's start at most 400 kHz) or at full speed. */
%a_ROUTINE void %a_BusInit(KT_UINT8 fast)
{
	%a_CS_PORT |= (KT_UINT8)(1 << %a_CS_BIT);
	%a_CS_DDR |= (KT_UINT8)(1 << %a_CS_BIT);
#if %a_CHANNEL != 0
	DDRB |= (KT_UINT8)%a_HW_PINS;
	%a_SPCR = (KT_UINT8)((1 << 6) | (1 << 4) | (fast ? 0 : 3));
#else
	%a_SCK_PORT &= (KT_UINT8)~(1 << %a_SCK_BIT);
	%a_SCK_DDR |= (KT_UINT8)(1 << %a_SCK_BIT);
	%a_SDO_DDR |= (KT_UINT8)(1 << %a_SDO_BIT);
	%a_SDI_DDR &= (KT_UINT8)~(1 << %a_SDI_BIT);
#endif
	%a_Slow = !fast;
}
/* The card selected (its select pin low) or let go. */
%a_ROUTINE void %a_Select(KT_UINT8 on)
{
	if (on)
		%a_CS_PORT &= (KT_UINT8)~(1 << %a_CS_BIT);
	else
		%a_CS_PORT |= (KT_UINT8)(1 << %a_CS_BIT);
}
/* One byte out and one in, most significant bit first, SPI mode 0. */
%a_ROUTINE KT_UINT8 %a_Transfer(KT_UINT8 out)
{
#if %a_CHANNEL != 0
	%a_SPDR = out;
	while (!(%a_SPSR & (1 << 7)))
		;
	return %a_SPDR;
#else
	KT_UINT8 in = 0;
	KT_UINT8 i;
	for (i = 0; i < 8; ++i) {
		if (out & 0x80)
			%a_SDO_PORT |= (KT_UINT8)(1 << %a_SDO_BIT);
		else
			%a_SDO_PORT &= (KT_UINT8)~(1 << %a_SDO_BIT);
		out = (KT_UINT8)(out << 1);
		if (%a_Slow)
			__builtin_avr_delay_cycles(16);
		%a_SCK_PORT |= (KT_UINT8)(1 << %a_SCK_BIT);
		in = (KT_UINT8)((in << 1) | ((%a_SDI_PIN >> %a_SDI_BIT) & 1));
		if (%a_Slow)
			__builtin_avr_delay_cycles(16);
		%a_SCK_PORT &= (KT_UINT8)~(1 << %a_SCK_BIT);
	}
	return in;
#endif
}
/* The file system (0 FAT16, 1 FAT32, 2 whichever the card holds), and the date and time the
   files made get, in the directory's form. */
#define %a_SYSTEM %m
#define %a_DATE %k
#define %a_TIME %l
/* The macros' results. */
#define %a_OK 0
#define %a_NO_CARD 1
#define %a_CARD_ERROR 2
#define %a_NO_VOLUME 3
#define %a_NOT_FOUND 4
#define %a_BAD_NAME 5
#define %a_FILE_STATE 6
#define %a_FULL 7
#define %a_EXISTS 8
static KT_UINT8 %a_Buf[512];
static KT_UINT32 %a_BufSector = 0xFFFFFFFFUL;
static KT_UINT8 %a_BufDirty;
static KT_UINT8 %a_BlockAddress;
/* The volume: 16 or 32 once mounted, 0 before. */
static KT_UINT8 %a_Type;
static KT_UINT8 %a_ClusterSectors, %a_Fats;
static KT_UINT32 %a_FatStart, %a_FatSectors, %a_RootStart, %a_RootSectors, %a_DataStart, %a_RootCluster,
	%a_LastCluster, %a_InfoSector;
/* The open file: 0 none, 1 read, 2 written; its directory entry. */
static KT_UINT8 %a_Mode;
static KT_UINT32 %a_First, %a_Cluster, %a_Size, %a_Pos, %a_DirSector;
static KT_UINT16 %a_DirOffset;

%a_ROUTINE KT_UINT8 %a_Command(KT_UINT8 cmd, KT_UINT32 arg)
{
	KT_UINT8 i, r;
	%a_Transfer(0xFF);
	%a_Transfer((KT_UINT8)(0x40 | cmd));
	%a_Transfer((KT_UINT8)(arg >> 24));
	%a_Transfer((KT_UINT8)(arg >> 16));
	%a_Transfer((KT_UINT8)(arg >> 8));
	%a_Transfer((KT_UINT8)arg);
	%a_Transfer(cmd == 0 ? 0x95 : (cmd == 8 ? 0x87 : 0x01));
	for (i = 0; i < 10; ++i) {
		r = %a_Transfer(0xFF);
		if (!(r & 0x80))
			return r;
	}
	return 0xFF;
}

%a_ROUTINE void %a_Release(void)
{
	%a_Select(0);
	%a_Transfer(0xFF);
}

/* The card woken into SPI mode: 1 when it answered. */
%a_ROUTINE KT_UINT8 %a_CardInit(void)
{
	KT_UINT16 n;
	KT_UINT8 i, r = 0xFF, v2 = 0, ocr[4];
	%a_BusInit(0);
	%a_Select(0);
	for (i = 0; i < 10; ++i)
		%a_Transfer(0xFF);
	%a_Select(1);
	for (n = 0; n < 100 && r != 0x01; ++n)
		r = %a_Command(0, 0);
	if (r != 0x01) {
		%a_Release();
		return 0;
	}
	if (%a_Command(8, 0x1AA) == 0x01) {
		for (i = 0; i < 4; ++i)
			ocr[i] = %a_Transfer(0xFF);
		if (ocr[2] != 0x01 || ocr[3] != 0xAA) {
			%a_Release();
			return 0;
		}
		v2 = 1;
	}
	for (n = 0; n < 20000; ++n) {
		%a_Command(55, 0);
		r = %a_Command(41, v2 ? 0x40000000UL : 0);
		if (r == 0)
			break;
	}
	%a_BlockAddress = 0;
	if (r == 0 && v2 && %a_Command(58, 0) == 0) {
		for (i = 0; i < 4; ++i)
			ocr[i] = %a_Transfer(0xFF);
		%a_BlockAddress = (ocr[0] & 0x40) != 0;
	}
	if (r == 0 && !%a_BlockAddress && %a_Command(16, 512) != 0)
		r = 0xFF;
	%a_Release();
	if (r != 0)
		return 0;
	%a_BusInit(1);
	return 1;
}

%a_ROUTINE KT_UINT8 %a_ReadBlock(KT_UINT32 sector)
{
	KT_UINT16 n;
	KT_UINT8 r, ok = 0;
	%a_Select(1);
	if (%a_Command(17, %a_BlockAddress ? sector : sector << 9) == 0) {
		r = 0xFF;
		for (n = 0; n < 60000 && r == 0xFF; ++n)
			r = %a_Transfer(0xFF);
		if (r == 0xFE) {
			for (n = 0; n < 512; ++n)
				%a_Buf[n] = %a_Transfer(0xFF);
			%a_Transfer(0xFF);
			%a_Transfer(0xFF);
			ok = 1;
		}
	}
	%a_Release();
	return ok;
}

%a_ROUTINE KT_UINT8 %a_WriteBlock(KT_UINT32 sector)
{
	KT_UINT32 n;
	KT_UINT8 ok = 0;
	%a_Select(1);
	if (%a_Command(24, %a_BlockAddress ? sector : sector << 9) == 0) {
		%a_Transfer(0xFF);
		%a_Transfer(0xFE);
		for (n = 0; n < 512; ++n)
			%a_Transfer(%a_Buf[n]);
		%a_Transfer(0xFF);
		%a_Transfer(0xFF);
		if ((%a_Transfer(0xFF) & 0x1F) == 0x05) {
			for (n = 0; n < 500000UL && %a_Transfer(0xFF) == 0x00; ++n)
				;
			ok = 1;
		}
	}
	%a_Release();
	return ok;
}

/* The buffer's sector written back when it was changed. */
%a_ROUTINE KT_UINT8 %a_Flush(void)
{
	if (%a_BufDirty) {
		if (!%a_WriteBlock(%a_BufSector))
			return 0;
		%a_BufDirty = 0;
	}
	return 1;
}

%a_ROUTINE KT_UINT8 %a_Load(KT_UINT32 sector)
{
	if (sector == %a_BufSector)
		return 1;
	if (!%a_Flush())
		return 0;
	%a_BufSector = 0xFFFFFFFFUL;
	if (!%a_ReadBlock(sector))
		return 0;
	%a_BufSector = sector;
	return 1;
}

/* A sector that is written from its start: cleared in the buffer, not read. */
%a_ROUTINE KT_UINT8 %a_Fresh(KT_UINT32 sector)
{
	KT_UINT16 n;
	if (!%a_Flush())
		return 0;
	for (n = 0; n < 512; ++n)
		%a_Buf[n] = 0;
	%a_BufSector = sector;
	%a_BufDirty = 1;
	return 1;
}

%a_ROUTINE KT_UINT16 %a_Get16(KT_UINT16 at)
{
	return (KT_UINT16)(%a_Buf[at] | ((KT_UINT16)%a_Buf[at + 1] << 8));
}

%a_ROUTINE KT_UINT32 %a_Get32(KT_UINT16 at)
{
	return %a_Get16(at) | ((KT_UINT32)%a_Get16(at + 2) << 16);
}

%a_ROUTINE void %a_Put16(KT_UINT16 at, KT_UINT16 v)
{
	%a_Buf[at] = (KT_UINT8)v;
	%a_Buf[at + 1] = (KT_UINT8)(v >> 8);
	%a_BufDirty = 1;
}

%a_ROUTINE void %a_Put32(KT_UINT16 at, KT_UINT32 v)
{
	%a_Put16(at, (KT_UINT16)v);
	%a_Put16(at + 2, (KT_UINT16)(v >> 16));
}

/* The volume of the chosen system: at sector 0, or the first partition of a FAT type. */
%a_ROUTINE KT_UINT8 %a_Mount(void)
{
	KT_UINT32 start = 0, total, clusters;
	KT_UINT16 reserved, entries;
	KT_UINT8 i, type, kind;
	%a_BufSector = 0xFFFFFFFFUL;
	%a_BufDirty = 0;
	if (!%a_Load(0))
		return %a_CARD_ERROR;
	if (%a_Get16(510) != 0xAA55)
		return %a_NO_VOLUME;
	if (!((%a_Buf[0] == 0xEB || %a_Buf[0] == 0xE9) && %a_Get16(11) == 512)) {
		for (i = 0; i < 4 && !start; ++i) {
			kind = %a_Buf[446 + 16 * i + 4];
			if (kind == 0x04 || kind == 0x06 || kind == 0x0E || kind == 0x0B || kind == 0x0C)
				start = %a_Get32(446 + 16 * i + 8);
		}
		if (!start || !%a_Load(start))
			return start ? %a_CARD_ERROR : %a_NO_VOLUME;
	}
	if (%a_Get16(11) != 512 || %a_Get16(510) != 0xAA55)
		return %a_NO_VOLUME;
	%a_ClusterSectors = %a_Buf[13];
	reserved = %a_Get16(14);
	%a_Fats = %a_Buf[16];
	entries = %a_Get16(17);
	total = %a_Get16(19);
	if (!total)
		total = %a_Get32(32);
	%a_FatSectors = %a_Get16(22);
	if (!%a_FatSectors)
		%a_FatSectors = %a_Get32(36);
	if (!%a_ClusterSectors || !%a_Fats || !%a_FatSectors)
		return %a_NO_VOLUME;
	%a_FatStart = start + reserved;
	%a_RootStart = %a_FatStart + %a_Fats * %a_FatSectors;
	%a_RootSectors = ((KT_UINT32)entries * 32 + 511) / 512;
	%a_DataStart = %a_RootStart + %a_RootSectors;
	if (total <= %a_DataStart - start)
		return %a_NO_VOLUME;
	clusters = (total - (%a_DataStart - start)) / %a_ClusterSectors;
	%a_LastCluster = clusters + 1;
	type = clusters < 4085 ? 12 : (clusters < 65525 ? 16 : 32);
	if (type == 12 || (%a_SYSTEM == 0 && type != 16) || (%a_SYSTEM == 1 && type != 32))
		return %a_NO_VOLUME;
	%a_RootCluster = type == 32 ? %a_Get32(44) : 0;
	%a_InfoSector = type == 32 && %a_Get16(48) && %a_Get16(48) != 0xFFFF ? start + %a_Get16(48) : 0;
	%a_Type = type;
	return %a_OK;
}

%a_ROUTINE KT_UINT8 %a_FatEntry(KT_UINT32 cluster, KT_UINT32* value)
{
	KT_UINT32 at = cluster * (%a_Type == 32 ? 4 : 2);
	if (!%a_Load(%a_FatStart + (at >> 9)))
		return 0;
	*value = %a_Type == 32 ? %a_Get32((KT_UINT16)(at & 511)) & 0x0FFFFFFFUL : %a_Get16((KT_UINT16)(at & 511));
	return 1;
}

/* The entry set in every copy of the table. */
%a_ROUTINE KT_UINT8 %a_SetFatEntry(KT_UINT32 cluster, KT_UINT32 value)
{
	KT_UINT32 at = cluster * (%a_Type == 32 ? 4 : 2);
	KT_UINT16 in = (KT_UINT16)(at & 511);
	KT_UINT8 i;
	for (i = 0; i < %a_Fats; ++i) {
		if (!%a_Load(%a_FatStart + i * %a_FatSectors + (at >> 9)))
			return 0;
		if (%a_Type == 32)
			%a_Put32(in, (%a_Get32(in) & 0xF0000000UL) | value);
		else
			%a_Put16(in, (KT_UINT16)value);
	}
	return 1;
}

%a_ROUTINE KT_UINT8 %a_EndOfChain(KT_UINT32 v)
{
	return v < 2 || (%a_Type == 32 ? v >= 0x0FFFFFF8UL : v >= 0xFFF8);
}

/* A free cluster made the end of the chain behind 'after' (0: a chain of its own); 0 when the
   volume is full or the card failed. */
%a_ROUTINE KT_UINT32 %a_NewCluster(KT_UINT32 after)
{
	KT_UINT32 c, v;
	for (c = 2; c <= %a_LastCluster; ++c) {
		if (!%a_FatEntry(c, &v))
			return 0;
		if (v == 0) {
			if (!%a_SetFatEntry(c, %a_Type == 32 ? 0x0FFFFFFFUL : 0xFFFF))
				return 0;
			if (after && !%a_SetFatEntry(after, c))
				return 0;
			/* FAT32 keeps the count of free clusters (all ones: not known). */
			if (%a_InfoSector) {
				if (!%a_Load(%a_InfoSector))
					return 0;
				if (%a_Get32(0) == 0x41615252UL && %a_Get32(488) != 0xFFFFFFFFUL && %a_Get32(488))
					%a_Put32(488, %a_Get32(488) - 1);
			}
			return c;
		}
	}
	return 0;
}

/* Sector n of the root directory; 0 past its end. */
%a_ROUTINE KT_UINT32 %a_RootSector(KT_UINT32 n)
{
	KT_UINT32 c = %a_RootCluster, v;
	if (%a_Type == 16)
		return n < %a_RootSectors ? %a_RootStart + n : 0;
	while (n >= %a_ClusterSectors) {
		if (!%a_FatEntry(c, &v) || %a_EndOfChain(v))
			return 0;
		c = v;
		n -= %a_ClusterSectors;
	}
	return %a_DataStart + (c - 2) * %a_ClusterSectors + n;
}

/* The name in the directory's form, eight and three characters filled with blanks, in
   capitals: 0 for an empty name, one too long for that form (more than eight characters
   before the dot or three after it) or holding a character a name may not hold. */
%a_ROUTINE KT_UINT8 %a_MakeName(const KT_CHAR* name, KT_UINT8 size, KT_UINT8* out)
{
	static const KT_CHAR bad[] = "\"*+,/:;<=>?[\\]|";
	KT_UINT8 i, j, n = 0, ext = 0, c;
	for (i = 0; i < 11; ++i)
		out[i] = ' ';
	for (i = 0; i < size && name[i]; ++i) {
		c = (KT_UINT8)name[i];
		if (c == '.') {
			if (ext || n == 0)
				return 0;
			ext = 1;
			n = 8;
			continue;
		}
		if (c >= 'a' && c <= 'z')
			c = (KT_UINT8)(c - 32);
		if (c <= ' ' || c >= 0x7F)
			return 0;
		for (j = 0; bad[j]; ++j)
			if (c == (KT_UINT8)bad[j])
				return 0;
		if (n >= (ext ? 11 : 8))
			return 0;
		out[n++] = c;
	}
	return n > 0 && !(ext && n == 8);
}

/* The name in the root directory: 1 found (the entry's place kept), 0 not (the place of the
   first free entry kept, sector 0 when there is none), 2 when the card failed. */
%a_ROUTINE KT_UINT8 %a_Find(const KT_UINT8* name)
{
	KT_UINT32 n, sector;
	KT_UINT16 at;
	KT_UINT8 i, first;
	%a_DirSector = 0;
	for (n = 0; (sector = %a_RootSector(n)) != 0; ++n) {
		if (!%a_Load(sector))
			return 2;
		for (at = 0; at < 512; at += 32) {
			first = %a_Buf[at];
			if (first == 0x00 || first == 0xE5) {
				if (!%a_DirSector) {
					%a_DirSector = sector;
					%a_DirOffset = at;
				}
				if (first == 0x00)
					return 0;
				continue;
			}
			if (%a_Buf[at + 11] & 0x18)
				continue;
			for (i = 0; i < 11 && %a_Buf[at + i] == name[i]; ++i)
				;
			if (i == 11) {
				%a_DirSector = sector;
				%a_DirOffset = at;
				return 1;
			}
		}
	}
	return 0;
}

%a_ROUTINE KT_UINT32 %a_ClusterBytes(void)
{
	return (KT_UINT32)%a_ClusterSectors << 9;
}

%a_ROUTINE KT_UINT32 %a_DataSector(void)
{
	return %a_DataStart + (%a_Cluster - 2) * %a_ClusterSectors + (%a_Pos % %a_ClusterBytes()) / 512;
}

/* One byte at the end of the file being written. */
%a_ROUTINE KT_UINT8 %a_Put(KT_UINT8 data)
{
	KT_UINT32 c;
	KT_UINT16 in = (KT_UINT16)(%a_Pos & 511);
	if (%a_Mode != 2)
		return %a_FILE_STATE;
	if (%a_Pos % %a_ClusterBytes() == 0) {
		c = %a_NewCluster(%a_Cluster);
		if (!c)
			return %a_FULL;
		if (!%a_First)
			%a_First = c;
		%a_Cluster = c;
	}
	if (in == 0 ? !%a_Fresh(%a_DataSector()) : !%a_Load(%a_DataSector()))
		return %a_CARD_ERROR;
	%a_Buf[in] = data;
	%a_BufDirty = 1;
	%a_Size = ++%a_Pos;
	return %a_OK;
}
/*DefinesCode_End*/

/*InitialisationCode_Start*/
/*InitialisationCode_End*/

/*InterruptCode_Start*/
/*InterruptCode_End*/

/*Macro_FAT_Initialise_Start*/
	%a_Mode = 0;
	%a_Type = 0;
	if (!%a_CardInit())
		return %a_NO_CARD;
	return %a_Mount();
/*Macro_FAT_Initialise_End*/

/*Macro_FAT_Create_File_Start*/
	KT_UINT8 name[11], i, found;
	KT_UINT16 at;
	if (!%a_Type)
		return %a_NO_VOLUME;
	if (%a_Mode)
		return %a_FILE_STATE;
	if (!%a_MakeName(FileName, MSZ_FileName, name))
		return %a_BAD_NAME;
	found = %a_Find(name);
	if (found == 2)
		return %a_CARD_ERROR;
	if (found)
		return %a_EXISTS;
	if (!%a_DirSector)
		return %a_FULL;
	if (!%a_Load(%a_DirSector))
		return %a_CARD_ERROR;
	at = %a_DirOffset;
	for (i = 0; i < 32; ++i)
		%a_Buf[at + i] = 0;
	for (i = 0; i < 11; ++i)
		%a_Buf[at + i] = name[i];
	%a_Buf[at + 11] = 0x20;
	%a_Put16(at + 14, %a_TIME);
	%a_Put16(at + 16, %a_DATE);
	%a_Put16(at + 18, %a_DATE);
	%a_Put16(at + 22, %a_TIME);
	%a_Put16(at + 24, %a_DATE);
	if (!%a_Flush())
		return %a_CARD_ERROR;
	%a_First = 0;
	%a_Cluster = 0;
	%a_Size = 0;
	%a_Pos = 0;
	%a_Mode = 2;
	return %a_OK;
/*Macro_FAT_Create_File_End*/

/*Macro_FAT_Open_File_Start*/
	KT_UINT8 name[11], found;
	if (!%a_Type)
		return %a_NO_VOLUME;
	if (%a_Mode)
		return %a_FILE_STATE;
	if (!%a_MakeName(FileName, MSZ_FileName, name))
		return %a_BAD_NAME;
	found = %a_Find(name);
	if (found == 2)
		return %a_CARD_ERROR;
	if (!found)
		return %a_NOT_FOUND;
	%a_First = %a_Get16(%a_DirOffset + 26);
	if (%a_Type == 32)
		%a_First |= (KT_UINT32)%a_Get16(%a_DirOffset + 20) << 16;
	%a_Size = %a_Get32(%a_DirOffset + 28);
	%a_Cluster = %a_First;
	%a_Pos = 0;
	%a_Mode = 1;
	return %a_OK;
/*Macro_FAT_Open_File_End*/

/*Macro_FAT_Write_Byte_Start*/
	return %a_Put(Data);
/*Macro_FAT_Write_Byte_End*/

/*Macro_FAT_Write_String_Start*/
	KT_UINT8 i, r = %a_Mode == 2 ? %a_OK : %a_FILE_STATE;
	for (i = 0; r == %a_OK && i < MSZ_Text && Text[i]; ++i)
		r = %a_Put((KT_UINT8)Text[i]);
	return r;
/*Macro_FAT_Write_String_End*/

/*Macro_FAT_Read_Byte_Start*/
	KT_UINT32 v;
	if (%a_Mode != 1 || %a_Pos >= %a_Size)
		return 0;
	if (%a_Pos && %a_Pos % %a_ClusterBytes() == 0) {
		if (!%a_FatEntry(%a_Cluster, &v) || %a_EndOfChain(v)) {
			%a_Pos = %a_Size;
			return 0;
		}
		%a_Cluster = v;
	}
	if (!%a_Load(%a_DataSector())) {
		%a_Pos = %a_Size;
		return 0;
	}
	v = %a_Pos & 511;
	++%a_Pos;
	return %a_Buf[v];
/*Macro_FAT_Read_Byte_End*/

/*Macro_FAT_End_Of_File_Start*/
	return %a_Mode != 1 || %a_Pos >= %a_Size;
/*Macro_FAT_End_Of_File_End*/

/*Macro_FAT_Close_File_Start*/
	KT_UINT8 mode = %a_Mode;
	if (!mode)
		return %a_FILE_STATE;
	%a_Mode = 0;
	if (mode == 2) {
		if (!%a_Load(%a_DirSector))
			return %a_CARD_ERROR;
		%a_Put16(%a_DirOffset + 26, (KT_UINT16)%a_First);
		%a_Put16(%a_DirOffset + 20, (KT_UINT16)(%a_First >> 16));
		%a_Put32(%a_DirOffset + 28, %a_Size);
		if (!%a_Flush())
			return %a_CARD_ERROR;
	}
	return %a_OK;
/*Macro_FAT_Close_File_End*/

/*Macro_FAT_File_Size_Start*/
	return %a_Mode ? %a_Size : 0;
/*Macro_FAT_File_Size_End*/
