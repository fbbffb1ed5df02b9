// Run-time commands of the panel command icon on named panel items.
#include <cwctype>
#include <initializer_list>

#include "components/host/CPanelBevel.h"
#include "components/host/CPanelCreatorPane.h"
#include "components/host/CPanelImage.h"
#include "components/host/CPanelLine.h"
#include "components/host/CPanelShape.h"
#include "components/host/CPanelText.h"
#include "engine/KTE_Frame.h"
#include "engine/KTE_VarRef.h"
#include "model/BVExecContext.h"
#include "model/BVPanelCmd.h"
#include "model/Calculation.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/TextUtilities.h"

// Compares the names in lower case and returns the first match in the order of m_items, or null
// when there is none. The pointer is borrowed: m_items keeps ownership.
CPanelItem* CPanelCreatorPane::FindItemByName(const std::wstring& name) const {
    auto lower = [](std::wstring s) {
        for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
        return s;
    };
    const std::wstring wanted = lower(name);
    for (const auto& item : m_items)
        if (lower(item->GetName()) == wanted) return item.get();
    return nullptr;
}

namespace {

constexpr const wchar_t* kUnknownVariable = L"Error: unknown variable.";
constexpr UINT kTextWrongKind = 33350;

// The order of these values is part of the logic. ExecuteObjectCommand checks the valid range and
// the item kinds a command supports with comparisons such as command <= kSetPos, so a new command
// must go into the group whose rule it shares.
enum PanelCommand {
    kGetVisible = 1,
    kShow,
    kHide,
    kMove,
    kGetPos,
    kSetPos,
    kGetSize,
    kSetSize,
    kGetCoords,
    kSetCoords,
    kGetColor,
    kSetColor,
    kGetText,
    kSetText,
    kRefresh,
};

// The arguments of one command in the running simulation: values are evaluated in the
// icon's macro, results stored into the program's variables. Every value is worked out (each
// one that cannot be is reported), and the command changes the item only when all of them
// could be: a half-parsed expression would move or recolour it by an undefined amount.
class Arguments {
public:
    Arguments(BVExecContext& context, BVCommand* icon, int count, const std::wstring* texts)
        : m_context(context), m_icon(icon), m_count(count), m_texts(texts) {}

    // Parses argument i in the context of the icon, then evaluates it. The value may be used only
    // when this returns true. Blank text is refused before the parser sees it.
    bool Integer(int i, int& value) {
        Calculation calculation;
        const std::wstring& text = Text(i);
        if (TrimExpressionText(text, true).empty() || calculation.ParseForCommand(text, L"@exp", m_icon, true) != 0)
            return Unknown();
        return m_context.EvaluateToInteger(m_icon, calculation, value) == KTE_STATE_FINISHED;
    }
    // The values of the first arguments, in order; false when any of them failed.
    bool Integers(std::initializer_list<int*> values) {
        bool all = true;
        int i = 0;
        // Integer stands to the left of && so that it runs even after an earlier failure. With the
        // operands swapped, the first bad argument would stop the evaluation and the reporting of
        // those after it.
        for (int* value : values) all = Integer(i++, *value) && all;
        return all;
    }
    // Takes the same steps as Integer, but the result is read as text. The argument is still an
    // expression to be parsed, not literal text.
    bool String(int i, std::wstring& value) {
        Calculation calculation;
        const std::wstring& text = Text(i);
        if (TrimExpressionText(text, true).empty() || calculation.ParseForCommand(text, L"@exp", m_icon, true) != 0)
            return Unknown();
        return m_context.EvaluateToText(m_icon, calculation, value) == KTE_STATE_FINISHED;
    }
    // Integers into numeric variables, texts into string variables; anything else (no such
    // variable, a constant, a string for a number) is reported and nothing is stored.
    void Store(int i, LONG value) { Store(i, KTE_Var::FromInt32(0, value)); }
    void Store(int i, const std::wstring& text) { Store(i, KTE_Var(0, text)); }

private:
    // An index at or past the supplied count, or past the parameter limit, gives an empty text,
    // which Integer and String then refuse. The empty string is static because a reference to it
    // is returned.
    const std::wstring& Text(int i) const {
        static const std::wstring none;
        return i < m_count && i < BVPanelCmd::kMaxParameters ? m_texts[i] : none;
    }
    // Returns false so that a caller can report and fail in one statement.
    bool Unknown() {
        ShowMessageBox(kUnknownVariable, MB_OK);
        return false;
    }
    // Finds the variable named by argument i and assigns to it only if the types agree. Both
    // public overloads end here, so numbers and texts pass the same checks.
    void Store(int i, const KTE_Var& value) {
        KTE_Var* target = m_context.GetCore().FindVariable(plat::Trim(Text(i)), true, true);
        const bool writable = target && !(target->GetFlags() & (KTE_FLAG_CONSTANT | KTE_FLAG_DEFINITION));
        KTE_VarRef ref(target);
        // The order of the tests matters: writable is false for a variable that was not found, and
        // the short circuit then keeps ref from being asked about it.
        if (!writable || value.IsString() != ref.IsString() || !ref.CanAssign(value)) {
            Unknown();
            return;
        }
        ref.AssignVar(value);
    }

    BVExecContext& m_context;
    BVCommand* m_icon;
    int m_count;
    const std::wstring* m_texts;
};

// The command's red, green and blue from the low eight bits of each.
COLORREF MakeColour(int red, int green, int blue) {
    // Red goes into the lowest byte: 255, 128, 0 gives 0x0080FF. A value outside 0 to 255 is cut,
    // not clamped, so 300 counts as 44.
    return static_cast<COLORREF>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}

}  // namespace

// Returns false only when the command number is out of range or no item has the name. A command
// that the item does not support, or whose arguments fail, has been dealt with here and returns
// true.
bool CPanelCreatorPane::ExecuteObjectCommand(BVExecContext& context, BVCommand* icon, const std::wstring& objectName,
                                             int command, bool, int parameterCount, const std::wstring* parameters) {
    if (command < kGetVisible || command > kRefresh) return false;
    CPanelItem* item = FindItemByName(objectName);
    if (!item) return false;

    auto* line = dynamic_cast<CPanelLine*>(item);
    const bool text = dynamic_cast<CPanelText*>(item) != nullptr;
    const bool shaped = line || dynamic_cast<CPanelShape*>(item) || dynamic_cast<CPanelBevel*>(item);
    const bool sized = shaped || dynamic_cast<CPanelImage*>(item);
    const bool coloured = shaped || text;
    // Reads the groups of the enum from low to high: up to kSetPos and for kRefresh any item will
    // do, up to kSetCoords it must be sized, up to kSetColor coloured, and the rest need a text
    // item. For example kSetSize is 8, above kSetPos at 6 and below kSetCoords at 10, so sized
    // decides.
    const bool supported = command <= kSetPos || command == kRefresh ||
                           (command <= kSetCoords  ? sized
                            : command <= kSetColor ? coloured
                                                   : text);
    if (!supported) {
        ShowMessageBox(FormatMessageText(LoadNumberedText(kTextWrongKind), {GetPanelCommandName(command)}), MB_OK);
        return true;
    }

    // A null parameter array counts as no arguments, so the array is never indexed then.
    Arguments args(context, icon, parameters ? parameterCount : 0, parameters);
    int a = 0, b = 0, c = 0, d = 0;
    switch (command) {
        case kGetVisible:
            args.Store(0, item->IsHidden() ? 0 : 1);
            break;
        case kShow:
        case kHide:
            item->SetHidden(command == kHide);
            break;
        case kMove:
            if (args.Integers({&a, &b})) {
                const POINT at = item->GetPosition();
                // The arguments are offsets from the current position, unlike those of kSetPos,
                // which are the position itself.
                item->SetPosition(POINT{PanelAdd(at.x, a), PanelAdd(at.y, b)});
            }
            break;
        case kGetPos: {
            const POINT at = item->GetPosition();
            args.Store(0, at.x);
            args.Store(1, at.y);
            break;
        }
        case kSetPos:
            if (args.Integers({&a, &b})) item->SetPosition(POINT{a, b});
            break;
        case kGetSize: {
            SIZE size = item->GetSize();
            // A line's size is the signed distance from start to end. From (100, 200) to (40, 250)
            // it is -60 by 50, so the direction is kept.
            if (line)
                size = SIZE{PanelSub(line->GetEnd().x, line->GetStart().x),
                            PanelSub(line->GetEnd().y, line->GetStart().y)};
            args.Store(0, size.cx);
            args.Store(1, size.cy);
            break;
        }
        case kSetSize:
            if (!args.Integers({&a, &b})) break;
            // The start stays and the end moves, which makes this the counterpart of kGetSize:
            // storing a size that was read gives the same end point again.
            if (line)
                line->SetEnd(POINT{PanelAdd(line->GetStart().x, a), PanelAdd(line->GetStart().y, b)});
            else
                item->SetSize(SIZE{a, b});
            break;
        case kGetCoords: {
            RECT r = item->GetRect();
            // The rectangle only carries the two points here. It is not normalised, so left may be
            // greater than right.
            if (line) r = RECT{line->GetStart().x, line->GetStart().y, line->GetEnd().x, line->GetEnd().y};
            args.Store(0, r.left);
            args.Store(1, r.top);
            args.Store(2, r.right);
            args.Store(3, r.bottom);
            break;
        }
        case kSetCoords:
            if (!args.Integers({&a, &b, &c, &d})) break;
            if (line) {
                line->SetStart(POINT{a, b});
                line->SetEnd(POINT{c, d});
            } else {
                item->SetRect(RECT{a, b, c, d});
            }
            break;
        case kGetColor:
            // Argument 0 is an input, the number of the colour, so the results start at argument
            // 1. If it cannot be evaluated, none of the three variables is written.
            if (args.Integer(0, a)) {
                const COLORREF colour = item->GetColour(a);
                args.Store(1, static_cast<LONG>(colour & 0xFF));
                args.Store(2, static_cast<LONG>((colour >> 8) & 0xFF));
                args.Store(3, static_cast<LONG>((colour >> 16) & 0xFF));
            }
            break;
        case kSetColor:
            if (args.Integers({&a, &b, &c, &d})) item->SetColour(a, MakeColour(b, c, d));
            break;
        case kGetText:
            args.Store(0, item->GetText());
            break;
        case kSetText: {
            std::wstring value;
            if (args.String(0, value)) item->SetText(value);
            break;
        }
        case kRefresh:
            // Repaints the pane as a whole; the named item only had to exist.
            InvalidateAndUpdate();
            break;
    }
    return true;
}
