#pragma once
// The controls' message boxes while it lives: each answered with OK and its text kept.
#include <string>
#include <vector>

#include "controls/framework/ControlMessages.h"

namespace controltest {

class CaughtBoxes {
public:
    CaughtBoxes()
        : m_before(SetControlMessageSink([this](const std::wstring& text, UINT) {
              texts.push_back(text);
              return 1;
          })) {}
    ~CaughtBoxes() { SetControlMessageSink(m_before); }
    CaughtBoxes(const CaughtBoxes&) = delete;
    CaughtBoxes& operator=(const CaughtBoxes&) = delete;

    std::vector<std::wstring> texts;

private:
    ControlMessageSink m_before;
};

}  // namespace controltest
