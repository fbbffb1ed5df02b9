#pragma once
// The CAN control's register model and its node on the simulated bus: the properties as the
// pages edit them, the C defines made of them, and the simulation state the macros and the
// frames work on (three transmit buffers with their requests, two receive buffers and a
// spare, six filters and two masks).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

namespace canbus {

struct TxRegisters {
    std::int16_t ctrl = 0, sid = 0, sidh = 0, sidl = 0, dlc = 0;
    std::array<std::int16_t, 8> db{};
};

struct Registers {
    std::int16_t busRate = 3, samplePoint = 1, sjw = 0, cnf1 = 9, cnf2 = 144, cnf3 = 2, overrideVal = 0;
    bool useSuggested = true, useInternal = false, useHex = true;
    std::int16_t bfpctrl = 1, txrtsctrl = 1;
    std::int16_t chipSel = 6, interrupt = 0, intMask = 1;
    std::array<TxRegisters, 3> tx{};
    std::array<std::int16_t, 2> rxCtrl{1, 1};
    std::int16_t rxb0Roll = 1;
    std::array<std::int16_t, 6> filter{697, 2047, 704, 2047, 2047, 2047};
    std::array<bool, 6> filterEnabled{true, true, true, true, true, true};
    std::array<std::int16_t, 2> mask{2047, 2047};
    std::array<bool, 2> rxSimple{true, true};
};

// A new control's transmit buffers (priority, identifier, stored SIDH and SIDL, length, data).
TxRegisters NewTransmitBuffer(int n);
// What a bag without the buffer's keys loads.
TxRegisters MissingTransmitBuffer(int n);

// RXBnCTRL of a receive mode (buffer 0 with its rollover bit).
int ReceiveControl(int mode);
int ReceiveControl0(int mode, int rollover);
// The define blocks, each line ending in a line feed.
std::wstring TransmitBlock(const Registers& r, int n);
std::wstring ReceiveBlock0(const Registers& r);
std::wstring ReceiveBlock1(const Registers& r);

struct SimBuffer {
    int id = 0, dlc = 0;
    std::array<BYTE, 9> data{};
    bool full = false;  // receive buffers: a frame waits
};

// What became of a message the bus delivered.
enum class Arrival { Taken0, Taken1, Dropped, Malformed, NotCan, OtherRate };

class Node {
public:
    std::array<int, 6> filter{};
    std::array<bool, 6> enabled{};
    std::array<int, 2> mask{};
    std::array<SimBuffer, 3> tx{};
    std::array<bool, 4> request{};  // entry 3 is a spare that is never sent
    std::array<SimBuffer, 3> rx{};  // entry 2 is never filled

    void CopyAcceptance(const Registers& r);
    void CopyTransmit(const Registers& r, int n);

    // GeneralMethod's answer: the lowest requested buffer's frame behind its length, or 0, 0.
    std::vector<BYTE> Fetch(int rate);
    // A message of size bytes (the array may hold more): one whose length or trailer does not
    // fit is malformed; then its protocol and rate are tested; then a CAN frame with a data
    // length above 8 or its trailer elsewhere than after the data is malformed.
    Arrival Receive(const std::vector<BYTE>& message, long size, int mode0, int mode1, int rate);

private:
    bool Accepts(int buffer, int mode, int id) const;
};

}  // namespace canbus
