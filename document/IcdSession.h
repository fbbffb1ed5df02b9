#pragma once
// The document's in-circuit debugging session: the link to the debug board (made at the
// first use and kept for the document's life), the rules of a session (whether the target is
// halted, breakpoints set while it runs, the program id check at the start, the part of a
// reported call stack that can be used) and the board's side of the run, step, pause, tick
// and stop commands. It sees the project through BVProject and the windows through the
// document's frame roles; the run's pacing stays with the document.
#include <array>
#include <memory>
#include <string>

#include "platform/types.h"

struct DocumentRoles;
class BVProject;
class CBrevantoDoc;
class CICD;
struct IcdCallStack;

class IcdSession {
public:
    // What the commands work on: the project's macros and variables, and its windows
    // (null: none).
    struct Context {
        BVProject& project;
        const DocumentRoles* frame;
    };

    // The document is handed to the link, which reads the project's stack size from it.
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

    // --- The board's side of the commands
    // Connects, resets the target, sends the breakpoints and the delay, and checks that the
    // board runs this program (the id); false, after the messages, when it does not answer
    // or runs another program (the link is then closed).
    bool Start(const Context& context, LONG delay, const std::array<BYTE, 8>& programId);
    // Every icon breakpoint sent to the target.
    void SendBreakpoints(BVProject& project);
    // The icon that carries the marker highlighted and shown where the target is halted.
    void Highlight(const Context& context, int marker);
    // The target runs freely (the views of variables and calls rest meanwhile).
    void Run(const Context& context);
    // One step of the target; over a call of one of the program's macros it runs to the
    // icon after the call.
    void Step(const Context& context, bool over);
    // The target's position read and shown.
    void Pause(const Context& context);
    // One tick of a running session: a halted target's call stack, variables and position
    // shown. Ended when the target reported the program's end.
    enum class TickResult { Idle, GoOn, Ended };
    TickResult Tick(const Context& context, bool running, LONG stackSize);
    // The link closed (when in-circuit mode is on or the link is open) and the frame told.
    void Stop(const Context& context, bool icdMode);

private:
    CBrevantoDoc& m_document;
    std::unique_ptr<CICD> m_link;
};
