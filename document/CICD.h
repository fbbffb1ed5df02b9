#pragma once
// The document's link to the in-circuit debug board: it starts, stops and single-steps the
// target program, sets breakpoints at icon markers, reads the target's position, call
// stack and program id, and reads and writes the target's memory for the variable views.
// It also holds the symbol table of the compiler's COFF file, which gives the flowchart's
// variables their target addresses. User-interface thread only.
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/types.h"

class BVCommand;
class CBrevantoDoc;
class Variable;
class VarManager;

// The call stack the target reports: its depth and the macro numbers, outermost first.
struct IcdCallStack {
    std::int32_t depth = 0;
    std::array<BYTE, 32> macros{};
};

class CICD {
public:
    // The position the target program reports when it has ended.
    static constexpr int kEndMarker = 0xFFFF;
    // The boards' USB ids: one vendor, three products (board kinds 1, 2 and 3).
    static constexpr WORD kVendorId = 0x1209;
    static constexpr std::array<WORD, 3> kProductIds{0x5101, 0x5102, 0x5103};
    // "vid_1209&pid_5101" for kind 1, and so on.
    static std::string DeviceIdText(int kind);

    explicit CICD(CBrevantoDoc* document);
    // Frees the symbol data; does not close the link.
    virtual ~CICD();
    CICD(const CICD&) = delete;
    CICD& operator=(const CICD&) = delete;

    // --- Link management
    bool Connect();
    // Returns whether the link is still open (always false afterwards).
    bool Close();
    void ResetTarget();

    // --- Target control (true on success)
    bool QueryStatus();
    bool Go();
    bool Poll();
    bool SetStepMode(bool on);
    bool EnableBreakpoints(bool on);
    bool SetBreakpoint(int marker, bool on);
    bool SetTemporaryBreakpoint(int marker);
    bool SetDelay(LONG delay);
    bool ReadProgramId(std::array<BYTE, 8>& bytes);
    bool ReadCallStack(IcdCallStack& stack);

    // --- Memory access
    bool ReadByte(int address, BYTE& byte);
    bool WriteByte(int address, BYTE value);
    // Reads size bytes (low byte first) at address + size x index into the outSize-byte
    // result; the bytes above those read are sign-filled when signExtend is set.
    bool ReadValue(int address, BYTE* bytes, int size, int index, bool signExtend, int outSize);
    bool WriteValue(const Variable& variable, LONG value, int index);
    bool WriteFloat(const Variable& variable, double value, int index);
    bool ReadVariables(VarManager& variables);

    // --- Flowchart position
    void SetTargetHighlight(BVCommand* icon, int marker);
    BVCommand* GetHighlightedCommand() const { return m_highlightedCommand; }
    int GetHighlightedMarker() const { return m_highlightedMarker; }

    // --- State
    bool IsOpen() const { return m_handle != 0; }
    int GetKind() const { return m_kind; }
    bool IsRunning() const { return m_running; }
    int GetMarker() const { return m_marker; }
    int GetStatusByte() const { return m_statusByte; }
    int GetTemporaryBreakpoint() const { return m_temporaryBreakpoint; }
    bool HasChanged() const { return m_changed; }
    void ClearChanged() { m_changed = false; }

    // --- COFF symbols
    // False when the file cannot be opened, is too large or does not hold a symbol table
    // that fits in it (then no address changes).
    bool ReadCoffFile(const std::wstring& path, VarManager& variables);
    std::wstring ReadCoffName(std::uint64_t offset) const;
    BYTE CoffByte(std::uint64_t offset) const;
    WORD CoffU16(std::uint64_t offset) const;
    DWORD CoffU32(std::uint64_t offset) const;
    void ReleaseSymbols();
    // The target address of a variable (its upper-case qualified name); -1 when no symbol
    // file has named it.
    int GetTargetAddress(const Variable& variable) const;
    int GetTargetAddress(const std::wstring& key) const;
    DWORD GetSymbolTableOffset() const { return m_symbolOffset; }
    DWORD GetSymbolEntryCount() const { return m_symbolCount; }
    int GetSymbolEntrySize() const { return m_entrySize; }
    std::uint64_t GetStringTableOffset() const { return m_stringOffset; }
    DWORD GetEntriesWalked() const { return m_entriesWalked; }

private:
    // One request and its reply; false when no reply byte arrived.
    bool Transmit(const std::vector<BYTE>& request, std::vector<BYTE>& reply, DWORD timeoutMs = 100);
    // A request whose reply byte 0 must be 0, sent up to tries times.
    bool Command(const std::vector<BYTE>& request, int tries = 1, DWORD timeoutMs = 100);
    bool OpenKind(int kind);
    bool ReadCoffSymbolsFromImage(VarManager& variables, std::vector<std::pair<std::wstring, int>>& found);

    CBrevantoDoc* m_document;
    DWORD m_handle = 0;
    bool m_running = true;
    int m_marker = -1;
    int m_statusByte = -1;
    int m_temporaryBreakpoint = -1;
    bool m_changed = true;
    int m_kind = 0;
    int m_lastMarker = -1;
    int m_lastStatusByte = -1;
    int m_lastStatus = -1;
    int m_highlightedMarker = -1;
    BVCommand* m_highlightedCommand = nullptr;

    // Symbol data: the file image (one spare zero byte after the data) and the table.
    std::vector<BYTE> m_image;
    std::uint64_t m_imageSize = 0;
    DWORD m_symbolOffset = 0;
    DWORD m_symbolCount = 0;
    int m_entrySize = 18;
    std::uint64_t m_stringOffset = 0;
    DWORD m_entriesWalked = 0;
    // Target addresses by variable key; kept across reads, like the variables' own.
    std::unordered_map<std::wstring, int> m_addresses;
};
