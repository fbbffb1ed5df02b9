#include "programmer/engine/EVantrel.h"

namespace {

std::string DisplayText(const std::string& message, const std::string& source) {
    std::string text = "{VNT} " + message;
    if (!source.empty()) text += " in [" + source + "]";
    return text;
}

}  // namespace

EVantrel::EVantrel(std::string message) : EVantrel(std::move(message), std::string()) {}

EVantrel::EVantrel(std::string message, std::string source)
    : vcl::Exception(DisplayText(message, source)), m_message(std::move(message)), m_source(std::move(source)) {}
