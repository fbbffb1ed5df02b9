#pragma once
// The serial console's face: the three labelled text boxes (sent, received, queue) in the
// console style, the clear buttons beside each and the button that adds to the queue, laid
// out in twips on the control's surface under its title.
#include <functional>
#include <string>

#include "controls/framework/console/ConsoleTexts.h"
#include "controls/framework/face/FaceElements.h"

namespace console {

// Where the console's items lie, in twips.
struct ConsoleLayout {
    struct Box {
        LONG left, top, width, height;
    };
    Box title;
    bool titleCentred;
    Box sentLabel, receiveLabel, queueLabel;
    Box send, receive, queue;
    Box clearSend, clearReceive, addQueue, clearQueue;
    Box farCorner;
    // The serial consoles' (RS232 and the others): 3750 by 4275 twips.
    static const ConsoleLayout& Serial();
    // The SPI console's: 3750 by 4335 twips, the title centred.
    static const ConsoleLayout& Spi();
};

class ConsoleFace {
public:
    // title: the control's caption above the boxes; changed: run after a button changed the
    // texts (the control repaints).
    ConsoleFace(ConsoleTexts& texts, std::wstring title, std::function<void()> changed,
                const ConsoleLayout& layout = ConsoleLayout::Serial());

    // The console's size: the far corner of its layout.
    SIZE Extent() const;
    // The captions for the current mode; the texts go into their boxes when next drawn.
    void Refresh();
    // The newest sent value into view.
    void ShowSentEnd() { m_send.ScrollToEnd(); }
    // Hidden: nothing is drawn (the background is transparent) and the mouse does nothing.
    void SetVisible(bool visible) { m_visible = visible; }
    bool Visible() const { return m_visible; }
    void Paint(plat::DC& dc, POINT origin);
    // A mouse button went down at p (the control's pixels): true when the face used it.
    bool MouseDown(POINT p);

    // Where the buttons lie, for the host's pointer.
    const face::PictureButton& AddButton() const { return m_addQueue; }
    const face::PictureButton& ClearQueueButton() const { return m_clearQueue; }
    const face::PictureButton& ClearReceiveButton() const { return m_clearReceive; }
    const face::PictureButton& ClearSendButton() const { return m_clearSend; }

    ConsoleFace(const ConsoleFace&) = delete;
    ConsoleFace& operator=(const ConsoleFace&) = delete;

private:
    void PutTexts();
    ConsoleTexts& m_texts;
    const ConsoleLayout& m_layout;
    bool m_stale = true;
    std::function<void()> m_changed;
    bool m_visible = true;
    face::Label m_title, m_sentLabel, m_receiveLabel, m_queueLabel;
    face::TextBox m_send, m_receive, m_queue;
    face::PictureButton m_clearSend, m_clearReceive, m_addQueue, m_clearQueue;
};

}  // namespace console
