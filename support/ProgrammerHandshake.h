#pragma once
// The main program's side of the chip-configuration hand-shake with the device programmer:
// the working chip and its configuration are written into the shared registry key, the
// programmer is started as the configuration tool and waited for, and what the user chose
// there (chip, configuration values and names, option texts) is read back.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"
#include "support/SupportApi.h"

QV_SUPPORT_API_BEGIN

inline constexpr const wchar_t* kProgrammerHandshakeKey = L"Software\\Vantrelco\\QLPv3\\Config";
inline constexpr int kHandshakeConfigValues = 18;
inline constexpr int kHandshakeOptions = 59;
inline constexpr int kHandshakeWaitMs = 300000;

// The working chip as the project options see it.
class ProgrammerConfigTarget {
public:
    virtual ~ProgrammerConfigTarget() = default;
    virtual std::wstring GetChipName() const = 0;
    virtual std::int32_t GetConfigValue(int i) const = 0;
    virtual void SetConfigWords(const std::array<std::int32_t, kHandshakeConfigValues>& values,
                                const std::array<std::wstring, kHandshakeConfigValues>& names) = 0;
    virtual void SetConfigOptions(const std::vector<std::wstring>& options) = 0;
    // Makes the named chip the working chip (the chip tree's selection).
    virtual void SelectChip(const std::wstring& name) = 0;
};

// The boxes of the hand-shake; each defaults to the message-box wrapper with its numbered text.
struct ProgrammerHandshakeUi {
    // Text 320 (not started, insert: the command line) or 321 (did not finish).
    std::function<void(UINT textNumber, const std::wstring& insert)> showMessage;
    // Text 322 with Yes, No and Cancel: IDYES, IDNO or IDCANCEL.
    std::function<int(const std::wstring& nameRead, const std::wstring& chipName)> askChipChange;
};

// "CONFIG1L" ... "CONFIG9H".
std::wstring HandshakeValueName(int i);

// Splits a command line into arguments by the Windows rules (blanks separate, double quotes
// group, backslashes escape a quote only before one).
std::vector<std::wstring> SplitCommandLine(std::wstring_view commandLine);

enum class HandshakeResult { Done, NotStarted, TimedOut, KeyUnavailable, Cancelled };

// The hand-shake: configProgram is the programmer's path, switches its expanded switches.
HandshakeResult RunConfigProgram(ProgrammerConfigTarget& chip, const std::wstring& configProgram,
                                 const std::wstring& switches, const ProgrammerHandshakeUi& ui = {},
                                 int waitMs = kHandshakeWaitMs);

QV_SUPPORT_API_END
