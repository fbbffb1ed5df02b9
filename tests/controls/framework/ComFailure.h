#pragma once
// The code of the COM error a call raises, or S_OK when it raises none.
#include <functional>

#include "platform/com/ComError.h"

namespace fwtest {

inline HRESULT Failure(const std::function<void()>& call) {
    try {
        call();
    } catch (const plat::ComError& e) {
        return e.Error();
    }
    return S_OK;
}

}  // namespace fwtest
