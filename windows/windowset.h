// The three windows of the run: each is created on its first reference and then only hidden and
// shown. This is where every move between them happens and where Form_Activate is decided.
#pragma once

#include "controls/messages.h"
#include "core/module1.h"
#include "runtime/process.h"

#include <QObject>

#include <array>
#include <memory>

namespace quorvel::windows {

class Form;
class Form1;
class Form2;
class Form3;

class WindowSet final : public QObject {
    Q_OBJECT
public:
    WindowSet(runtime::ProcessStarter &processes, controls::MessageBoxes &messages);
    ~WindowSet() override;

    Module1 &values() { return m_values; }
    runtime::ProcessStarter &processes() { return m_processes; }
    controls::MessageBoxes &messages() { return m_messages; }

    // A reference creates the window (and runs its Form_Load) the first time.
    Form1 &form1();
    Form2 &form2();
    Form3 &form3();

    // The program's start: the main window, unless start-up sent the player to configuration.
    void start();

    // Shows, raises and activates `form`; its Form_Activate runs when it was not already the
    // active one.
    void show(Form &form);
    // Hides `form`. When it had the keyboard, the next visible one has it from that moment on and
    // is activated, since without a window manager nothing else would do it.
    void hide(Form &form);
    // Ends the program: every window closes, games keep running.
    void endProgram();

    // Called by the forms for what the window system did.
    void activatedBySystem(Form &form);
    void closedByWindowSystem(Form &form);

signals:
    void ended();

private:
    void activate(Form &form);
    // The three in the order they are made, null where not made yet.
    std::array<Form *, 3> forms() const;

    Module1 m_values;
    runtime::ProcessStarter &m_processes;
    controls::MessageBoxes &m_messages;
    std::unique_ptr<Form1> m_form1;
    std::unique_ptr<Form2> m_form2;
    std::unique_ptr<Form3> m_form3;
    Form *m_active = nullptr;
    bool m_ended = false;
};

} // namespace quorvel::windows
