// The about window: name, version, the maker's notices; it goes away by itself.
#pragma once

#include "controls/controls.h"
#include "windows/form.h"

#include <QTimer>

namespace quorvel::windows {

class Form3 final : public Form {
    Q_OBJECT
public:
    explicit Form3(WindowSet &windows);

    void Form_Load() override;
    void Form_Activate() override;

    void Form_Click();
    void Image1_Click();
    void Image3_Click();
    void Label1_Click();
    void Label2_Click();
    void Label3_Click();
    void Timer1_Timer();
    // The 10 s ticks count from creation, not from showing: a window shown 7 s after a tick hides
    // 3 s later.
    void Timer2_Timer();

    QTimer &timer1() { return m_timer1; }
    QTimer &timer2() { return m_timer2; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // Puts m_label2 in place of m_label4 until the next Timer1 tick, at most about 3 s away.
    void showNotice();
    // Call after changing label visibility; it tests visibility relative to the window, so it also
    // works in Form_Load, before the window shows.
    void tellText();
    void hideMe();

    controls::ClickLabel *m_image1;
    controls::ClickLabel *m_image3;
    controls::ClickLabel *m_label3;
    controls::ClickLabel *m_label1;
    controls::ClickLabel *m_label2;
    controls::ClickLabel *m_label4;
    QTimer m_timer1;
    QTimer m_timer2;
    controls::ClickTracker m_click;
};

} // namespace quorvel::windows
