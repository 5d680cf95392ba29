// What a screen reader finds: each window by its name and as a window, a name on every control
// the keyboard reaches, the drive list by what it is, and the pictures pressed as clicks are.
#include "controls/controls.h"
#include "controls/dirlistbox.h"
#include "controls/filelistbox.h"
#include "windows/form1.h"
#include "windows/form2.h"
#include "windows/form3.h"

#include "recording.h"
#include "windowfixture.h"

#include <QAccessible>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using quorvel::controls::Announcement;
using quorvel::controls::ClickLabel;
using quorvel::windows::WindowSet;

namespace {

// Reads the windows as a screen reader would, through the QAccessible interfaces Qt gives for
// their widgets: names, roles, values, descriptions, relations and actions. Each test starts its
// own program in a QuorvelIn fixture, brings a window into the wanted state by click, key or press
// action, and then compares what the interface says. Where an action is tested, its effect is
// judged by which windows are visible before and after. Key presses and clicks that depend on the
// active window come after activationSettled().
QAccessibleInterface *accessible(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// An object without an interface and one without actions both give an empty list, so callers can
// ask contains() without a null check.
QStringList actionsOf(QObject *object)
{
    QAccessibleInterface *iface = accessible(object);
    QAccessibleActionInterface *actions = iface ? iface->actionInterface() : nullptr;
    return actions ? actions->actionNames() : QStringList();
}

} // namespace

// The base class's init() and cleanup() run around every row of a data-driven test, not just
// around every function, so each row starts from the same current directory. A slot ending in
// _data fills the table for the slot of the same name without that ending.
class TestAccessibility : public QuorvelTestCase {
    Q_OBJECT
private slots:
    void windowsAreNamedWindows_data();
    void windowsAreNamedWindows();
    void everyFocusableControlHasAName_data();
    void everyFocusableControlHasAName();
    void driveListIsNamedAsSuch();
    void pressDoesWhatAClickDoes_data();
    void pressDoesWhatAClickDoes();
    void nothingToPressWhereAClickDoesNothing_data();
    void nothingToPressWhereAClickDoesNothing();
    void pressTellsItsKey_data();
    void pressTellsItsKey();
    void folderLinesTellTheirLevel();
    void openingAndSavingAreTold();
    void toldNoLongerOnceLeft();
    void aboutReadAsItsLines();
};

void TestAccessibility::windowsAreNamedWindows_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::newRow("main") << u"Form1"_s << u"Quorvel"_s << QAccessible::Window;
    QTest::newRow("configuration")
        << u"Form2"_s << u"Quorvel Configuration"_s << QAccessible::Window;
    // Read out as it shows, as a dialog is.
    QTest::newRow("about") << u"Form3"_s << u"About Quorvel"_s << QAccessible::Dialog;
}

// The windows are examined without being opened first; the interface can be asked for a hidden
// widget too.
void TestAccessibility::windowsAreNamedWindows()
{
    QFETCH(QString, form);
    QFETCH(QString, name);
    QFETCH(QAccessible::Role, role);
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QWidget &window = formNamed(windows, form);
    QAccessibleInterface *iface = accessible(&window);
    QVERIFY(iface);
    // For a top-level widget with no accessible name Qt falls back on the window title. The title
    // is checked to be empty below, so the name has to be one given for accessibility.
    QCOMPARE(iface->text(QAccessible::Name), name);
    QCOMPARE(iface->role(), role);
    QVERIFY(window.windowTitle().isEmpty()); // still no caption of its own
}

// The form's name serves both as the row's name and as its value, so a failure says which window
// it was.
void TestAccessibility::everyFocusableControlHasAName_data()
{
    QTest::addColumn<QString>("form");
    for (const char *form : {"Form1", "Form2", "Form3"})
        QTest::newRow(form) << QString::fromLatin1(form);
}

void TestAccessibility::everyFocusableControlHasAName()
{
    QFETCH(QString, form);
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QWidget &window = formNamed(windows, form);
    // Counted so that the test cannot pass by skipping every control. The about window is exempt
    // from the minimum of three below, as it may have none that the Tab key reaches.
    int focusable = 0;
    const QList<QWidget *> controls = window.findChildren<QWidget *>();
    for (QWidget *control : controls) {
        // TabFocus is one bit of the policy: StrongFocus contains it, while ClickFocus does not
        // and is skipped. isVisibleTo() tells whether the control would show if the window did, so
        // controls of a window not yet opened are still checked, and those hidden on their own are
        // left out.
        if (!(control->focusPolicy() & Qt::TabFocus) || !control->isVisibleTo(&window))
            continue;
        ++focusable;
        QAccessibleInterface *iface = accessible(control);
        // Checked before use, since the next check calls through the pointer; the object name
        // tells which control failed.
        QVERIFY2(iface, qPrintable(control->objectName()));
        QVERIFY2(!iface->text(QAccessible::Name).trimmed().isEmpty(),
                 qPrintable(u"no name: "_s + control->objectName() + u' '
                            + QString::fromLatin1(control->metaObject()->className())));
    }
    // The main and configuration windows are worked by keyboard.
    if (form != u"Form3")
        QVERIFY(focusable >= 3);
}

// Name and value must stay apart: the name says what the control is, "Drive", and the value which
// drive is chosen. If the current drive took the place of the name, a listener would hear a letter
// without knowing what it stands for.
void TestAccessibility::driveListIsNamedAsSuch()
{
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    auto *drive = control<QComboBox>(windows.form2(), u"Drive1"_s);
    QVERIFY(drive);
    QAccessibleInterface *iface = accessible(drive);
    QCOMPARE(iface->role(), QAccessible::ComboBox);
    QCOMPARE(iface->text(QAccessible::Name), u"Drive"_s);
    // What it shows is its value, and the drop-down list is its child.
    QVERIFY(!drive->currentText().isEmpty());
    QCOMPARE(iface->text(QAccessible::Value), drive->currentText());
    // And its text, which is where Orca reads a combo box's value when it has no selection.
    QAccessibleTextInterface *text = iface->textInterface();
    QVERIFY(text);
    QCOMPARE(text->text(0, text->characterCount()), drive->currentText());
    // The single child is the view of the drop-down list. Looking its index up again must give 0,
    // so that going down to the child and back finds the same place.
    QCOMPARE(iface->childCount(), 1);
    QCOMPARE(iface->child(0)->object(), drive->view());
    QCOMPARE(iface->indexOfChild(iface->child(0)), 0);
    QVERIFY(actionsOf(drive).contains(QAccessibleActionInterface::showMenuAction()));
}

void TestAccessibility::pressDoesWhatAClickDoes_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("picture");
    QTest::newRow("title picture") << u"Form1"_s << u"Image1"_s;
    QTest::newRow("hint") << u"Form1"_s << u"Label1"_s;
    QTest::newRow("logo") << u"Form1"_s << u"Image3"_s;
    QTest::newRow("about: logo") << u"Form3"_s << u"Image1"_s;
    QTest::newRow("about: portrait") << u"Form3"_s << u"Image3"_s;
    QTest::newRow("about: version") << u"Form3"_s << u"Label1"_s;
}

// For the "about: version" row, the click hides the about window and leaves the main one visible;
// the press action must then end with the same visible windows.
void TestAccessibility::pressDoesWhatAClickDoes()
{
    QFETCH(QString, form);
    QFETCH(QString, picture);
    // The same steps twice, once by mouse and once by the press action: same windows after.
    QStringList byMouse;
    // The mouse pass must come first, because it fills byMouse, which the press pass compares
    // with. Each pass has a fixture of its own, so the second does not start from windows the
    // first has changed.
    for (const bool press : {false, true}) {
        QuorvelIn<> quorvel;
        QVERIFY(quorvel.start());
        auto &[starter, messages, windows] = quorvel.run;
        // The about window has to be on screen before its pictures can be clicked, and the main
        // window's logo opens it.
        if (form == u"Form3")
            QVERIFY(click(windows.form1(), u"Image3"_s));
        QVERIFY(activationSettled(windows));
        auto *target = control<ClickLabel>(formNamed(windows, form), picture);
        QVERIFY(target);
        if (press) {
            QVERIFY(actionsOf(target).contains(QAccessibleActionInterface::pressAction()));
            accessible(target)->actionInterface()->doAction(
                QAccessibleActionInterface::pressAction());
            // Retries for a while instead of comparing once, so an effect that arrives only after
            // doAction() has returned still counts.
            QTRY_COMPARE(visibleForms(windows), byMouse);
        } else {
            const QStringList before = visibleForms(windows);
            QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
            byMouse = visibleForms(windows);
            // Without this, a picture whose click did nothing would pass as long as its press did
            // nothing either.
            QVERIFY(byMouse != before); // the click does something to press
        }
    }
}

void TestAccessibility::nothingToPressWhereAClickDoesNothing_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("control");
    QTest::newRow("about: web address") << u"Form3"_s << u"Label4"_s;
    QTest::newRow("configuration: path caption") << u"Form2"_s << u"Label1"_s;
}

// The opposite of the test above: offering a press that has no effect would mislead a listener, so
// the action must be absent from the list.
void TestAccessibility::nothingToPressWhereAClickDoesNothing()
{
    QFETCH(QString, form);
    QFETCH(QString, control);
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QVERIFY(click(windows.form1(), u"Image3"_s));
    // The local string named control hides the helper function of the same name, hence the leading
    // "::".
    QWidget *target = ::control<QWidget>(formNamed(windows, form), control);
    QVERIFY(target);
    QVERIFY(!actionsOf(target).contains(QAccessibleActionInterface::pressAction()));
}

void TestAccessibility::pressTellsItsKey_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("key");
    QTest::newRow("title picture") << u"Image1"_s << u"F2"_s;
    QTest::newRow("logo") << u"Image3"_s << u"F1"_s;
}

// The bindings must be exactly the one key, so a second shortcut for the same picture fails here
// too.
void TestAccessibility::pressTellsItsKey()
{
    QFETCH(QString, picture);
    QFETCH(QString, key);
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    auto *target = control<ClickLabel>(windows.form1(), picture);
    QVERIFY(target);
    QAccessibleActionInterface *actions = accessible(target)->actionInterface();
    QVERIFY(actions);
    QCOMPARE(actions->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
             QStringList{key});
    // And the key does what the press does.
    QVERIFY(activationSettled(windows));
    const QStringList before = visibleForms(windows);
    // Any key name other than "F2" is pressed as F1, so a row with a third key needs a case of its
    // own here.
    QVERIFY(press(key == u"F2" ? Qt::Key_F2 : Qt::Key_F1));
    QVERIFY(visibleForms(windows) != before);
}

// Levels count from 1 at the top line. With five lines, open is 5 - 3 = 2: rows 0 and 1 are the
// folders above, at levels 1 and 2, row 2 is the open folder at level 3, and rows 3 and 4 are both
// subfolders at level 4, which is open + 2.
void TestAccessibility::folderLinesTellTheirLevel()
{
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QVERIFY(click(windows.form1(), u"Image1"_s));
    auto *dirs = control<quorvel::controls::DirListBox>(windows.form2(), u"Dir1"_s);
    QVERIFY(dirs);
    QAccessibleInterface *list = accessible(dirs);
    QVERIFY(list);
    // The start folder is open: the folders above it, it, then its two subfolders.
    const QStringList names = listed(dirs);
    const qsizetype open = names.size() - 3;
    // Confirms that exactly these two subfolders end the list, on which the position worked out
    // above depends. Another folder in the fixture's start folder would shift it.
    QCOMPARE(names.mid(open + 1), (QStringList{u"Duke 3D"_s, u"dukemaps"_s}));
    QCOMPARE(list->childCount(), names.size());
    for (int row = 0; row < names.size(); ++row) {
        QAccessibleInterface *line = list->child(row);
        QVERIFY(line);
        QCOMPARE(line->text(QAccessible::Name), names.at(row));
        const QString expected = row < open ? u"folder above the open one, level %1"_s.arg(row + 1)
                                 : row == open ? u"open folder, level %1"_s.arg(row + 1)
                                               : u"subfolder, level %1"_s.arg(open + 2);
        QCOMPARE(line->text(QAccessible::Description), expected);
    }
}

void TestAccessibility::openingAndSavingAreTold()
{
    // What a screen reader is told as it changes (the events themselves are heard over AT-SPI,
    // tests/atspi_check.py): the folder list says which folder is open, "Update" what it saved.
    QuorvelIn<> quorvel(false);
    QVERIFY(quorvel.valid);
    // The file has to exist before the folder is opened below, so that the file list has a line to
    // select.
    QVERIFY(writeFile(QDir(quorvel.game).filePath(u"duke3d.exe"_s), "x"));
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    auto *dirs = control<quorvel::controls::DirListBox>(windows.form2(), u"Dir1"_s);
    auto *update = control<QPushButton>(windows.form2(), u"Command1"_s);
    QVERIFY(dirs && update);
    // Empty before the first save, so the text found at the end must come from pressing the
    // button.
    QCOMPARE(accessible(update)->text(QAccessible::Description), QString());

    QVERIFY(selectLine(dirs, u"Duke 3D"_s));
    QTest::keyClick(dirs, Qt::Key_Return);
    // The program tells paths with the system's own separators, so the expected path is converted
    // as well; on Windows that means backslashes.
    const QString game = QDir::toNativeSeparators(quorvel.game);
    QCOMPARE(accessible(dirs)->text(QAccessible::Description), u"Open folder: "_s + game);

    auto *exe = control<quorvel::controls::FileListBox>(windows.form2(), u"File1"_s);
    QVERIFY(selectLine(exe, u"duke3d.exe"_s));
    QTest::mouseClick(update, Qt::LeftButton);
    // No message box may have come up: the save is told through the button's description alone.
    QVERIFY(messages.shown.isEmpty());
    QCOMPARE(accessible(update)->text(QAccessible::Description),
             u"Saved: the game folder is "_s + game);
}

void TestAccessibility::toldNoLongerOnceLeft()
{
    // What opening and saving told is there while it is true: another folder, or leaving the
    // window, takes it away, and coming back does not tell it again.
    QuorvelIn<> quorvel(false);
    QVERIFY(quorvel.valid);
    QVERIFY(writeFile(QDir(quorvel.game).filePath(u"duke3d.exe"_s), "x"));
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    auto *dirs = control<quorvel::controls::DirListBox>(windows.form2(), u"Dir1"_s);
    auto *exe = control<quorvel::controls::FileListBox>(windows.form2(), u"File1"_s);
    auto *update = control<QPushButton>(windows.form2(), u"Command1"_s);
    // Found by its type, as the window's announcement. The tests below read its visibility and its
    // name, while the lists and the button tell theirs by description.
    auto *told = windows.form2().findChild<Announcement *>();
    QVERIFY(dirs && exe && update && told);
    QCOMPARE(accessible(told)->role(), QAccessible::Notification);
    QVERIFY(!told->isVisible());
    const QString game = QDir::toNativeSeparators(quorvel.game);

    QVERIFY(selectLine(dirs, u"Duke 3D"_s));
    QTest::keyClick(dirs, Qt::Key_Return);
    // isVisible() is true only when the window around it shows too, so this also relies on the
    // configuration window being open after start(), with no click here to open it.
    QVERIFY(told->isVisible());
    QCOMPARE(accessible(told)->text(QAccessible::Name), u"Open folder: "_s + game);
    QVERIFY(selectLine(exe, u"duke3d.exe"_s));
    QTest::mouseClick(update, Qt::LeftButton);
    QVERIFY(told->isVisible());
    QCOMPARE(accessible(told)->text(QAccessible::Name), u"Saved: the game folder is "_s + game);

    // Another folder: the saved one is no longer what the button tells.
    QTest::keyClick(dirs, Qt::Key_Up);
    // Opens the line that Up moved to. The announcement is then compared by its beginning only, so
    // the test does not depend on the path of that folder.
    QTest::keyClick(dirs, Qt::Key_Return);
    QCOMPARE(accessible(update)->text(QAccessible::Description), QString());
    QVERIFY(accessible(told)->text(QAccessible::Name).startsWith(u"Open folder: "_s));

    // Saved again, then the window left and shown again: nothing told from before.
    QVERIFY(selectLine(dirs, u"Duke 3D"_s));
    QTest::keyClick(dirs, Qt::Key_Return);
    QVERIFY(selectLine(exe, u"duke3d.exe"_s));
    QTest::mouseClick(update, Qt::LeftButton);
    QVERIFY(click(windows.form2(), u"Command3"_s));
    QVERIFY(click(windows.form1(), u"Image1"_s));
    // Asserted first because a label in a hidden window is not visible either; with the window
    // known to show, the next check is about the announcement itself.
    QVERIFY(windows.form2().isVisible());
    QVERIFY(!told->isVisible());
    QCOMPARE(accessible(told)->text(QAccessible::Name), QString());
    QCOMPARE(accessible(update)->text(QAccessible::Description), QString());
}

// The description joins the captions in screen order, each followed by a full stop and a space,
// and ends with whichever of notice and web address is showing.
void TestAccessibility::aboutReadAsItsLines()
{
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QVERIFY(click(windows.form1(), u"Image3"_s));
    quorvel::windows::Form3 &about = windows.form3();
    const QString notice = control<ClickLabel>(about, u"Label2"_s)->text();
    const QString web = control<ClickLabel>(about, u"Label4"_s)->text();
    // With either text empty, the comparisons below would no longer show that the line had been
    // read.
    QVERIFY(!notice.isEmpty() && !web.isEmpty());
    // Its lines on screen, top to bottom, as the dialog's text.
    QCOMPARE(accessible(&about)->text(QAccessible::Description),
             u"Quorvel. Version 1.0. "_s + notice);
    // Calls the timer's handler directly, so the change to the web address is tested without
    // waiting for the interval to pass.
    about.Timer1_Timer();
    QCOMPARE(accessible(&about)->text(QAccessible::Description), u"Quorvel. Version 1.0. "_s + web);
    // Each caption labels the dialog, so it is not read a second time on its own.
    for (const char *name : {"Label3", "Label1", "Label2", "Label4"}) {
        const auto relations = accessible(control<ClickLabel>(about, QString::fromLatin1(name)))
                                   ->relations(QAccessible::Label);
        // Exactly one relation is expected, and its target must be the dialog. This holds for
        // Label2 as well, although the web address has taken its place by now.
        QCOMPARE(relations.size(), 1);
        QCOMPARE(relations.first().first->object(), &about);
    }
}

// Makes the application and runs the slots. The generated moc code is included after it because
// the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
