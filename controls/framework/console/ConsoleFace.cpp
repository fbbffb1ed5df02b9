/*
 * Paints the console and turns clicks into changes of the ConsoleTexts it refers to, which its
 * owner keeps. A button's action changes a list, then Refresh renews the captions and marks the
 * boxes stale, then the owner's callback asks for a repaint. The lists reach the text boxes only
 * in the next Paint of a visible face, through PutTexts. A change made to the lists from outside
 * therefore needs a Refresh before it shows. Positions come from one of two fixed layouts.
 */
#include "controls/framework/console/ConsoleFace.h"

#include <utility>

namespace console {

namespace {

constexpr COLORREF kConsoleBack = 0x000000;
constexpr COLORREF kConsoleText = 0x00C000;  // red 0, green 192, blue 0
constexpr int kConsolePoint = 82;            // 8.25 points, in tenths

face::TextBox ConsoleBox(const ConsoleLayout::Box& b) {
    return face::TextBox(face::TwipsRect(b.left, b.top, b.width, b.height), kConsoleBack, kConsoleText, kConsolePoint,
                         L"Courier New");
}

face::Label MakeLabel(const ConsoleLayout::Box& b, std::wstring caption = {}, bool centred = false) {
    face::Label label;
    label.box = face::TwipsRect(b.left, b.top, b.width, b.height);
    label.caption = std::move(caption);
    label.centred = centred;
    return label;
}

face::PictureButton MakeButton(const ConsoleLayout::Box& b, bool add, std::wstring tooltip,
                               std::function<void()> action) {
    face::PictureButton button;
    button.box = face::TwipsRect(b.left, b.top, b.width, b.height);
    button.picture = add ? &face::DrawPlus : &face::DrawCross;
    button.tooltip = std::move(tooltip);
    button.action = std::move(action);
    return button;
}

}  // namespace

// The values follow the member order of ConsoleLayout: title and its centring flag, three labels,
// three boxes, four buttons, far corner. Adding or moving a member there means changing both
// tables. The static object lives until the program ends, which the face relies on, as it keeps
// only a reference.
const ConsoleLayout& ConsoleLayout::Serial() {
    static const ConsoleLayout layout{{1560, 0, 615, 255},    false,
                                      {0, 240, 3345, 255},    {0, 1590, 3375, 255},
                                      {0, 2940, 3360, 255},   {0, 480, 3180, 1080},
                                      {15, 1815, 3180, 1080}, {0, 3180, 3180, 1080},
                                      {3195, 1020, 540, 540}, {3195, 2340, 540, 540},
                                      {3195, 3165, 540, 540}, {3195, 3720, 540, 540},
                                      {3600, 4080, 150, 195}};
    return layout;
}

const ConsoleLayout& ConsoleLayout::Spi() {
    static const ConsoleLayout layout{{480, 0, 2655, 255},    true,
                                      {15, 255, 3345, 255},   {15, 1605, 3375, 255},
                                      {15, 2955, 3360, 255},  {15, 495, 3180, 1080},
                                      {30, 1830, 3180, 1080}, {15, 3195, 3180, 1080},
                                      {3210, 1035, 540, 540}, {3210, 2355, 540, 540},
                                      {3210, 3180, 540, 540}, {3210, 3720, 540, 540},
                                      {3600, 4140, 150, 195}};
    return layout;
}

ConsoleFace::ConsoleFace(ConsoleTexts& texts, std::wstring title, std::function<void()> changed,
                         const ConsoleLayout& layout)
    : m_texts(texts),
      m_layout(layout),
      m_changed(std::move(changed)),
      m_title(MakeLabel(layout.title, std::move(title), layout.titleCentred)),
      m_sentLabel(MakeLabel(layout.sentLabel)),
      m_receiveLabel(MakeLabel(layout.receiveLabel)),
      m_queueLabel(MakeLabel(layout.queueLabel)),
      m_send(ConsoleBox(layout.send)),
      m_receive(ConsoleBox(layout.receive)),
      m_queue(ConsoleBox(layout.queue)) {
    // Wraps a button's step so that the captions and the stale flag are up to date before the
    // owner is told to repaint. The step's result is ignored, so an empty answer to AskAndAdd
    // refreshes too. The lambdas hold this face's address, which is why the class cannot be
    // copied.
    auto after = [this](auto step) {
        return [this, step] {
            step();
            Refresh();
            if (m_changed) m_changed();
        };
    };
    m_clearSend = MakeButton(layout.clearSend, false, L"Clear characters", after([this] { m_texts.sent.clear(); }));
    m_clearReceive =
        MakeButton(layout.clearReceive, false, L"Clear characters", after([this] { m_texts.received.clear(); }));
    m_addQueue = MakeButton(layout.addQueue, true, L"", after([this] { m_texts.AskAndAdd(); }));
    m_clearQueue = MakeButton(layout.clearQueue, false, L"Delete queue", after([this] { m_texts.queue.clear(); }));
    Refresh();
}

SIZE ConsoleFace::Extent() const {
    // The corner's right and bottom edges, not its own size, give the extent: in the serial layout
    // 3600 + 150 = 3750 twips across and 4080 + 195 = 4275 down. An item placed beyond that corner
    // would lie outside the painted background.
    const ConsoleLayout::Box& c = m_layout.farCorner;
    const RECT corner = face::TwipsRect(c.left, c.top, c.width, c.height);
    return SIZE{corner.right, corner.bottom};
}

void ConsoleFace::Refresh() {
    m_sentLabel.caption = m_texts.SentCaption();
    m_receiveLabel.caption = m_texts.ReceivedCaption();
    m_queueLabel.caption = m_texts.QueueCaption();
    // The lists are not converted here, so several refreshes between two paints cost one
    // conversion.
    m_stale = true;
}

void ConsoleFace::PutTexts() {
    if (!m_stale) return;
    // Cleared before the texts are fetched: in character mode the conversion can open a message
    // box, and a paint arriving while it is open then finds nothing to do instead of starting the
    // conversion again.
    m_stale = false;
    m_receive.SetText(m_texts.ShownReceived());
    m_send.SetText(m_texts.ShownSent());
    m_queue.SetText(m_texts.ShownQueue());
}

void ConsoleFace::Paint(plat::DC& dc, POINT origin) {
    // A hidden face leaves the stale flag as it is, so changes made meanwhile are picked up by the
    // first paint after it is shown.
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
    // Buttons are asked before boxes, and the first item to use the click ends the search. No
    // callback is run here for a button, since its wrapped action already does that.
    for (const face::PictureButton* button : {&m_clearSend, &m_clearReceive, &m_addQueue, &m_clearQueue})
        if (button->MouseDown(p)) return true;
    for (face::TextBox* box : {&m_send, &m_receive, &m_queue})
        if (box->MouseDown(p)) {
            // A box has no action of its own, so the repaint is asked for here.
            if (m_changed) m_changed();
            return true;
        }
    return false;
}

}  // namespace console
