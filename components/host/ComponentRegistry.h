#pragma once
// What the host reads about a component class from the registry beyond its class id: the
// class name, the display name, the server file, the toolbox picture, and the classes the
// code generator warns about.
#include <memory>
#include <string>

#include "platform/com/Com.h"

class KTImage;

// The product key under the machine root.
inline constexpr const wchar_t* kProductKey = L"Software\\Vantrelco\\QuorVaneV5_AVR";

// The class's ProgID from HKEY_CLASSES_ROOT "CLSID\{...}\ProgID"; false when it has none.
bool ProgIDFromCLSID(const CLSID& clsid, std::wstring& progId);
// The class part of a ProgID: the text after the first '.' up to the next '.'; a ProgID
// without '.' stays whole.
std::wstring ShortenProgId(const std::wstring& progId);

// The second '.'-separated piece of the ProgID (empty without a '.'), "<unregistered>" when
// the class has no ProgID.
std::wstring GetComponentClassName(const CLSID& clsid);
// The machine root's "ComponentNames" value for the language code (upper-cased), else its
// "ENGB" value, else the class name. The caller passes the application's language code.
std::wstring GetComponentDisplayName(const CLSID& clsid, const std::wstring& languageCode);
// The server file named by "InprocServer32" (else "InprocServer"), without quotes and what
// follows a ','; empty when there is none.
std::wstring GetComponentServerPath(const CLSID& clsid);
// The picture named by "ToolboxBitmap32" (else "ToolboxBitmap"), "path, id": a plug-in
// keeps its numbered pictures beside it as PNG files named after it with the number in
// place of its extension ("QV5_AVR_LED.so, 7" is "QV5_AVR_LED.7.png"). Null when the entry,
// the server file or the picture is missing, or the id is not above 0. The caller owns it.
std::unique_ptr<KTImage> LoadComponentToolboxBitmap(const CLSID& clsid);

bool IsWarnedComponentClsid(const CLSID& clsid);
// Text 434, a blank line, then one "\t<class>\n" line per warned class.
std::wstring BuildWarnedComponentsNotice();
void AppendComponentProgIdLine(std::wstring& text, const CLSID& clsid);
