// A plug-in that reports what it sees of the process state it shares with its host: the
// temporary folder, a class it registers, and the message-box hook.
#include <string>

#include "platform/archive/Object.h"
#include "platform/sys/Sys.h"
#include "support/MessageBox.h"

namespace {

class ProbeObject : public plat::Object {
    QV_DECLARE_SERIAL(ProbeObject)
};

}  // namespace

QV_IMPLEMENT_SERIAL(ProbeObject, plat::Object, 1)

extern "C" __attribute__((visibility("default"))) const wchar_t* ProbeTempFolder() {
    static std::wstring folder;
    folder = plat::TempFolder();
    return folder.c_str();
}

// The plug-in's own record of its class, as the host's registry must find it.
extern "C" __attribute__((visibility("default"))) const void* ProbeClassRecord() {
    return ProbeObject::GetThisClass();
}

extern "C" __attribute__((visibility("default"))) int ProbeMessageBox(const wchar_t* text) {
    return ShowMessageBox(text, MB_OK);
}
