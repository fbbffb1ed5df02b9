#include "platform/icdlink/IcdLink.h"

#include <algorithm>
#include <mutex>

namespace plat {
namespace {

struct LinkState {
    std::mutex lock;
    IcdLinkTarget* target = nullptr;
    bool open = false;
    DWORD lastHandle = 0;
};

LinkState& State() {
    static LinkState state;
    return state;
}

}  // namespace

void InstallIcdLinkTarget(IcdLinkTarget* target) {
    LinkState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.target = target;
    s.open = false;
}

int QEILGetDeviceCount(const std::string& deviceId) {
    LinkState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.target ? std::max(0, s.target->DeviceCount(deviceId)) : 0;
}

DWORD QEILOpen(int index, const std::string& deviceId) {
    LinkState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.target || !s.target->Open(index, deviceId)) return 0;
    s.open = true;
    if (++s.lastHandle == 0) ++s.lastHandle;
    return s.lastHandle;
}

bool QEILTransmit(const BYTE* request, DWORD length, DWORD* sent, BYTE* reply, DWORD replySize, DWORD* received,
                  DWORD timeoutMs) {
    LinkState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (sent) *sent = 0;
    if (received) *received = 0;
    if (!s.target || !s.open || (!request && length > 0)) return false;
    const std::vector<BYTE> answer = s.target->Transact(std::vector<BYTE>(request, request + length), timeoutMs);
    if (sent) *sent = length;
    const DWORD count = std::min<DWORD>(replySize, static_cast<DWORD>(answer.size()));
    if (reply && count > 0) std::copy_n(answer.begin(), count, reply);
    if (received) *received = reply ? count : 0;
    return true;
}

void QEILClose() {
    LinkState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.target && s.open) s.target->Close();
    s.open = false;
}

unsigned QEILSettleMilliseconds() {
    LinkState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.target ? s.target->SettleMilliseconds() : 100;
}

}  // namespace plat
