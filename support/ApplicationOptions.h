#pragma once
// The application's preferences: the values of the user profile's section "Options", each
// read from the registry the first time it is asked for and then served from memory.
//
// Each key has a built-in default and may have a machine-wide default that the installer
// wrote under the machine root's "Software\Vantrelco\QuorVaneV5_AVR\Options". A missing user
// value reads as the built-in default; Reset and ResetAll go back to the machine-wide one.
#include <string>

#include "platform/types.h"
#include "support/SupportApi.h"

QV_SUPPORT_API_BEGIN

// How a key is kept in the user's profile.
enum class OptionStorage {
    Plain,      // a DWORD or a string value
    Protected,  // sealed for this user only (a plain string of an older installation is still read)
};

// One cached preference: a signed 32-bit number or a text.
template <typename T>
class OptionValue {
public:
    OptionValue(const wchar_t* key, T builtInDefault, OptionStorage storage = OptionStorage::Plain);
    OptionValue(const OptionValue&) = default;
    // Takes the value and the loaded state; the machine default stays this object's own.
    OptionValue& operator=(const OptionValue& other);

    // The value, read from the profile on first use (the built-in default when the profile
    // has none).
    T Get() const;
    // Stores the value in memory; with writeNow also in the profile at once.
    void Set(const T& value, bool writeNow = false);
    // Back to the machine-wide default; writes nothing.
    void Reset();
    // Writes Get() to the profile; failures are ignored.
    void Write() const;

    const wchar_t* GetKey() const { return m_key; }
    const T& GetBuiltInDefault() const { return m_builtInDefault; }
    const T& GetMachineDefault() const { return m_machineDefault; }
    bool IsLoaded() const { return m_loaded; }

private:
    T ReadMachineDefault() const;
    T ReadUserValue() const;

    const wchar_t* m_key;
    T m_builtInDefault;
    OptionStorage m_storage;
    T m_machineDefault;
    mutable T m_value;
    mutable bool m_loaded = false;
};

extern template class OptionValue<LONG>;
extern template class OptionValue<std::wstring>;

using NumberOption = OptionValue<LONG>;
using TextOption = OptionValue<std::wstring>;

// The private-network address the web server settings start with.
inline constexpr const wchar_t* kDefaultWebAddress = L"192.168.0.1";

// The preferences in their fixed order (construction and save-all order): key, built-in
// default. NUMBER keys are signed 32-bit numbers, TEXT keys texts, SECRET keys texts kept
// protected.
#define QV_APPLICATION_OPTIONS(NUMBER, TEXT, SECRET) \
    TEXT(DefaultChip, L"")                           \
    TEXT(FontFace, L"MS Sans Serif")                 \
    NUMBER(FontSize, 40)                             \
    NUMBER(FontPrecis, 0)                            \
    NUMBER(FontQuality, 5)                           \
    NUMBER(SourceColor, 0xE8FFFF)                    \
    NUMBER(SourceSelectedColor, 0xFFE8D0)            \
    NUMBER(SourceDisabledColor, 0xE0E0E0)            \
    NUMBER(IconColor, 0xAAFFFF)                      \
    NUMBER(SelectedColor, -1)                        \
    NUMBER(DisabledColor, -1)                        \
    NUMBER(BackColor, 0xFFD7BB)                      \
    NUMBER(BackStyle, 1)                             \
    TEXT(IconViewStyle, L"")                         \
    TEXT(SourceViewStyle, L"")                       \
    NUMBER(OverrideLang, 0)                          \
    TEXT(UserLangCode, L"")                          \
    NUMBER(AnnotationMode, 0)                        \
    NUMBER(TooltipMode, -1)                          \
    NUMBER(LimitDescriptionSize, 1)                  \
    NUMBER(DescriptionIcons, 1)                      \
    NUMBER(TextInsideIcons, 0)                       \
    NUMBER(ShowIconComments, 1)                      \
    NUMBER(ShowAnnotation, 1)                        \
    NUMBER(LimitAnnotation, 1)                       \
    NUMBER(PrintBW, 1)                               \
    NUMBER(AppSkin, 4)                               \
    NUMBER(UseTabs, 1)                               \
    NUMBER(TabStyle, 6)                              \
    NUMBER(TabColours, 0)                            \
    NUMBER(CharSet, -1)                              \
    NUMBER(CmdWidth, 250)                            \
    NUMBER(CmdHeight, 100)                           \
    NUMBER(CmdGap, 60)                               \
    NUMBER(MaxDisplayName, 475)                      \
    NUMBER(MaxAnnotationX, 475)                      \
    NUMBER(MaxAnnotationY, 300)                      \
    NUMBER(WebMode, 0)                               \
    NUMBER(WebAccess, 1)                             \
    NUMBER(WebPort, 80)                              \
    TEXT(WebAddress, kDefaultWebAddress)             \
    TEXT(WebUsername, L"")                           \
    SECRET(WebPassword, L"")

// The set of all preferences. The application object owns the one the program reads; the
// Options dialog works on a copy.
class ApplicationOptions {
public:
    ApplicationOptions() = default;
    ApplicationOptions(const ApplicationOptions&) = default;
    // Copies value and loaded state of every member; the machine defaults stay ours.
    ApplicationOptions& operator=(const ApplicationOptions&) = default;

    // Write of every member in table order (a key never read is read first, so its stored
    // user value stays as it is).
    void SaveAll() const;
    // Reset of every member.
    void ResetAll();

    // The members, named after their keys, constructed in table order.
#define QV_OPTION_WIDEN_(text) L##text
#define QV_OPTION_WIDEN(text) QV_OPTION_WIDEN_(text)
#define QV_OPTION_NUMBER_MEMBER(name, def) NumberOption name{QV_OPTION_WIDEN(#name), static_cast<LONG>(def)};
#define QV_OPTION_TEXT_MEMBER(name, def) TextOption name{QV_OPTION_WIDEN(#name), std::wstring(def)};
#define QV_OPTION_SECRET_MEMBER(name, def) \
    TextOption name{QV_OPTION_WIDEN(#name), std::wstring(def), OptionStorage::Protected};
    QV_APPLICATION_OPTIONS(QV_OPTION_NUMBER_MEMBER, QV_OPTION_TEXT_MEMBER, QV_OPTION_SECRET_MEMBER)
#undef QV_OPTION_NUMBER_MEMBER
#undef QV_OPTION_TEXT_MEMBER
#undef QV_OPTION_SECRET_MEMBER
#undef QV_OPTION_WIDEN
#undef QV_OPTION_WIDEN_

    // Per-key getters and setters: GetFontSize(), SetFontSize(value, writeNow)...
#define QV_OPTION_NUMBER_ACCESS(name, def)              \
    LONG Get##name() const {                            \
        return name.Get();                              \
    }                                                   \
    void Set##name(LONG value, bool writeNow = false) { \
        name.Set(value, writeNow);                      \
    }
#define QV_OPTION_TEXT_ACCESS(name, def)                               \
    std::wstring Get##name() const {                                   \
        return name.Get();                                             \
    }                                                                  \
    void Set##name(const std::wstring& value, bool writeNow = false) { \
        name.Set(value, writeNow);                                     \
    }
    QV_APPLICATION_OPTIONS(QV_OPTION_NUMBER_ACCESS, QV_OPTION_TEXT_ACCESS, QV_OPTION_TEXT_ACCESS)
#undef QV_OPTION_NUMBER_ACCESS
#undef QV_OPTION_TEXT_ACCESS
};

// Keys of "Options" that are not members: read from the profile each time, no machine-wide
// default, never written by the program.
LONG GetLimitFontsToCharsetSetting();  // default 0
LONG GetSimMillisecSetting();          // default 30

QV_SUPPORT_API_END
