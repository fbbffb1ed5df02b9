#pragma once
// The link to the in-circuit debug board: the four calls of the maker's USB link library
// (count the devices of an id text, open one, one request with its reply, close). No board
// is attached on this platform; a test installs a target that answers the requests.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/PlatformApi.h"
#include "platform/types.h"

namespace plat {

QV_PLATFORM_API_BEGIN

// A debug board behind the link. Ids are texts such as "vid_1209&pid_5101".
class IcdLinkTarget {
public:
    virtual ~IcdLinkTarget() = default;
    // Number of attached boards with that id text.
    virtual int DeviceCount(const std::string& deviceId) = 0;
    // Opens board `index` of that id text; false when it does not open.
    virtual bool Open(int index, const std::string& deviceId) = 0;
    // Answers one request: the reply bytes (at most replySize are delivered; none when the
    // board does not answer within the time-out).
    virtual std::vector<BYTE> Transact(const std::vector<BYTE>& request, DWORD timeoutMs) = 0;
    virtual void Close() = 0;
    // How long the board takes to settle after a reset, which the debugger waits out; a
    // board simulated in the process settles at once.
    virtual unsigned SettleMilliseconds() const { return 100; }
};

// The board the link talks to from now on (null: none). The caller keeps it alive while
// it is installed.
void InstallIcdLinkTarget(IcdLinkTarget* target);

// Number of attached boards with the id text.
int QEILGetDeviceCount(const std::string& deviceId);
// Opens board `index` of the id text: a nonzero handle, 0 when none opens.
DWORD QEILOpen(int index, const std::string& deviceId);
// Sends length request bytes and receives up to replySize reply bytes within the time-out;
// sent and received give the counts. False when no board is open.
bool QEILTransmit(const BYTE* request, DWORD length, DWORD* sent, BYTE* reply, DWORD replySize, DWORD* received,
                  DWORD timeoutMs);
// Closes the open board.
void QEILClose();
// The time the board behind the link takes to settle after a reset (100 ms with none).
unsigned QEILSettleMilliseconds();

QV_PLATFORM_API_END

}  // namespace plat
