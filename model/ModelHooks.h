#pragma once
// What the flowchart model takes from the layers above it, registered by them at start-up:
// the preferences it reads, the icon skin's area size, and the icon property dialogs.
#include <cstdint>
#include <string>
#include <vector>

class ApplicationOptions;
class BVCommand;
class BVProject;
class Calculation;

// The preferences the icons read (Options/ShowIconComments, the annotation settings...).
// Until the application registers its set, a set of the model's own is read.
void SetModelOptions(ApplicationOptions* options);
ApplicationOptions& GetModelOptions();

// The icon skin's icon area, known after the skin's first layout; until then the options
// Options/CmdWidth and Options/CmdHeight.
struct IconAreaSize {
    int width;
    int height;
};
IconAreaSize GetIconAreaSize();
void SetIconAreaSize(IconAreaSize size);

// The icon property dialogs, each modal; true for OK. The editor registers them.
class BVIconDialogs {
public:
    virtual ~BVIconDialogs() = default;

    // The C code dialog (template 132): code lines are separated by "\r\n". In
    // customisation mode removedCustomisation tells whether its remove button closed it.
    struct CCodeFields {
        std::wstring description, comment, code;
        bool customisation = false;
        bool removedCustomisation = false;
    };
    virtual bool EditCCode(BVProject* document, BVCommand& icon, CCodeFields& fields) = 0;
    // The comment dialog (template 187): the comment with "\r\n" line breaks.
    virtual bool EditComment(BVProject* document, BVCommand& icon, std::wstring& comment) = 0;
    // The connection point dialog (template 164).
    struct ConPtFields {
        std::wstring description, comment;
        bool isLabel = false;
        int number = 0;
        std::wstring labelText;
    };
    virtual bool EditConPt(BVProject* document, BVCommand& icon, ConPtFields& fields) = 0;
    // The calculation dialog (template 134): edits the expression list in place.
    virtual bool EditCalculation(BVProject* document, BVCommand& icon, std::vector<Calculation*>& list,
                                 std::wstring& description, std::wstring& comment) = 0;
    // The current macro's properties (a visible start or end icon was edited).
    virtual bool EditCurrentMacro(BVProject* document) = 0;
    // The property dialog of a decision (template 133), delay (135), interrupt (137), macro
    // call (138), input (162), output (163), loop (185) or switch (195): it edits the icon
    // through its setters and answers true for OK. Until the editor has one, false.
    virtual bool EditIcon(BVProject* document, BVCommand& icon, int dialogTemplate, bool isNew) { return false; }
};
// Null until the editor registers its dialogs; every edit then answers false.
void SetIconDialogs(BVIconDialogs* dialogs);
BVIconDialogs* GetIconDialogs();

// The progress window of a long simulated delay (shown from 2000 ms on).
struct DelayState;
class BVDelayWindow {
public:
    virtual ~BVDelayWindow() = default;
    // The icon's run-time record: cutting the delay short sets its state to 2.
    virtual void SetDelayState(DelayState* state) = 0;
    // Shows the window with its range 0 to 256 and the delay's length in whole seconds.
    virtual void Start(std::uint32_t seconds, bool buttonsEnabled) = 0;
    virtual void SetProgress(int position) = 0;
    virtual void Hide() = 0;
};
// Makes the window of a delay icon; until the application registers one, delays run
// without a window.
using BVDelayWindowFactory = BVDelayWindow* (*)();
void SetDelayWindowFactory(BVDelayWindowFactory factory);
BVDelayWindowFactory GetDelayWindowFactory();

// Set by the application for the duration of its import command.
bool IsImportingProject();
void SetImportingProject(bool on);
