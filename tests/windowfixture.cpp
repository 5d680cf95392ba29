/*
 * Drives the program's forms the way a player would and reads back what they show, for the window
 * tests. click, press, clickThroughActivation and selectLine work on real widgets, and act turns
 * one step written as text into a key press, a click, a close or a direct call of a timer handler.
 * The file lists fill while the event loop runs, so the clicks and key presses wait for them to
 * settle before returning. Message boxes block their caller, so a BoxAnswerer must exist before
 * the action that opens one. Results come back as a bool or an empty value, which the calling test
 * has to check.
 */
#include "windowfixture.h"

#include "windows/form1.h"
#include "windows/form2.h"
#include "windows/form3.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QHash>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

// Polls every 20 ms for an active modal QMessageBox, because the code that opens the box does not
// return until it is answered. The timer still fires inside the box's own event loop.
BoxAnswerer::BoxAnswerer(std::function<void(QMessageBox &)> look)
    : m_look(std::move(look))
{
    m_timer.setInterval(20);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !QTest::qWaitForWindowExposed(box))
            return;
        // Stopped before the callback runs: the callback may wait and so run the event loop, where
        // another tick would handle the same box again. Nothing restarts the timer, so one
        // answerer serves one box.
        m_timer.stop();
        // As read: without the marks that tell a line where it may break inside a path.
        text = box->text().remove(u'\u200B').remove(u'\u2060');
        title = box->windowTitle();
        icon = box->icon();
        if (m_look)
            m_look(*box);
        // The callback may have closed the box already, for instance through its frame; only a box
        // still up gets the Return key.
        if (box->isVisible())
            QTest::keyClick(box, Qt::Key_Return);
    });
    m_timer.start();
}

// Lays out a temporary folder for a run and makes it the process's current directory. Each step
// runs only if those before it succeeded, and valid becomes true only when the directory change
// worked too.
StartFolder::StartFolder(bool configured, bool withMaps)
{
    if (!dir.isValid())
        return;
    game = path(u"Duke 3D"_s);
    maps = path(u"dukemaps"_s);
    ini = path(u"quorvel.ini"_s);
    bool ok = QDir().mkpath(game);
    if (withMaps) {
        // The extension comes in three spellings of case, beside a text file and, below, a folder
        // whose name ends like a map's.
        for (const auto &name : {u"e1l1.map"_s, u"Big.MAP"_s, u"zz.Map"_s, u"readme.txt"_s})
            ok = ok && writeFile(QDir(maps).filePath(name), "x");
        ok = ok && QDir().mkpath(QDir(maps).filePath(u"folder.map"_s));
    }
    if (configured)
        ok = ok && writeFile(ini, "[Dukepath]\r\n" + game.toUtf8() + "\r\n\r\n");
    valid = ok && QDir::setCurrent(dir.path());
}

void WindowTestCase::cleanup()
{
    // Runs first because a failing QVERIFY returns at once, which would skip the base class's
    // cleanup.
    QuorvelTestCase::cleanup();
    QVERIFY(QApplication::topLevelWidgets().isEmpty()); // every window belongs to a test
}

// Looks at the file lists of all windows, hidden ones included. Returns false if one is still
// listing when qWaitFor's time runs out.
bool listingsSettled()
{
    return QTest::qWaitFor([] {
        const QWidgetList widgets = QApplication::allWidgets();
        return std::none_of(widgets.cbegin(), widgets.cend(), [](QWidget *widget) {
            const auto *list = qobject_cast<quorvel::controls::FileListBox *>(widget);
            return list && list->isListing();
        });
    });
}

// An empty name clicks the form itself, near its top left corner. True means the click was sent
// and the lists settled, not that the click had an effect.
bool click(QWidget &form, const QString &name)
{
    QWidget *target = name.isEmpty() ? &form : control<QWidget>(form, name);
    if (!target || !target->isVisible() || !target->isEnabled()) {
        qWarning("%s cannot be clicked", qPrintable(form.objectName() + u'.' + name));
        return false;
    }
    const QPoint where = name.isEmpty() ? QPoint(3, 3) : target->rect().center();
    QTest::mouseClick(target, Qt::LeftButton, {}, where);
    return listingsSettled();
}

bool press(Qt::Key key)
{
    // With no focused widget the key goes to the active window.
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget()
                                                  : QApplication::activeWindow();
    if (!target) {
        qWarning("no window to take the key");
        return false;
    }
    QTest::keyClick(target, key);
    return listingsSettled();
}

bool clickThroughActivation(QWidget *widget, QPoint at)
{
    QWidget *window = widget->window();
    // Activation is waited for first, so the click reaches a window that is already active.
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return false;
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    return listingsSettled();
}

bool act(quorvel::windows::WindowSet &windows, const QString &step)
{
    static const QHash<QString, Qt::Key> keys{
        {u"F1"_s, Qt::Key_F1}, {u"F2"_s, Qt::Key_F2}, {u"Esc"_s, Qt::Key_Escape}};
    if (const auto key = keys.constFind(step); key != keys.cend())
        return press(*key);

    // "Form2.Command1" splits into Form2 and Command1; plain "Form1" leaves the part empty, so
    // click() takes the form itself.
    const QString formName = step.section(u'.', 0, 0);
    const QString part = step.section(u'.', 1);
    if (formName != u"Form1" && formName != u"Form2" && formName != u"Form3") {
        qWarning("unknown step %s", qPrintable(step));
        return false;
    }
    QWidget &form = formNamed(windows, formName);
    if (part == u"close") {
        closeByWindowSystem(form);
        return true;
    }
    // Timer handlers are called directly, so a step need not wait for the interval. Like a close,
    // they return without waiting for the lists.
    if (step == u"Form1.Timer1") {
        windows.form1().Timer1_Timer();
        return true;
    }
    if (step == u"Form3.Timer1") {
        windows.form3().Timer1_Timer();
        return true;
    }
    if (step == u"Form3.Timer2") {
        windows.form3().Timer2_Timer();
        return true;
    }
    return click(form, part);
}

QStringList visibleForms(quorvel::windows::WindowSet &windows)
{
    windows.form1(); // made at the start: there is always one
    // The forms on screen, as the window system lists its top-level windows.
    QStringList names;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (qobject_cast<quorvel::windows::Form *>(window) && window->isVisible())
            names << window->objectName();
    }
    // Qt promises no order for its top-level widgets; sorted names can be compared with a fixed
    // list.
    names.sort();
    return names;
}

// Any name other than Form2 or Form3 gives Form1, which is why act() rejects unknown names
// beforehand.
QWidget &formNamed(quorvel::windows::WindowSet &windows, const QString &name)
{
    if (name == u"Form2")
        return windows.form2();
    if (name == u"Form3")
        return windows.form3();
    return windows.form1();
}

QStringList listed(const QAbstractItemView *list)
{
    listingsSettled();
    QStringList names;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        names << list->model()->index(row, 0).data().toString();
    return names;
}

// The text must match a whole line, case included; the first of equal lines is taken.
bool selectLine(QAbstractItemView *list, const QString &text)
{
    const qsizetype row = listed(list).indexOf(text);
    if (row < 0)
        return false;
    list->setCurrentIndex(list->model()->index(int(row), 0));
    // Makes the line the only selected one, whatever was selected before.
    list->selectionModel()->select(list->currentIndex(), QItemSelectionModel::ClearAndSelect);
    list->scrollTo(list->currentIndex());
    return true;
}

void closeByWindowSystem(QWidget &form)
{
    // The event is handled before sendEvent returns. Unlike QWidget::close(), a bare event does
    // not hide the widget, so that is left to the form's own handler.
    QCloseEvent close;
    QApplication::sendEvent(&form, &close);
}

bool anotherProgramInFront(QWidget &other)
{
    other.setObjectName(u"game"_s);
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    return QTest::qWaitForWindowActive(&other);
}

namespace {

class ShownWindows final : public QObject {
public:
    // Becomes null by itself when the form is destroyed.
    QPointer<QWidget> last;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Shown by the program, or activated by the window system at the player's click.
        const bool moved = event->type() == QEvent::Show || event->type() == QEvent::WindowActivate;
        if (moved && qobject_cast<quorvel::windows::Form *>(watched))
            last = static_cast<QWidget *>(watched);
        // Only watches: the event goes on to its receiver.
        return false;
    }
};

ShownWindows *shownWindows()
{
    // The watcher belongs to the application object and dies with it; the QPointer then reads
    // null, and the next call makes a new one.
    static QPointer<ShownWindows> watcher;
    if (!watcher) {
        watcher = new ShownWindows;
        watcher->setParent(qApp);
        qApp->installEventFilter(watcher);
    }
    return watcher;
}

} // namespace

// Needed before the forms show: a form shown earlier goes unnoticed until it is activated again.
void watchShownWindows()
{
    shownWindows();
}

// Waits until the form last shown or activated is the active window. If that one is hidden, gone
// or unknown, any visible active form will do, and with no form on screen there is nothing to wait
// for.
bool activationSettled(quorvel::windows::WindowSet &windows)
{
    return QTest::qWaitFor([&] {
               if (visibleForms(windows).isEmpty())
                   return true;
               QWidget *active = QApplication::activeWindow();
               QWidget *last = shownWindows()->last;
               if (last && last->isVisible())
                   return active == last;
               return qobject_cast<quorvel::windows::Form *>(active) && active->isVisible();
           })
           && listingsSettled();
}

// Empty when no window is active or the active one is not a form, such as a message box.
QString activeFormName()
{
    QWidget *active = QApplication::activeWindow();
    return qobject_cast<quorvel::windows::Form *>(active) ? active->objectName() : QString();
}

QString spokenDescription(QWidget *widget)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Description) : QString();
}

// To be called from a test's _data function; the test fetches the columns by these names.
void addMessageBoxRows()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::newRow("no map chosen") << u"Please choose a file."_s << u"Quorvel Error"_s;
    QTest::newRow("no game chosen") << u"Please select Duke3d.exe file"_s << u"No file selected."_s;
    QTest::newRow("launch failed") << u"Check Quorvel Configuration"_s << u"Quorvel Error"_s;
}
