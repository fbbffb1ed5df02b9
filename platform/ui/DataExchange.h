#pragma once
// Dialog data exchange: one DoDataExchange per dialog moves its member variables to the
// controls (load) or reads and validates the controls into the members (save). A value that
// cannot be read or is out of range is reported, the control gets the focus and the
// exchange fails as a whole.
#include <functional>
#include <string>

#include "platform/PlatformApi.h"
#include "platform/types.h"

class wxWindow;

namespace plat::ui {

// Why a save failed; the prompt shows it to the user.
struct ValidationFailure {
    enum Kind {
        NotInteger,   // "Please enter an integer."
        NotNumber,    // "Please enter a number."
        IntRange,     // "Please enter an integer between %1 and %2."
        NumberRange,  // "Please enter a number between %1 and %2."
        TooLong,      // "Please enter no more than %1 characters."
    };
    Kind kind;
    std::wstring low;   // %1
    std::wstring high;  // %2
};

// The English text of a failure.
QV_PLATFORM_API std::wstring DefaultValidationText(const ValidationFailure& failure);
// A failure text with %1 and %2 replaced by the failure's limits.
QV_PLATFORM_API std::wstring FormatValidationText(std::wstring text, const ValidationFailure& failure);

// Shows a failure to the user. The support library installs one that goes through its message
// boxes (so batch mode logs it); without one a message dialog shows the English text.
using ValidationPrompt = std::function<void(const ValidationFailure&)>;
QV_PLATFORM_API void SetValidationPrompt(ValidationPrompt prompt);
QV_PLATFORM_API bool HasValidationPrompt();
QV_PLATFORM_API void ShowValidationFailure(const ValidationFailure& failure);

class QV_PLATFORM_API DataExchange {
public:
    DataExchange(wxWindow& dialog, bool saveAndValidate) : m_pDlgWnd(&dialog), m_bSaveAndValidate(saveAndValidate) {}

    // The control of that id (it becomes the one a failure focuses); null when missing.
    wxWindow* PrepareCtrl(int id);
    // Reports the failure, focuses the last prepared control and ends the exchange.
    [[noreturn]] void Fail(const ValidationFailure& failure);
    [[noreturn]] void Fail();

    wxWindow* m_pDlgWnd;
    bool m_bSaveAndValidate;
    wxWindow* m_lastControl = nullptr;
};

// Thrown by Fail; UpdateData catches it.
struct DataExchangeFailed {};

// Runs one exchange over the window's controls; false when it failed.
QV_PLATFORM_API bool ExchangeData(wxWindow& window, bool saveAndValidate,
                                  const std::function<void(DataExchange&)>& exchange);

// Text boxes, static texts, combo boxes and spin controls.
QV_PLATFORM_API void DDX_Text(DataExchange& dx, int id, std::wstring& value);
QV_PLATFORM_API void DDX_Text(DataExchange& dx, int id, int& value);
QV_PLATFORM_API void DDX_Text(DataExchange& dx, int id, UINT& value);
QV_PLATFORM_API void DDX_Text(DataExchange& dx, int id, double& value);
// Check boxes: 0 clear, 1 checked, 2 undetermined (three-state boxes).
QV_PLATFORM_API void DDX_Check(DataExchange& dx, int id, int& value);
// A group of radio buttons from the one of that id (the group's first) to the next group:
// the index of the chosen one, -1 when none. A radio box counts as one group.
QV_PLATFORM_API void DDX_Radio(DataExchange& dx, int id, int& value);
// Combo and list boxes: the selected index (-1 none) or the text.
QV_PLATFORM_API void DDX_CBIndex(DataExchange& dx, int id, int& index);
QV_PLATFORM_API void DDX_CBString(DataExchange& dx, int id, std::wstring& value);
QV_PLATFORM_API void DDX_LBIndex(DataExchange& dx, int id, int& index);

// Range and length checks, run after the DDX of the same control (only when saving).
QV_PLATFORM_API void DDV_MinMaxInt(DataExchange& dx, int value, int minValue, int maxValue);
QV_PLATFORM_API void DDV_MinMaxUInt(DataExchange& dx, UINT value, UINT minValue, UINT maxValue);
QV_PLATFORM_API void DDV_MinMaxDouble(DataExchange& dx, double value, double minValue, double maxValue);
QV_PLATFORM_API void DDV_MaxChars(DataExchange& dx, const std::wstring& value, int count);

}  // namespace plat::ui
