#include "ProgrammerFixture.h"

#include "platform/sys/Sys.h"
#include "platform/text/Text.h"

namespace progtest {

std::string ShippedFolder() {
    return plat::ToUtf8(plat::ProgramPath(L"QLPv3"));
}

}  // namespace progtest
