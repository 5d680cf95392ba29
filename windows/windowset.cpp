#include "windows/windowset.h"

#include "windows/form1.h"
#include "windows/form2.h"
#include "windows/form3.h"

#include "desktop/display.h"

#include <QApplication>

#include <algorithm>

namespace quorvel::windows {

WindowSet::WindowSet(runtime::ProcessStarter &processes, controls::MessageBoxes &messages)
    : m_processes(processes)
    , m_messages(messages)
{
}

WindowSet::~WindowSet() = default;

namespace {

// The window is stored before its Form_Load runs, so that a Form_Load that refers to its own
// window or to another one finds it instead of creating a second.
template <typename F>
F &reference(std::unique_ptr<F> &slot, WindowSet &windows)
{
    if (!slot) {
        slot = std::make_unique<F>(windows);
        slot->Form_Load();
    }
    return *slot;
}

} // namespace

Form1 &WindowSet::form1()
{
    return reference(m_form1, *this);
}

Form2 &WindowSet::form2()
{
    return reference(m_form2, *this);
}

Form3 &WindowSet::form3()
{
    const bool creating = !m_form3;
    Form3 &about = reference(m_form3, *this);
    // A Wayland compositor places windows itself; told that the about window belongs to the
    // main one, it opens it over it.
    if (creating && desktop::showsOnWayland())
        desktop::setTransientParent(about, form1());
    return about;
}

void WindowSet::start()
{
    Form1 &main = form1();
    if (!main.startedInConfiguration())
        show(main);
}

void WindowSet::show(Form &form)
{
    if (m_ended)
        return;
    form.show();
    form.raise();
    form.activateWindow();
    activate(form);
}

void WindowSet::activate(Form &form)
{
    if (m_active == &form)
        return;
    m_active = &form;
    form.Form_Activate();
}

void WindowSet::hide(Form &form)
{
    // Only a window that has the keyboard hands it on: when another program is in front (the
    // game, most often), a window hiding by itself must not take it from it. The window has it
    // when it is the active one, and also while the window system is still moving it there from
    // another of the three: shown and activated here, with that other still active meanwhile.
    const auto all = forms();
    const bool oursActive = std::find(all.begin(), all.end(), QApplication::activeWindow())
                            != all.end();
    const bool hadKeyboard = form.isActiveWindow() || (oursActive && m_active == &form);
    if (m_active == &form)
        m_active = nullptr;
    Form *next = nullptr;
    for (Form *other : all) {
        if (other && other != &form && other->isVisible()) {
            next = other;
            break;
        }
    }
    if (!hadKeyboard || !next || m_ended) {
        form.hide();
        return;
    }
    desktop::passKeyboard(form, *next);
    form.hide();
    next->raise();
    next->activateWindow();
    activate(*next);
}

std::array<Form *, 3> WindowSet::forms() const
{
    return {m_form1.get(), m_form2.get(), m_form3.get()};
}

void WindowSet::endProgram()
{
    if (m_ended)
        return;
    m_ended = true;
    for (Form *form : forms()) {
        if (form)
            form->hide();
    }
    m_active = nullptr;
    emit ended();
}

void WindowSet::activatedBySystem(Form &form)
{
    if (m_ended)
        return;
    // Only a move from another of our windows counts: coming back from another program, or from
    // one of our message boxes, leaves m_active where it was.
    if (form.isVisible()) {
        activate(form);
        return;
    }
    // A window that has already gone cannot have the keyboard: the activation asked for as it was
    // shown can come back after it has hidden again (on X, Qt asks once the window is on screen,
    // and hears its own request). The keyboard goes back to the active window.
    if (m_active && m_active->isVisible())
        m_active->activateWindow();
}

void WindowSet::closedByWindowSystem(Form &form)
{
    // The about window only hides; closing either of the others would leave Quorvel running
    // without a way back, so it ends the program as "Exit" does.
    if (m_form3 && &form == m_form3.get())
        hide(form);
    else
        endProgram();
}

} // namespace quorvel::windows
