#pragma once
// Small file helpers of the support library: path texts, temporary file names, a folder
// test, environment reads, compound files with one "MAIN" stream, the archive layouts of
// the platform's pen, brush and font descriptions, embedded files and list copies.
//
// Paths may come from files written on Windows, so the path texts split on "\" and "/".
// These functions report failure through their result; the archive functions let the
// archive's and the file's exceptions pass.
#include <functional>
#include <string>
#include <type_traits>

#include "platform/file/File.h"
#include "platform/types.h"
#include "support/SupportApi.h"

QV_SUPPORT_API_BEGIN

namespace plat {
class Archive;
class IStorage;
class IStream;
class OleStreamFile;
}  // namespace plat

// --- The platform's pen, brush and font descriptions (fixed-width fields) ---------------

// Face-name field of a font description, terminator included, in UTF-16 units.
constexpr int LF_FACESIZE = 32;

struct LOGPEN {
    UINT lopnStyle = 0;
    POINT lopnWidth;
    COLORREF lopnColor = 0;
};

struct LOGBRUSH {
    UINT lbStyle = 0;
    COLORREF lbColor = 0;
    DWORD lbHatch = 0;
};

struct LOGFONT {
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    // Terminated; the text takes at most LF_FACESIZE - 1 UTF-16 units.
    WCHAR lfFaceName[LF_FACESIZE] = {};
};

// --- Paths ---------------------------------------------------------------------------

// The text before the last separator; empty when there is none.
std::wstring GetPathFolder(const std::wstring& path);
// The file name without its last "."-part; empty when the name has no ".".
std::wstring GetPathFileName(const std::wstring& path);
// The text after the last "." of the whole path; empty when there is none.
std::wstring GetPathExtension(const std::wstring& path);
// GetPathExtension of the open file's name. A file exception while asking for the name is
// reported (see SetFileErrorReporter) and gives an empty result.
std::wstring GetFileExtension(const plat::File& file);
bool IsDirectory(const std::wstring& path);

// This process's temporary folder (ending in "/") followed by name; empty, without the
// name, when there is no temporary folder.
std::wstring GetTempFilePath(const std::wstring& name);
// A new temporary file name in folder (the temporary folder when empty) made of the first
// three characters of prefix and a hexadecimal number. With unique 0 the file is created,
// empty and exclusively, named with the extension (".tmp" when the extension is "TMP" in
// any case); otherwise the name is unique's and ".tmp", and nothing is created. Empty on
// failure, and for a prefix or extension that holds a separator.
std::wstring MakeTempFileName(const std::wstring& folder, const std::wstring& prefix, const std::wstring& extension,
                              UINT unique);
// The variable's value; empty when it is unset or longer than 255 UTF-16 units.
std::wstring ReadEnvironmentVariable(const std::wstring& name);

// Where GetFileExtension reports a file exception: the framework's error box once the
// message-box wrapper installs itself; standard error until then.
void SetFileErrorReporter(std::function<void(const plat::FileException&)> reporter);
// Whether a reporter was installed in place of the default one.
bool HasFileErrorReporter();

// --- Compound files with one "MAIN" stream ----------------------------------------------

// Creates the file (an existing one is replaced once the new one is complete) with its
// stream "MAIN", wrapped in a stream file. On failure nothing is handed out: the storage
// failure sets error's cause to accessDenied, the stream failure to genericException.
HRESULT CreateCompoundFile(const std::wstring& path, plat::FileException* error, plat::OleStreamFile*& file,
                           plat::IStorage*& storage, plat::IStream*& stream);
// Opens the file and its "MAIN" stream read-only and exclusively. Causes: fileNotFound
// when the file does not exist, accessDenied for any other storage failure,
// genericException when there is no "MAIN" stream.
HRESULT OpenCompoundFile(const std::wstring& path, plat::FileException* error, plat::OleStreamFile*& file,
                         plat::IStorage*& storage, plat::IStream*& stream);
// Detaches and closes the stream file, releases the stream and then the storage, and
// deletes the stream file; any of them may be null. A file being created is written here:
// the result says whether that worked (S_OK for a file that was read).
HRESULT CloseCompoundFile(plat::OleStreamFile* file, plat::IStorage* storage, plat::IStream* stream);

// --- Archive layouts (store or load by the archive's direction) -------------------------

// Style, width point (x, y), colour: 16 bytes.
void SerializeLogPen(plat::Archive& ar, LOGPEN& pen);
// Style, colour, hatch: 12 bytes.
void SerializeLogBrush(plat::Archive& ar, LOGBRUSH& brush);
// Five 32-bit fields, eight bytes, then the face name as a string. A stored face name too
// long for the field is cut to LF_FACESIZE - 1 UTF-16 units.
void SerializeLogFont(plat::Archive& ar, LOGFONT& font);
// All thirteen numbers equal and the face names equal, case counting.
bool IsSameLogFont(const LOGFONT& a, const LOGFONT& b);

// Stores the file at path whole (name, extension, 32-bit length, bytes), or, when it cannot
// be read, the record of two empty strings, length 1 and one byte 0. Loading writes the
// bytes to a new temporary file (prefix "KTT", the stored extension) or, with keepName, to
// the stored file name in the temporary folder, and returns that path through path. Only
// the last component of a stored name is used; a name that is no file name gets a new
// temporary name instead. The no-file record leaves path unchanged; a one-byte file that
// has a name is restored.
void SerializeEmbeddedFile(plat::Archive& ar, std::wstring& path, bool keepName);

// --- List copies -------------------------------------------------------------------------

// Empties destination and appends every pointer of source in order (the elements are shared).
template <class List>
void CopyObList(List& destination, const List& source) {
    static_assert(std::is_pointer_v<typename List::value_type>, "a list of object pointers");
    if (&destination == &source) return;
    destination.clear();
    for (auto* element : source) destination.push_back(element);
}

// Empties destination and appends a copy of every string of source in order.
template <class List>
void CopyStringList(List& destination, const List& source) {
    static_assert(std::is_same_v<typename List::value_type, std::wstring>, "a list of strings");
    if (&destination == &source) return;
    destination.clear();
    for (const auto& text : source) destination.push_back(text);
}

QV_SUPPORT_API_END
