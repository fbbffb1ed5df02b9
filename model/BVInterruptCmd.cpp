/*
 * Models an icon that switches one interrupt source on or off, either a source the chip defines or
 * a custom one made of the user's own C texts. The parts share m_settings: Serialize fills it, and
 * the simulation and code methods read it, looking sourceName up in the chip each time instead of
 * keeping a definition. GetCode yields the statements that stand at the icon, while
 * WriteInterruptHandler adds the matching text for the interrupt routine. When the target changes,
 * CheckTarget reports a source the chip lacks, and AdaptToTarget fits edge mode and pin masks to
 * one it has.
 */
#include "model/BVInterruptCmd.h"

#include "engine/KTE_Core.h"
#include "model/BVExecContext.h"
#include "model/BVFlowline.h"
#include "model/BVProject.h"
#include "model/CodeBuffer.h"
#include "model/IconSupport.h"
#include "model/ModelHooks.h"
#include "platform/archive/Archive.h"
#include "platform/text/Text.h"
#include "targets/BVPICDevice.h"

QV_IMPLEMENT_SERIAL(BVInterruptCmd, BVCommand, 1)

namespace {

constexpr std::uint32_t kTextInterrupt = 235;
constexpr std::uint32_t kTextEnable = 241;
constexpr std::uint32_t kTextDisable = 242;
constexpr std::uint32_t kTextCallMacro = 236;
// Upper limit for both counts read from an archive, that of the option values and that of the pin
// mask pairs. A stored 1024 is still accepted; 1025 or a negative number throws before any counted
// value is read.
constexpr std::uint32_t kMaxStoredCount = 1024;

// Backslash-n and backslash-t of chip texts as line breaks and tabs; carriage returns go.
std::wstring ExpandEscapes(const std::wstring& text) {
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash is consumed only together with a following n or t, and the extra ++i skips
        // that letter. A backslash at the very end, or before another character, is copied
        // unchanged.
        if (text[i] == L'\\' && i + 1 < text.size() && (text[i + 1] == L'n' || text[i + 1] == L't')) {
            out += text[i + 1] == L'n' ? L'\n' : L'\t';
            ++i;
        } else if (text[i] != L'\r') {
            out += text[i];
        }
    }
    return out;
}

// Works on its own copy, so the stored settings keep their carriage returns and only the generated
// text loses them.
std::wstring WithoutCarriageReturns(std::wstring text) {
    std::erase(text, L'\r');
    return text;
}

}  // namespace

BVInterruptCmd::BVInterruptCmd() {
    m_settings.Reset();
    SetDescription(ModelText(kTextInterrupt));
}

// Null when the icon is in no flowline, the flowline has no document or the document has no
// device. Callers have to test the result before they look up an interrupt.
BVPICDevice* BVInterruptCmd::Chip() const {
    BVFlowline* top = GetTopFlowline();
    BVProject* document = top ? top->GetDocument() : nullptr;
    return document ? document->GetDevice() : nullptr;
}

// The reference points into m_settings, so it must not be held across a change of the settings.
const std::wstring& BVInterruptCmd::SourceText() const {
    return m_settings.isCustom ? m_settings.customName : m_settings.sourceName;
}

std::wstring BVInterruptCmd::GetSummaryText() const {
    return ModelText(m_enable ? kTextEnable : kTextDisable) + L" " + SourceText();
}

// --- Archive -------------------------------------------------------------------------------------

void BVInterruptCmd::Serialize(plat::Archive& ar) {
    BVCommand::Serialize(ar);
    InterruptSettings& s = m_settings;
    if (ar.IsStoring()) {
        // The stored layout is the one the loading branch expects for versions from 37 on, so both
        // sides have to change together. The two zero LONGs fill the places of kind and value,
        // which only records older than version 13 use.
        ar << static_cast<LONG>(m_enable ? 1 : 0) << LONG{0} << LONG{0} << static_cast<BYTE>(s.isTimer ? 1 : 0);
        ar << LONG{4};
        for (std::int32_t v : s.optionValues) ar << static_cast<LONG>(v);
        ar << static_cast<LONG>(s.prescale) << s.handlerMacro << s.sourceName;
        ar << static_cast<LONG>(s.postscale) << static_cast<LONG>(s.rollover) << static_cast<LONG>(s.reserved)
           << static_cast<LONG>(s.edgeMode);
        ar << static_cast<BYTE>(s.isCustom ? 1 : 0);
        ar << s.customName << s.customText2 << s.customText1 << s.customFlagBit << s.customFlagRegister
           << s.customText3;
        ar << BYTE{1} << s.customHandlerCode;
        ar << BYTE{1} << s.customEnableCode << s.customDisableCode;
        ar << static_cast<LONG>(kInterruptMaskSize);
        for (int i = 0; i < kInterruptMaskSize; ++i)
            ar << static_cast<LONG>(s.fallingPins[static_cast<size_t>(i)])
               << static_cast<LONG>(s.risingPins[static_cast<size_t>(i)]);
        return;
    }
    // Each version test below guards fields that were added to the record later. Reading a field
    // that the stored version lacks would shift everything behind it in the stream.
    const int v = plat::DocumentVersion();
    LONG enable = 0, kind = 0, value = 0;
    ar >> enable >> kind >> value;
    m_enable = enable != 0;
    if (v < 13) {
        s.isTimer = kind == 1;
        // Old records store the prescale as an exponent less one: value 2 gives 1 << 3 = 8, and -1
        // gives 1. Values outside -1 to 29 would shift beyond the positive 32-bit range and become
        // -1, which the simulation treats as no prescale.
        s.prescale = value >= -1 && value < 30 ? 1 << (value + 1) : -1;
        switch (kind) {
            case 1:
                s.handlerMacro = L"INTERRUPT_TMR0";
                s.sourceName = L"TMR0";
                // The third option value is the exponent itself, so it agrees with the prescale
                // above: value 2 gives option 3 and prescale 8.
                s.optionValues = {1, 0, static_cast<std::int32_t>(value + 1), 0};
                break;
            case 2:
                s.handlerMacro = L"INTERRUPT_RB0INT";
                s.sourceName = L"RB0INT";
                s.optionValues = {0, 0, 0, 0};
                break;
            case 4:
                s.handlerMacro = L"INTERRUPT_PORTB";
                s.sourceName = L"PORTB";
                s.optionValues = {0, 0, 0, 0};
                break;
            default:
                break;
        }
        s.isCustom = 0;
        // These records hold no custom texts, so whatever the settings contained before loading is
        // removed.
        for (std::wstring* t : {&s.customName, &s.customText1, &s.customText2, &s.customFlagRegister, &s.customFlagBit,
                                &s.customText3, &s.customHandlerCode, &s.customEnableCode, &s.customDisableCode})
            t->clear();
        return;
    }
    BYTE flag = 0;
    ar >> flag;
    s.isTimer = flag != 0;
    s.optionValues = {0, 0, 0, 0};
    DWORD count = 4;
    if (v >= 26) {
        LONG n = 0;
        ar >> n;
        // A count beyond what any chip defines is a damaged record.
        if (n < 0 || static_cast<DWORD>(n) > kMaxStoredCount)
            throw plat::ArchiveException(plat::ArchiveException::genericException);
        count = static_cast<DWORD>(n);
    }
    for (DWORD i = 0; i < count; ++i) {
        LONG option = 0;
        ar >> option;
        // The icon holds four values; further stored values are read and dropped.
        if (i < 4) s.optionValues[i] = option;
    }
    LONG prescale = -1;
    ar >> prescale >> s.handlerMacro >> s.sourceName;
    s.prescale = prescale;
    // The defaults apply when a field is absent: -1 stands for no own postscale or rollover, and
    // edge mode 3 for both edges.
    if (v >= 37) {
        LONG post = -1, roll = -1, reserved = 0, edge = 3;
        ar >> post >> roll >> reserved >> edge;
        s.postscale = post;
        s.rollover = roll;
        s.reserved = reserved;
        s.edgeMode = edge;
    }
    ar >> flag;
    s.isCustom = flag != 0;
    // Text 2 comes before text 1 and the flag bit before the flag register. This order must match
    // the storing branch, because the strings carry nothing here that would reveal a swap.
    ar >> s.customName >> s.customText2 >> s.customText1 >> s.customFlagBit >> s.customFlagRegister >> s.customText3;

    // Source names of imported projects, then names the chip does not know.
    static const std::pair<const wchar_t*, const wchar_t*> kImportNames[] = {
        {L"RB0INT", L"INT0"}, {L"GP2INT", L"INT0"}, {L"RA2INT", L"INT0"}, {L"INT0", L"INT0"},
        {L"INT", L"INT0"},    {L"IRQ0", L"INT0"},   {L"RB1INT", L"INT1"}, {L"INT1", L"INT1"},
        {L"IRQ1", L"INT1"},   {L"RB2INT", L"INT2"}, {L"INT2", L"INT2"},   {L"IRQ2", L"INT2"},
    };
    // Runs before the chip lookup below, so that an imported RB1INT is searched for as INT1. The
    // break ends the search at the first match, which keeps a renamed source from being mapped
    // again.
    if (IsImportingProject()) {
        for (const auto& [from, to] : kImportNames) {
            if (s.sourceName == from) {
                s.sourceName = to;
                break;
            }
        }
    }
    // A source the chip lacks is replaced by the first relative the chip offers, for example a
    // missing TMR0 by whatever matches TMR*. If nothing matches, the icon is disabled and keeps
    // its name. Custom interrupts need no chip definition, and without a chip the name stays
    // unchecked.
    if (BVPICDevice* chip = Chip(); chip && !s.isCustom && chip->FindInterrupt(s.sourceName) < 0) {
        std::wstring pattern;
        auto startsWith = [&](const wchar_t* prefix) {
            const std::wstring p(prefix);
            return s.sourceName.size() >= p.size() && plat::EqualsNoCase(s.sourceName.substr(0, p.size()), p);
        };
        // The four prefixes begin with different letters, so at most one test succeeds and their
        // order does not matter.
        if (startsWith(L"PORT")) pattern = L"PORT*";
        if (startsWith(L"TMR")) pattern = L"TMR*";
        if (startsWith(L"RB")) pattern = L"RB*";
        if (startsWith(L"INT")) pattern = L"INT*";
        const int found = pattern.empty() ? -1 : chip->FindInterruptMatching(pattern);
        if (found >= 0)
            s.sourceName = chip->GetInterrupt(found).section;
        else
            SetFlag(kFlagDisabled, true, 0);
    }
    // Versions below 20 store no custom code. Clearing first makes the test for an empty handler
    // at the end of the method see that, and not a leftover text.
    s.customHandlerCode.clear();
    s.customEnableCode.clear();
    s.customDisableCode.clear();
    if (v >= 20) ar >> flag >> s.customHandlerCode >> flag >> s.customEnableCode >> s.customDisableCode;
    // Records without pin masks select every pin. The chip's own masks narrow that down when the
    // simulation combines the two.
    s.risingPins.fill(0xFF);
    s.fallingPins.fill(0xFF);
    if (v >= 37) {
        LONG n = 0;
        ar >> n;
        if (n < 0 || static_cast<DWORD>(n) > kMaxStoredCount)
            throw plat::ArchiveException(plat::ArchiveException::genericException);
        // Ports that a stored list does not reach must count as unselected, so the masks go from
        // all pins to none before the pairs are read.
        s.risingPins.fill(0);
        s.fallingPins.fill(0);
        for (LONG i = 0; i < n; ++i) {
            LONG falling = 0, rising = 0;
            ar >> falling >> rising;
            // Pairs beyond the array are still read, which keeps the stream in step, and then
            // dropped.
            if (i < kInterruptMaskSize) {
                s.fallingPins[static_cast<size_t>(i)] = static_cast<BYTE>(falling);
                s.risingPins[static_cast<size_t>(i)] = static_cast<BYTE>(rising);
            }
        }
    }
    // Builds a default handler for a custom interrupt without code: it tests the flag bit, calls
    // the macro and clears the flag. Register INTCON and bit 2 give "if (INTCON & (1 << 2))". The
    // %n stays in the text until WriteInterruptHandler puts in the macro's name, so a later rename
    // still takes effect.
    if (s.isCustom && s.customHandlerCode.empty())
        s.customHandlerCode = L"if (" + s.customFlagRegister + L" & (1 << " + s.customFlagBit +
                              L"))\n{\n\tQVM_%n();\n\tclear_bit(" + s.customFlagRegister + L", " + s.customFlagBit +
                              L");\n}\n";
}

// --- Texts ----------------------------------------------------------------------------------------

std::wstring BVInterruptCmd::GetIconText() const {
    std::wstring text = ModelText(m_enable ? kTextEnable : kTextDisable) + L"\n" + SourceText();
    if (m_enable && !m_settings.handlerMacro.empty())
        text += L"\n" + ModelText(kTextCallMacro) + L" " + m_settings.handlerMacro + L"()";
    return text;
}

std::wstring BVInterruptCmd::GetDetailsText(bool withDescription, const BVHitInfo*) const {
    if (withDescription) {
        const std::wstring d = m_description.empty() ? ModelText(kTextInterrupt) : m_description.str();
        return d + L":\n\n" + GetSummaryText();
    }
    // Shows the same text that WriteCode emits, only without indentation.
    return GetCode(0, {});
}

// --- Simulation ----------------------------------------------------------------------------------

bool BVInterruptCmd::Execute(BVExecContext& context, BVPICDevice* chip, BVProject* document, int) {
    // Steps charged for the icon. They are added at the end even if the source or the handler
    // macro is not found, so the simulated time does not depend on the lookup.
    std::uint32_t cost = 3;
    const InterruptSettings& s = m_settings;
    if (m_enable) {
        const int index = chip ? chip->FindInterrupt(s.sourceName) : -1;
        BVFlowline* handler = document ? document->FindMacro(s.handlerMacro, true) : nullptr;
        // Both the chip's definition and the handler macro must exist. Otherwise nothing is
        // registered and the run simply goes on.
        if (index >= 0 && handler) {
            const InterruptDef def = chip->GetInterrupt(index);
            BVInterruptRecord* record = context.EnableInterrupt(s.sourceName, handler);
            record->maxNesting = 1;
            record->period = 0;
            if (s.isTimer) {
                // The period is the product of prescale, rollover and postscale. Prescale 8,
                // rollover 256 and postscale 2 give 4096; a negative prescale and a postscale of
                // zero or less count as 1.
                std::uint64_t period = 1;
                cost = 10;
                if (s.prescale >= 0) period = static_cast<std::uint64_t>(s.prescale);
                // Without a rollover of its own the timer uses the chip's maximum. A negative
                // maximum is raised to 0 first, since the cast to unsigned would turn it into a
                // huge number.
                period *= s.rollover >= 0 ? static_cast<std::uint64_t>(s.rollover)
                                          : static_cast<std::uint64_t>(std::max(def.MaxTimerOverflow, 0));
                if (s.postscale > 0) period *= static_cast<std::uint64_t>(s.postscale);
                // The record holds 32 bits, so a larger product is capped instead of losing its
                // upper bits.
                record->period = static_cast<std::uint32_t>(std::min<std::uint64_t>(period, 0xFFFFFFFFu));
            }
            record->portMask = 0;
            // portMask has one bit per port in a 32-bit value, so ports past the 32nd cannot be
            // represented.
            const int ports = std::min(chip->GetPortCount(), 32);
            for (int p = 0; p < ports; ++p) {
                // Whole ports are one byte wide, so port p's byte is byte p of the masks.
                const size_t k = static_cast<size_t>(p);
                if (k >= static_cast<size_t>(kInterruptMaskSize)) break;
                record->risingMasks[p] = 0;
                record->fallingMasks[p] = 0;
                // A pin is watched only if the edge mode, the chip and the user all allow it. In
                // mode 1, a chip mask of 0xF0 and a user mask of 0x3F leave 0x30 rising and
                // nothing falling. Both masks were zeroed before, so an edge that is not chosen
                // leaves no old bits.
                if (s.edgeMode == 1 || s.edgeMode == 3) record->risingMasks[p] = def.risingMask[k] & s.risingPins[k];
                if (s.edgeMode == 2 || s.edgeMode == 3) record->fallingMasks[p] = def.fallingMask[k] & s.fallingPins[k];
                if (record->risingMasks[p] || record->fallingMasks[p]) record->portMask |= 1u << p;
            }
            record->edgeThreshold = record->portMask ? 1 : 0;
        }
    } else {
        context.DisableInterrupt(s.sourceName);
    }
    context.GetCore().AddSteps(cost);
    return true;
}

// --- C code ----------------------------------------------------------------------------------------

std::wstring BVInterruptCmd::GetCode(int indent, const std::wstring&) const {
    // Custom code replaces the whole generated text, comment lines included, and is returned
    // without being indented.
    if (m_customCodeOn) return m_customCode;
    const InterruptSettings& s = m_settings;
    std::wstring text;
    AppendComment(text, L"//" + CommentLineText(m_description.str()) + L"\n", true);
    AppendComment(text, L"//" + ModelText(kTextInterrupt) + L": " + CommentLineText(GetSummaryText()) + L"\n", false);
    BVPICDevice* chip = Chip();
    // Escapes are expanded in the chip's texts only: the user's own C (custom enable and
    // disable code) keeps its string literals as written.
    if (s.isCustom) {
        if (m_enable)
            text += (chip ? ExpandEscapes(chip->GetInterruptInit()) : std::wstring()) +
                    WithoutCarriageReturns(s.customEnableCode) + L"\n";
        else
            text += WithoutCarriageReturns(s.customDisableCode) + L"\n";
    } else if (!chip || chip->FindInterrupt(s.sourceName) < 0) {
        // The program text gets only this comment, so the failure shows up at the place where the
        // statement would stand.
        text += L"//failed to generate code for interrupt\n";
    } else {
        const InterruptDef def = chip->GetInterrupt(chip->FindInterrupt(s.sourceName));
        // Every chip text takes the same route: the chip fills in its placeholders from the
        // definition and the settings, and only then are the escapes expanded.
        auto piece = [&](const std::wstring& code) { text += ExpandEscapes(chip->ExpandInterruptCode(code, def, s)); };
        if (m_enable) {
            // Only four option values are stored, so a fifth or later group uses its entry 0.
            for (int i = 0; i < def.OptCnt && i < InterruptDef::kMaxOptionGroups; ++i) {
                const InterruptDef::OptionGroup& group = def.options[static_cast<size_t>(i)];
                std::int32_t v = i < 4 ? s.optionValues[static_cast<size_t>(i)] : 0;
                // RolloverOpt counts from 1, so 3 means the group with index 2. That group holds a
                // single format text that receives the number, while the other groups use the
                // number to pick one of their texts.
                if (i + 1 == def.RolloverOpt) {
                    piece(plat::Format(group.values[0], static_cast<int>(v)));
                } else {
                    // A stored value may come from another chip; one outside the table selects
                    // entry 0 instead of indexing past the array.
                    if (v < 0 || v >= InterruptDef::kMaxOptionEntries) v = 0;
                    piece(group.values[static_cast<size_t>(v)]);
                }
            }
            // Options come first, then the chip's general interrupt setup, and the statement that
            // enables this source comes last. Disabling skips the first two.
            piece(chip->GetInterruptInit());
        }
        piece(m_enable ? def.EnableCode : def.DisableCode);
    }
    IndentCodeText(text, indent);
    return text;
}

void BVInterruptCmd::WriteCode(BVPICDevice*, CodeBuffer& out, BVFlowline* macro, int depth) {
    WriteCodeSpan(out, GetCode(depth, macro ? macro->GetName() : std::wstring()), kKindInterrupt, depth);
}

void BVInterruptCmd::WriteInterruptHandler(std::wstring& text) {
    // A disabling icon contributes no handler; the icon that enables the source does.
    if (!m_enable) return;
    const InterruptSettings& s = m_settings;
    std::wstring name, code;
    if (s.isCustom) {
        name = s.customName;
        code = s.customHandlerCode;
    } else {
        name = s.sourceName;
        BVPICDevice* chip = Chip();
        const int index = chip ? chip->FindInterrupt(name) : -1;
        if (index >= 0) code = chip->GetInterrupt(index).HandlerCode;
    }
    // The name stays comment text: escapes are expanded in the code only.
    std::wstring h = code;
    // Replaces the placeholder with the macro's name, so QVM_%n() with the macro Blink becomes
    // QVM_Blink().
    plat::Replace(h, L"%n", s.handlerMacro);
    text += L"//Handler code for [" + CommentLineText(name) + L"]\n" + ExpandEscapes(h) + L"\n\n";
}

// --- Target and names ------------------------------------------------------------------------------

bool BVInterruptCmd::CheckTarget(BVPICDevice* chip, BVCommand*& icon) {
    if (m_settings.isCustom) return true;
    // On failure the caller gets this icon back, so it can point to the place that does not fit
    // the chip. The icon itself is not changed.
    if (!chip || chip->FindInterrupt(m_settings.sourceName) < 0) {
        icon = this;
        return false;
    }
    return true;
}

void BVInterruptCmd::AdaptToTarget(BVPICDevice* chip) {
    InterruptSettings& s = m_settings;
    if (s.isCustom || !chip) return;
    const int index = chip->FindInterrupt(s.sourceName);
    // A source unknown to the new chip is left alone here; CheckTarget reports that case.
    if (index < 0) return;
    const InterruptDef def = chip->GetInterrupt(index);
    const std::int32_t c = def.ConfOpt;
    // Bits 0, 1 and 2 allow modes 1 (rising), 2 (falling) and 3 (both): the mode is chosen
    // again only when the new chip does not allow it.
    if (s.edgeMode >= 1 && s.edgeMode <= 3 && !(c & (1 << (s.edgeMode - 1)))) {
        // Both edges are preferred, then rising, then falling. With ConfOpt 5, mode 2 is not
        // allowed and becomes 3; with ConfOpt 1 it becomes 1. If no mode is allowed the result is
        // 0, for which Execute watches no pins.
        s.edgeMode = (c & 4) ? 3 : (c & 1) ? 1 : (c & 2) ? 2 : 0;
        SetFlag(kFlagModified, true, 0);
    }
    for (int i = 0; i < chip->GetPortCount() && i < kInterruptMaskSize; ++i) {
        const size_t k = static_cast<size_t>(i);
        // Bit 3 of ConfOpt decides whether the pins can be chosen. If so, the user's choice is cut
        // down to pins the chip has: 0xFF with a chip mask of 0xF0 becomes 0xF0. If not, the mask
        // returns to 0xFF. Either change marks the icon as modified.
        const BYTE rising = (c & 8) ? static_cast<BYTE>(s.risingPins[k] & def.risingMask[k]) : BYTE{0xFF};
        const BYTE falling = (c & 8) ? static_cast<BYTE>(s.fallingPins[k] & def.fallingMask[k]) : BYTE{0xFF};
        if (rising != s.risingPins[k] || falling != s.fallingPins[k]) SetFlag(kFlagModified, true, 0);
        s.risingPins[k] = rising;
        s.fallingPins[k] = falling;
    }
}

void BVInterruptCmd::RenameReference(const std::wstring& oldName, const std::wstring& newName, int kinds) {
    // Bit 8 of kinds must be set for handler macros to be renamed. The test for an empty old name
    // keeps icons without a handler from matching it.
    if ((kinds & 8) && !oldName.empty() && plat::EqualsNoCase(m_settings.handlerMacro, oldName)) {
        m_settings.handlerMacro = newName;
        SetFlag(kFlagModified, true, 0);
    }
}

void BVInterruptCmd::ListCustomInterrupts(std::vector<std::wstring>* names, const std::wstring& name,
                                          InterruptSettings* settings) {
    // Works in one of two modes: with names it adds this icon's name and returns, otherwise it
    // fills settings if the name matches. A caller that passes both gets only the list.
    if (!m_enable || !m_settings.isCustom) return;
    if (names) {
        for (const std::wstring& n : *names) {
            if (n == m_settings.customName) return;
        }
        names->push_back(m_settings.customName);
        return;
    }
    if (settings && plat::EqualsNoCase(name, m_settings.customName)) {
        // Only the custom texts are copied. The caller's macro, edge mode, masks and timer values
        // remain as they were.
        settings->customText1 = m_settings.customText1;
        settings->customText2 = m_settings.customText2;
        settings->customFlagRegister = m_settings.customFlagRegister;
        settings->customFlagBit = m_settings.customFlagBit;
        settings->customText3 = m_settings.customText3;
        settings->customHandlerCode = m_settings.customHandlerCode;
        settings->customEnableCode = m_settings.customEnableCode;
        settings->customDisableCode = m_settings.customDisableCode;
    }
}

bool BVInterruptCmd::EditProperties(BVProject* document, bool isNew, BVPoint) {
    return EditIconProperties(document, *this, 137, isNew);
}
