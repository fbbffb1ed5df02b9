#pragma once
// A simulated debug board behind the link: it speaks the board's byte requests and runs a
// scripted target program, a list of the markers the program passes in order, each with
// the call stack there and the memory writes made on the way. Step mode halts at the next
// marker, enabled breakpoints halt at their markers, the end of the script reports the end
// marker. Every request is recorded.
#include <array>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "document/CICD.h"
#include "platform/icdlink/IcdLink.h"

namespace qvdoc {

struct ScriptStep {
    int marker = 0;
    std::vector<BYTE> stack;                   // macro numbers, outermost first
    std::vector<std::pair<int, BYTE>> writes;  // address, value
};

class IcdSimTarget : public plat::IcdLinkTarget {
public:
    IcdSimTarget() { plat::InstallIcdLinkTarget(this); }
    ~IcdSimTarget() override { plat::InstallIcdLinkTarget(nullptr); }
    IcdSimTarget(const IcdSimTarget&) = delete;
    IcdSimTarget& operator=(const IcdSimTarget&) = delete;

    // One board of that kind attached.
    void Attach(int kind, int count = 1) { boards[CICD::DeviceIdText(kind)] = count; }

    int DeviceCount(const std::string& deviceId) override {
        const auto it = boards.find(deviceId);
        return it == boards.end() ? 0 : it->second;
    }
    bool Open(int index, const std::string& deviceId) override {
        if (refuseOpen.count(deviceId) || index >= DeviceCount(deviceId)) return false;
        openId = deviceId;
        opened.push_back(deviceId);
        return true;
    }
    void Close() override {
        ++closes;
        openId.clear();
    }
    std::vector<BYTE> Transact(const std::vector<BYTE>& request, DWORD) override;

    // The requests since the last call, and whether they began with these command letters.
    std::vector<std::vector<BYTE>> TakeRequests() { return std::exchange(requests, {}); }
    static std::string Letters(const std::vector<std::vector<BYTE>>& list) {
        std::string s;
        for (const auto& r : list) s.push_back(r.empty() ? '?' : static_cast<char>(r[0]));
        return s;
    }
    int Marker() const {
        if (position < 0) return -1;
        return position >= static_cast<int>(script.size()) ? CICD::kEndMarker
                                                           : script[static_cast<size_t>(position)].marker;
    }
    // How many requests with this command letter were recorded.
    int Count(BYTE letter) const {
        int n = 0;
        for (const auto& r : requests)
            if (!r.empty() && r[0] == letter) ++n;
        return n;
    }

    // Boards and their answers.
    std::map<std::string, int> boards;
    std::set<std::string> refuseOpen;
    bool silent = false;        // no reply at all
    int pollsWhileRunning = 1;  // polls that see the target running after a go
    std::array<BYTE, 8> programId{};
    int stackSize = 8;
    int programIdLength = 8;  // bytes of the program id reply
    BYTE statusByte = 0x21;

    // The target program and its state.
    std::vector<ScriptStep> script;
    std::array<BYTE, 65536> memory{};
    int position = -1;  // -1 before the first marker; script size: ended
    bool running = false;
    bool stepMode = false;
    bool breakpointsOn = false;
    std::set<int> breakpoints;
    int delay = 0;
    int resets = 0;
    bool sessionEnded = false;

    std::string openId;
    std::vector<std::string> opened;
    int closes = 0;
    std::vector<std::vector<BYTE>> requests;

private:
    void RunToStop();
    std::vector<BYTE> Position() const;
    int runningPolls = 0;
};

}  // namespace qvdoc
