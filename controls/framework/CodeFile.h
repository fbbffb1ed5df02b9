#pragma once
// A control's code file: the C text file beside the control's library that holds its keyed
// sections (read with the private-profile rules) and its code blocks between the lines
// "/*<name>_Start*/" and "/*<name>_End*/". Each file is read once and then served from
// memory until its time stamp, size or identity changes.
#include <sys/stat.h>

#include <memory>
#include <string>

#include "controls/framework/DeviceFile.h"
#include "controls/framework/FrameworkApi.h"
#include "platform/types.h"

class QV_FRAMEWORK_API CodeFile {
public:
    // libraryFolder: the folder of the control's library; baseName: the library's file name
    // without extension ("QV5_AVR_ADC").
    CodeFile(std::wstring libraryFolder, std::wstring baseName);

    // A variant of the name chosen by a control's own properties ("_1", "_2"; "" for none).
    void SetVariant(const std::wstring& suffix) { m_variant = suffix; }
    // Reads the target definition file's [Device] DORNSystem (non-zero: an industrial
    // controller, which selects the "_MS.c" file) and PortBits (8, 16 or 32; anything else
    // shows the port-width message and counts as 8).
    void SetQvdFilename(const std::wstring& qvdPath) { SetDevice(DeviceFile(qvdPath)); }
    void SetDevice(const DeviceFile& device);
    bool IsIndustrialTarget() const { return m_industrial; }
    int GetPortBits() const { return m_portBits; }

    // A missing file is reported once, until a read finds it again, and a block read from it
    // adds no box of its own (for a control that moves between variant files).
    void ReportMissingOnce(bool once) { m_reportOnce = once; }
    bool Exists() const;

    std::wstring GetFileName() const;
    // The library's folder, "/" and the file name.
    std::wstring GetFullPath() const;

    // The key's value (at most 254 characters) or the default. A missing file shows
    // "Error - cannot find C code file:" with the path, and the default comes back.
    std::wstring GetIniKeyValue(const std::wstring& section, const std::wstring& key,
                                const std::wstring& defaultValue) const;
    // The lines of every block of that name, each followed by "\n", joined in file order;
    // without a start marker, without a closed block or with a block left open at the end
    // of the file the error comment "//Error Reading Code For "
    // + description + "::" + name + CR LF. A file that cannot be read shows its error and
    // gives "".
    std::wstring GetCodeFromFile(const std::wstring& codeName, const std::wstring& description) const;

private:
    // Whether the file at path exists (its status in st), the missing file reported.
    bool CheckFileExists(const std::wstring& path, struct stat& st) const;

    std::wstring m_folder, m_baseName, m_variant;
    mutable std::wstring m_reported;
    bool m_reportOnce = false;
    bool m_industrial = false;
    int m_portBits = 8;
};

// A keyed value read as a decimal number, or as a flag (a number, 0 false, or True / False);
// anything else fails the call that is loading the table (ComError CTL_E_TYPEMISMATCH, or
// CTL_E_OVERFLOW beyond 32 bits).
QV_FRAMEWORK_API LONG CodeFileNumber(const std::wstring& value);
QV_FRAMEWORK_API bool CodeFileFlag(const std::wstring& value);

// The bytes of the code file at path as its controls read it (once, and again only when it
// changed); null when it is missing or cannot be read.
QV_FRAMEWORK_API std::shared_ptr<const std::string> ReadCodeFileBytes(const std::wstring& path);

// The block reading on text already in memory (lines end with CR LF, LF or CR).
QV_FRAMEWORK_API std::wstring ExtractCodeBlock(const std::wstring& text, const std::wstring& codeName,
                                               const std::wstring& description);
