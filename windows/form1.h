// The main window: the title picture, the map list, the launch button, Exit, and the ways into
// the configuration and about windows.
#pragma once

#include "core/startup.h"
#include "windows/form.h"

#include <QTimer>

namespace quorvel::controls {
class ClickLabel;
class CommandButton;
class FileListBox;
} // namespace quorvel::controls

namespace quorvel::windows {

class Form1 final : public Form, private MapList {
    Q_OBJECT
public:
    explicit Form1(WindowSet &windows);

    // The start-up step.
    void Form_Load() override;
    // Lists the maps afresh.
    void Form_Activate() override;

    void Command1_Click();
    void Command2_Click();
    void Image1_Click();
    void Label1_Click();
    void Image3_Click();
    void Timer1_Timer();

    bool startedInConfiguration() const { return m_startedInConfiguration; }
    QTimer &timer1() { return m_timer1; }

private:
    // The map list as the start-up step sees it.
    void setPattern(const QString &pattern) override;
    bool setPath(const QString &folder) override;
    // What the map list shows when it has no map to show for `folder`: why it could not be
    // listed (`error`), or that it holds no maps.
    void explainEmptyList(const QString &folder, bool listed, const QString &error);

    void showConfiguration();

    controls::ClickLabel *m_image1;
    controls::ClickLabel *m_label1;
    controls::CommandButton *m_command1;
    controls::FileListBox *m_file1;
    controls::ClickLabel *m_image3;
    controls::CommandButton *m_command2;
    QTimer m_timer1;
    bool m_startedInConfiguration = false;
    // Form_Load listed the maps and the window has not been activated since.
    bool m_listedByLoad = false;
};

} // namespace quorvel::windows
