#pragma once
// Pieces shared by the engine's operation files.
#include <memory>
#include <string>

#include "programmer/data/KtPicChip.h"
#include "programmer/engine/EVantrel.h"
#include "programmer/engine/Qlpcomms.h"

// The chip of one operation: the chip made from the device ID belongs to the operation.
struct KtQLPComms::OperationChip {
    std::unique_ptr<KtPicChip> detected;
    bool goOn = true;
};

namespace qlp {

// Drops the raised priority when an operation is left, also by an exception.
class PriorityGuard {
public:
    explicit PriorityGuard(KtQLPComms& comms) : m_comms(comms) {}
    ~PriorityGuard() {
        if (m_comms.HighPriority()) m_comms.SetHighPriority(false);
    }
    PriorityGuard(const PriorityGuard&) = delete;
    PriorityGuard& operator=(const PriorityGuard&) = delete;

private:
    KtQLPComms& m_comms;
};

inline bool IsNoChipId(int id) {
    return id == 0 || id == 0x3FFF || id == 0xFFFF;
}

std::string Hex4(int value);

}  // namespace qlp
