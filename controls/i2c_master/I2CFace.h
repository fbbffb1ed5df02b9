#pragma once
// The I2C master's panel face: its caption, the bus log over its black background (the
// master's records in green, the bytes read in yellow, in one monospaced font so that the two
// lines read as one), the queue's box and the three buttons (clear characters, add to the
// queue, delete queue), laid out in twips.
#include <functional>

#include "controls/framework/face/FaceElements.h"
#include "controls/i2c_master/I2CBusLog.h"

namespace i2c_master {

class I2CFace {
public:
    // changed: run after a button changed the log or the queue (the control repaints).
    I2CFace(BusLog& log, std::function<void()> changed);

    // The face's size: the far corner of its layout, 3810 by 4335 twips.
    static SIZE Extent();
    // Hidden: nothing is drawn (the background is transparent) and the mouse does nothing.
    void SetVisible(bool visible) { m_visible = visible; }
    bool Visible() const { return m_visible; }
    void Paint(plat::DC& dc, POINT origin);
    // A mouse button went down at p (the control's pixels): true when the face used it.
    bool MouseDown(POINT p);

    const face::PictureButton& ClearDataButton() const { return m_clearData; }
    const face::PictureButton& AddQueueButton() const { return m_addQueue; }
    const face::PictureButton& ClearQueueButton() const { return m_clearQueue; }

    I2CFace(const I2CFace&) = delete;
    I2CFace& operator=(const I2CFace&) = delete;

private:
    void DrawLog(plat::DC& dc, POINT origin);

    BusLog& m_log;
    std::function<void()> m_changed;
    bool m_visible = true;
    face::Label m_component, m_data, m_queueLabel;
    RECT m_shape{}, m_logBox{};
    plat::Font m_logFont;
    face::TextBox m_queue;
    face::PictureButton m_clearData, m_addQueue, m_clearQueue;
};

}  // namespace i2c_master
