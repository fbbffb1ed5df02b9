#pragma once
// What the input and output icons share: the port, the pin or pin mask, its record in
// project files, its texts and its check against a chip.
#include <string>

#include "platform/types.h"
#include "targets/PortRef.h"

class BVPICDevice;
class Calculation;
class ValidatorData;
namespace plat {
class Archive;
}

struct BVPortSelection {
    PortRef port{0};
    bool singleBit = false;
    bool masked = false;
    DWORD mask = 0;

    // The fields, then the expression as an operand record (read with the grammar).
    void Serialize(plat::Archive& ar, Calculation& expression, const wchar_t* grammar);
    // The pin ("A4") in single-bit mode, else the port's name on the chip.
    std::wstring GetPlaceText(BVPICDevice* chip) const;
    // True when the chip has the port and every selected pin.
    bool FitsChip(BVPICDevice* chip) const;
    // A selection the chip lacks becomes the chip's first port, whole.
    void TakeFirstPortOf(BVPICDevice* chip);
    // The find-and-replace record of the port: "$" + the port's name.
    void FillPortRecord(ValidatorData& record, BVPICDevice* chip) const;
    // Takes a changed port record back ("$NAME" or "$NAME1" for byte 1).
    void TakePortRecord(const ValidatorData& record, BVPICDevice* chip);
};
