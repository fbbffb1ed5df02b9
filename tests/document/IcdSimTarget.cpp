/*
 * Answers the debugger's byte requests by walking the scripted target program. Transact records
 * each request before looking at its first byte. A go request only marks the target as running;
 * the walk happens in RunToStop when a later poll or position request arrives. RunToStop moves the
 * position and applies the scripted memory writes, and Position turns the marker reached into the
 * reply. Step mode and breakpoints therefore take effect at that later request, not at the go.
 */
#include "IcdSimTarget.h"

namespace qvdoc {

std::vector<BYTE> IcdSimTarget::Position() const {
    const int m = Marker();
    return {0, statusByte, static_cast<BYTE>(m & 0xFF), static_cast<BYTE>((m >> 8) & 0xFF)};
}

void IcdSimTarget::RunToStop() {
    running = false;
    // Advancing first leaves the current marker behind, so a breakpoint there does not halt the
    // target again at once. Steps passed without a halt still make their writes.
    while (++position < static_cast<int>(script.size())) {
        const ScriptStep& step = script[static_cast<size_t>(position)];
        for (const auto& [address, value] : step.writes) memory[static_cast<size_t>(address & 0xFFFF)] = value;
        if (stepMode || (breakpointsOn && breakpoints.count(step.marker))) return;
    }
    position = static_cast<int>(script.size());
}

std::vector<BYTE> IcdSimTarget::Transact(const std::vector<BYTE>& request, DWORD) {
    requests.push_back(request);
    if (silent || request.empty()) return {};
    // Joins two bytes, low byte first, and gives -1 when the request is too short to hold them.
    auto word = [&](size_t i) { return request.size() > i + 1 ? request[i] | (request[i + 1] << 8) : -1; };
    switch (request[0]) {
        case '@':
            // A running target stops at its next marker and reports it.
            if (running) {
                // Step mode is forced for this one halt and then restored, so the mode last set by
                // the debugger survives.
                const bool step = stepMode;
                stepMode = true;
                RunToStop();
                stepMode = step;
            }
            if (position < 0) return {0, statusByte, 0, 0};
            return Position();
        case 'A':
            running = true;
            runningPolls = pollsWhileRunning;
            return {0};
        case 'B':
            // With the default of one poll, the first poll after a go reports running and the
            // second walks to the stop.
            if (running && runningPolls > 0) {
                --runningPolls;
                return {1, 255, 255, 255};
            }
            if (running) RunToStop();
            if (position < 0) return {2, 255, 255, 255};
            return Position();
        case 'C':
            breakpoints.insert(word(1));
            return {0};
        case 'D':
            breakpoints.erase(word(1));
            return {0};
        case 'E':
        case 'F':
            breakpointsOn = request[0] == 'E';
            return {0};
        case 'G':
        case 'H':
            stepMode = request[0] == 'G';
            return {0};
        case 'I':
            return {0, memory[static_cast<size_t>(word(1) & 0xFFFF)]};
        case 'J':
            if (request.size() < 5) return {1};
            memory[static_cast<size_t>(word(1) & 0xFFFF)] = request[3];
            return {0};
        case 'M':
            delay = word(1);
            return {0};
        case 'P':
            sessionEnded = true;
            return {0};
        case 'Q':
            return std::vector<BYTE>(programId.begin(), programId.begin() + programIdLength);
        case 'R': {
            std::vector<BYTE> reply(static_cast<size_t>(stackSize) + 1, 0);
            if (position >= 0 && position < static_cast<int>(script.size())) {
                const auto& stack = script[static_cast<size_t>(position)].stack;
                // The count byte is the full depth even when the entries behind it are cut to the
                // reply's size.
                reply[0] = static_cast<BYTE>(stack.size());
                for (size_t i = 0; i < stack.size() && i + 1 < reply.size(); ++i) reply[i + 1] = stack[i];
            }
            return reply;
        }
        case 'S':
            ++resets;
            position = -1;
            running = false;
            return {0};
        default:
            return {0};
    }
}

}  // namespace qvdoc
