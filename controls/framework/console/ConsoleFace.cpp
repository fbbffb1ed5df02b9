#include "controls/framework/console/ConsoleFace.h"

#include <utility>

namespace console {

namespace {

constexpr COLORREF kConsoleBack = 0x000000;
constexpr COLORREF kConsoleText = 0x00C000;  // red 0, green 192, blue 0
constexpr int kConsolePoint = 82;            // 8.25 points, in tenths

face::TextBox ConsoleBox(LONG left, LONG top) {
    return face::TextBox(face::TwipsRect(left, top, 3180, 1080), kConsoleBack, kConsoleText, kConsolePoint,
                         L"Courier New");
}

face::Label MakeLabel(LONG left, LONG top, LONG width, std::wstring caption = {}) {
    face::Label label;
    label.box = face::TwipsRect(left, top, width, 255);
    label.caption = std::move(caption);
    return label;
}

face::PictureButton MakeButton(LONG left, LONG top, bool add, std::wstring tooltip, std::function<void()> action) {
    face::PictureButton button;
    button.box = face::TwipsRect(left, top, 540, 540);
    button.picture = add ? &face::DrawPlus : &face::DrawCross;
    button.tooltip = std::move(tooltip);
    button.action = std::move(action);
    return button;
}

}  // namespace

ConsoleFace::ConsoleFace(ConsoleTexts& texts, std::wstring title, std::function<void()> changed)
    : m_texts(texts),
      m_changed(std::move(changed)),
      m_title(MakeLabel(1560, 0, 615, std::move(title))),
      m_sentLabel(MakeLabel(0, 240, 3345)),
      m_receiveLabel(MakeLabel(0, 1590, 3375)),
      m_queueLabel(MakeLabel(0, 2940, 3360)),
      m_send(ConsoleBox(0, 480)),
      m_receive(ConsoleBox(15, 1815)),
      m_queue(ConsoleBox(0, 3180)) {
    auto after = [this](auto step) {
        return [this, step] {
            step();
            Refresh();
            if (m_changed) m_changed();
        };
    };
    m_clearSend = MakeButton(3195, 1020, false, L"Clear characters", after([this] { m_texts.sent.clear(); }));
    m_clearReceive = MakeButton(3195, 2340, false, L"Clear characters", after([this] { m_texts.received.clear(); }));
    m_addQueue = MakeButton(3195, 3165, true, L"", after([this] { m_texts.AskAndAdd(); }));
    m_clearQueue = MakeButton(3195, 3720, false, L"Delete queue", after([this] { m_texts.queue.clear(); }));
    Refresh();
}

SIZE ConsoleFace::Extent() {
    const RECT corner = face::TwipsRect(3600, 4080, 150, 195);
    return SIZE{corner.right, corner.bottom};
}

void ConsoleFace::Refresh() {
    m_sentLabel.caption = m_texts.SentCaption();
    m_receiveLabel.caption = m_texts.ReceivedCaption();
    m_queueLabel.caption = m_texts.QueueCaption();
    m_stale = true;
}

void ConsoleFace::PutTexts() {
    if (!m_stale) return;
    m_stale = false;
    m_receive.SetText(m_texts.ShownReceived());
    m_send.SetText(m_texts.ShownSent());
    m_queue.SetText(m_texts.ShownQueue());
}

void ConsoleFace::Paint(plat::DC& dc, POINT origin) {
    if (!m_visible) return;
    PutTexts();
    const SIZE size = Extent();
    dc.FillSolidRect(RECT{origin.x, origin.y, origin.x + size.cx, origin.y + size.cy}, 0xC0C0C0);
    for (const face::Label* label : {&m_title, &m_sentLabel, &m_receiveLabel, &m_queueLabel}) label->Draw(dc, origin);
    for (face::TextBox* box : {&m_send, &m_receive, &m_queue}) box->Draw(dc, origin);
    for (const face::PictureButton* button : {&m_clearSend, &m_clearReceive, &m_addQueue, &m_clearQueue})
        button->Draw(dc, origin);
}

bool ConsoleFace::MouseDown(POINT p) {
    if (!m_visible) return false;
    for (const face::PictureButton* button : {&m_clearSend, &m_clearReceive, &m_addQueue, &m_clearQueue})
        if (button->MouseDown(p)) return true;
    for (face::TextBox* box : {&m_send, &m_receive, &m_queue})
        if (box->MouseDown(p)) {
            if (m_changed) m_changed();
            return true;
        }
    return false;
}

}  // namespace console
