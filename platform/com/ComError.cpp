#include "platform/com/ComError.h"

#include <new>

#include "platform/com/ComHolders.h"
#include "platform/text/Text.h"

namespace plat {

std::wstring ComErrorText(HRESULT hr) {
    struct Entry {
        HRESULT hr;
        const wchar_t* text;
    };
    static const Entry kTexts[] = {
        {S_OK, L"The operation completed successfully"},
        {E_FAIL, L"Unspecified error"},
        {E_NOTIMPL, L"Not implemented"},
        {E_NOINTERFACE, L"No such interface supported"},
        {E_POINTER, L"Invalid pointer"},
        {E_ABORT, L"Operation aborted"},
        {E_UNEXPECTED, L"Catastrophic failure"},
        {E_ACCESSDENIED, L"Access is denied"},
        {E_HANDLE, L"Invalid handle"},
        {E_OUTOFMEMORY, L"Not enough memory resources are available to complete this operation"},
        {E_INVALIDARG, L"The parameter is incorrect"},
        {DISP_E_MEMBERNOTFOUND, L"Member not found"},
        {DISP_E_PARAMNOTFOUND, L"Parameter not found"},
        {DISP_E_TYPEMISMATCH, L"Type mismatch"},
        {DISP_E_UNKNOWNNAME, L"Unknown name"},
        {DISP_E_NONAMEDARGS, L"No named arguments"},
        {DISP_E_BADVARTYPE, L"Bad variable type"},
        {DISP_E_EXCEPTION, L"Exception occurred"},
        {DISP_E_OVERFLOW, L"Out of present range"},
        {DISP_E_BADINDEX, L"Invalid index"},
        {DISP_E_ARRAYISLOCKED, L"Memory is locked"},
        {DISP_E_BADPARAMCOUNT, L"Invalid number of parameters"},
        {DISP_E_PARAMNOTOPTIONAL, L"Parameter not optional"},
        {CLASS_E_NOAGGREGATION, L"Class does not support aggregation (or class object is remote)"},
        {CLASS_E_CLASSNOTAVAILABLE, L"ClassFactory cannot supply requested class"},
        {REGDB_E_CLASSNOTREG, L"Class not registered"},
        {REGDB_E_READREGDB, L"Could not read key from registry"},
        {REGDB_E_WRITEREGDB, L"Could not write key to registry"},
        {CO_E_DLLNOTFOUND, L"DLL for class not found"},
        {CO_E_ERRORINDLL, L"Error in the DLL"},
        {SELFREG_E_CLASS, L"Could not register the class"},
        {HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), L"The specified module could not be found"},
        {HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND), L"The specified procedure could not be found"},
        {HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT), L"The library is not a valid plug-in"},
        {CTL_E_ILLEGALFUNCTIONCALL, L"Invalid procedure call or argument"},
        {CTL_E_OVERFLOW, L"Overflow"},
        {CTL_E_SUBSCRIPTOUTOFRANGE, L"Subscript out of range"},
        {CTL_E_DIVISIONBYZERO, L"Division by zero"},
        {CTL_E_TYPEMISMATCH, L"Type mismatch"},
    };
    for (const Entry& e : kTexts)
        if (e.hr == hr) return e.text;
    return Format(L"Unknown error 0x%08X", static_cast<unsigned>(hr));
}

ComError::ComError(HRESULT hr, const IID& iid) : m_hr(hr), m_iid(iid) {
    m_what = ToUtf8(ComErrorText(hr));
    if (iid != GUID_NULL) m_what += " (" + ToUtf8(GuidToText(iid)) + ")";
}

std::wstring ComError::ErrorMessage() const {
    return ComErrorText(m_hr);
}

void ComIssueError(HRESULT hr, const IID& iid) {
    throw ComError(hr, iid);
}

}  // namespace plat
