/*
 * Draws the I2C master's face and passes mouse presses to its parts. Paint takes the log's display
 * texts and queue afresh from the BusLog each time, so the face keeps no second state of them to
 * update. The three buttons change the BusLog and then call the changed callback, through which
 * the owner learns of it. While the face is not visible it neither paints nor takes a press.
 */
#include "controls/i2c_master/I2CFace.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "controls/framework/face/FaceDialogs.h"

namespace i2c_master {

namespace {

constexpr COLORREF kFaceBack = 0xC0C0C0;
constexpr COLORREF kSentColour = 0x00FF00;      // red 0, green 255, blue 0
constexpr COLORREF kReceivedColour = 0x00FFFF;  // red 255, green 255, blue 0
constexpr COLORREF kQueueColour = 0x00C000;     // red 0, green 192, blue 0
constexpr int kLogPoint = 82;                   // 8.25 points, in tenths

face::Label FaceLabel(LONG left, LONG top, LONG width, std::wstring caption) {
    face::Label label;
    label.box = face::TwipsRect(left, top, width, 255);
    label.caption = std::move(caption);
    return label;
}

face::PictureButton FaceButton(LONG left, LONG top, bool add, std::wstring tooltip, std::function<void()> action) {
    face::PictureButton button;
    button.box = face::TwipsRect(left, top, 540, 540);
    button.picture = add ? &face::DrawPlus : &face::DrawCross;
    button.tooltip = std::move(tooltip);
    button.action = std::move(action);
    return button;
}

// The last lines of the text (at most count), split at CR LF.
std::vector<std::wstring> LastLines(const std::wstring& text, size_t count) {
    std::vector<std::wstring> lines;
    size_t end = text.size();
    while (lines.size() < count) {
        // The search starts two characters before the end; below 2 the unsigned subtraction would
        // wrap round, so what remains is the first line.
        const size_t at = end >= 2 ? text.rfind(L"\r\n", end - 2) : std::wstring::npos;
        const size_t begin = at == std::wstring::npos ? 0 : at + 2;
        lines.insert(lines.begin(), text.substr(begin, end - begin));
        if (at == std::wstring::npos) break;
        end = at;
    }
    return lines;
}

}  // namespace

I2CFace::I2CFace(BusLog& log, std::function<void()> changed)
    : m_log(log),
      m_changed(std::move(changed)),
      m_component(FaceLabel(1440, 0, 855, L"I2C Master")),
      m_data(FaceLabel(-15, 240, 2385, L"Data:")),
      m_queueLabel(FaceLabel(0, 2940, 3360, L"Bytes in queue:")),
      m_shape(face::TwipsRect(45, 480, 3090, 2415)),
      m_logBox(face::TwipsRect(120, 480, 3000, 2385)),
      m_logFont(plat::Font::CreatePointFont(kLogPoint, L"Courier New")),
      m_queue(face::TwipsRect(0, 3180, 3180, 1080), 0x000000, kQueueColour, kLogPoint, L"Courier New") {
    // Wraps a button's step so that the callback runs after the BusLog has changed. The step is
    // captured by value because the action outlives this constructor; the action also holds this,
    // so the face must stay at its address while its buttons are in use.
    auto after = [this](auto step) {
        return [this, step] {
            step();
            if (m_changed) m_changed();
        };
    };
    m_clearData = FaceButton(3195, 2340, false, L"Clear characters", after([this] { m_log.ClearData(); }));
    m_addQueue = FaceButton(
        3195, 3165, true, L"", after([this] {
            // An empty answer leaves the queue as it was, though the callback still runs.
            m_log.AddAnswer(face::InputBox(L"Enter comma separated byte values (0-255) to be added to the queue.",
                                           L"Add byte(s) to queue"));
        }));
    m_clearQueue = FaceButton(3195, 3705, false, L"Delete queue", after([this] { m_log.ClearQueue(); }));
}

SIZE I2CFace::Extent() {
    // The lower right corner of a box at the face's far edge gives the size: 3675 + 135 = 3810 by
    // 4200 + 135 = 4335 twips.
    const RECT corner = face::TwipsRect(3675, 4200, 135, 135);
    return SIZE{corner.right, corner.bottom};
}

// Each display line of both texts at the same place; the newest lines when they do not all fit.
void I2CFace::DrawLog(plat::DC& dc, POINT origin) {
    const plat::Font* fontBefore = dc.SelectObject(&m_logFont);
    const int lineHeight = std::max<int>(1, dc.GetTextMetrics().tmHeight);
    // At least one line, even if the font is taller than the box; the line height is kept at 1 or
    // more so that the division is never by zero.
    const int fits = std::max(1, static_cast<int>(m_logBox.bottom - m_logBox.top) / lineHeight);
    // The second text is drawn over the first, so its spaces must not paint a background. With the
    // fixed-width font each record then shows through the other text's blanks, in its own colour;
    // the commas, present in both, end in the received colour.
    const int modeBefore = dc.SetBkMode(plat::TRANSPARENT);
    const COLORREF colourBefore = dc.GetTextColor();
    const std::pair<const std::wstring*, COLORREF> texts[] = {{&m_log.ShownSent(), kSentColour},
                                                              {&m_log.ShownReceived(), kReceivedColour}};
    for (const auto& [text, colour] : texts) {
        const std::vector<std::wstring> lines = LastLines(*text, static_cast<size_t>(fits));
        dc.SetTextColor(colour);
        int y = m_logBox.top + origin.y;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (!lines[i].empty()) {
                RECT r{m_logBox.left + origin.x, y, m_logBox.right + origin.x, y + lineHeight};
                dc.DrawText(lines[i], r, plat::DT_LEFT | plat::DT_SINGLELINE | plat::DT_NOPREFIX);
            }
            // An empty line still takes its height, which keeps the rows of the two texts level.
            y += lineHeight;
        }
    }
    dc.SetTextColor(colourBefore);
    dc.SetBkMode(modeBefore);
    // The DC gets its former font back, as it did its colour and background mode, so that later
    // drawing is not affected.
    dc.SelectObject(fontBefore);
}

void I2CFace::Paint(plat::DC& dc, POINT origin) {
    if (!m_visible) return;
    const SIZE size = Extent();
    dc.FillSolidRect(RECT{origin.x, origin.y, origin.x + size.cx, origin.y + size.cy}, kFaceBack);
    for (const face::Label* label : {&m_component, &m_data, &m_queueLabel}) label->Draw(dc, origin);
    // The black ground has to come before the log, whose text is drawn without a background.
    dc.FillSolidRect(
        RECT{m_shape.left + origin.x, m_shape.top + origin.y, m_shape.right + origin.x, m_shape.bottom + origin.y},
        0x000000);
    DrawLog(dc, origin);
    m_queue.SetText(m_log.Queue());
    m_queue.Draw(dc, origin);
    for (const face::PictureButton* button : {&m_clearData, &m_addQueue, &m_clearQueue}) button->Draw(dc, origin);
}

bool I2CFace::MouseDown(POINT p) {
    if (!m_visible) return false;
    for (const face::PictureButton* button : {&m_clearData, &m_addQueue, &m_clearQueue})
        if (button->MouseDown(p)) return true;
    // The queue box has no action of its own from the constructor, so the callback is called here;
    // the buttons' actions already include it.
    if (m_queue.MouseDown(p)) {
        if (m_changed) m_changed();
        return true;
    }
    return false;
}

}  // namespace i2c_master
