#pragma once
// The programmer's own exception: the bare message and the "Class::Method" that raised it.
// Its display message is "{VNT} " + message, followed by " in [" + source + "]" when there
// is a source; forms that catch it show the bare message after their own heading.
#include <string>

#include "programmer/rtl/Rtl.h"

class EVantrel : public vcl::Exception {
public:
    explicit EVantrel(std::string message);
    EVantrel(std::string message, std::string source);

    const std::string& BareMessage() const { return m_message; }
    const std::string& Source() const { return m_source; }

private:
    std::string m_message;
    std::string m_source;
};
