#pragma once
// The block operations of the newer-firmware USB transport that the programming engine uses
// beside the common transport interface: streamed program writes with their echo, block reads
// of program words and EEPROM bytes, and scheme slots.
#include <cstdint>

#include "programmer/transports/TKtQLPCommsBase.h"

class KtPipeTransport : public TKtQLPCommsBase {
public:
    // Writes n program bytes at the board's current address and returns the n bytes read back
    // in echo; 0 or -1.
    virtual int WriteProgramMemory(int n, const std::uint8_t* data, std::uint8_t* echo) = 0;
    // Reads n program words from the board's current address; 0 or -1.
    virtual int ReadProgramMemory(int words, int* values) = 0;
    // Reads n EEPROM bytes from the board's current data address; 0 or -1.
    virtual int ReadEEPROMMemory(int n, int* values) = 0;
    virtual void StartEEPROMRead18F() = 0;
    virtual void SetScheme(int slot, int n, const std::uint8_t* entries) = 0;
};
