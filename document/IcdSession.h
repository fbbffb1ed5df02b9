#pragma once
// The document's in-circuit debugging session: the link to the debug board (made at the
// first use and kept for the document's life) and the rules of a session that need no
// document: whether the target is halted, breakpoints set while it runs, the program id
// check at the start and the part of a reported call stack that can be used.
#include <array>
#include <memory>
#include <string>

#include "platform/types.h"

class CBrevantoDoc;
class CICD;
struct IcdCallStack;

class IcdSession {
public:
    explicit IcdSession(CBrevantoDoc& document);
    ~IcdSession();
    IcdSession(const IcdSession&) = delete;
    IcdSession& operator=(const IcdSession&) = delete;

    // The link, made at the first use.
    CICD& Link();
    // Whether the link has been made and is open.
    bool IsOpen() const;
    // Whether the link is open and the target halted.
    bool IsHalted() const;
    // The breakpoint at the marker set or cleared on the target when the link is open.
    void SetBreakpointWhileOpen(int marker, bool on);
    // Reads the target's program id, trying up to ten times 10 ms apart; false when the
    // board never answered.
    bool ReadProgramId(std::array<BYTE, 8>& id);
    // The number of call stack entries the stack reports that can be used: its depth, at
    // most the configured stack size and the entries it holds.
    static int UsableStackDepth(LONG stackSize, const IcdCallStack& stack);
    // The id as the start's message lists it ("0x01 0x02 ...").
    static std::wstring IdText(const std::array<BYTE, 8>& id);

private:
    CBrevantoDoc& m_document;
    std::unique_ptr<CICD> m_link;
};
