// What a screen reader finds in each window: every control, with its name and role.
#include "windows/form1.h"
#include "windows/form2.h"
#include "windows/form3.h"

#include "recording.h"
#include "windowfixture.h"

#include <QAccessible>
#include <QComboBox>
#include <QTest>

using namespace Qt::StringLiterals;
using quorvel::windows::WindowSet;

namespace {

// name -> role of every accessible object below `root`.
void collect(QAccessibleInterface *node, QMultiMap<QString, QAccessible::Role> &found)
{
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface *child = node->child(i);
        if (!child)
            continue;
        found.insert(child->text(QAccessible::Name), child->role());
        collect(child, found);
    }
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    void init() { m_previous = QDir::currentPath(); }
    void cleanup() { QDir::setCurrent(m_previous); }
    void everyControlHasNameAndRole_data();
    void everyControlHasNameAndRole();

private:
    QString m_previous;
};

void TestAccessibility::everyControlHasNameAndRole_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    const auto row = [](const char *form, const QString &name, QAccessible::Role role) {
        QTest::addRow("%s: %s", form, qPrintable(name)) << QString::fromLatin1(form) << name << int(role);
    };
    row("Form1", u"Click here to configure"_s, QAccessible::Graphic);
    row("Form1", u"Click here to configure"_s, QAccessible::StaticText);
    row("Form1", u"Load Duke 3D Level"_s, QAccessible::Button);
    row("Form1", u"Maps"_s, QAccessible::List);
    row("Form1", u"Orsiveth Computer Systems"_s, QAccessible::Graphic);
    row("Form1", u"Exit"_s, QAccessible::Button);
    row("Form2", u"Quorvel Configuration"_s, QAccessible::StaticText);
    row("Form2", u"Duke Nukem 3D Path"_s, QAccessible::StaticText);
    row("Form2", u"Duke Nukem 3D Path"_s, QAccessible::EditableText);
    // On Linux Qt names a combo box by what it shows (the drive), as screen readers expect there.
#ifdef Q_OS_UNIX
    row("Form2", u"<shown drive>"_s, QAccessible::ComboBox);
#else
    row("Form2", u"Drive"_s, QAccessible::ComboBox);
#endif
    row("Form2", u"Folders"_s, QAccessible::List);
    row("Form2", u"Game program"_s, QAccessible::List);
    row("Form2", u"Update"_s, QAccessible::Button);
    row("Form2", u"Return to Quorvel"_s, QAccessible::Button);
    row("Form3", u"Orsiveth Computer Systems"_s, QAccessible::Graphic);
    row("Form3", u"Halvard"_s, QAccessible::Graphic); // the portrait, by its tooltip
    row("Form3", u"Quorvel"_s, QAccessible::StaticText);
    row("Form3", u"Version 1.0"_s, QAccessible::StaticText);
}

void TestAccessibility::everyControlHasNameAndRole()
{
    QFETCH(QString, form);
    QFETCH(QString, name);
    QFETCH(int, role);
    StartFolder start;
    QVERIFY(start.valid);
    RecordingRun run;
    auto &[starter, messages, windows] = run;
    windows.start();
    windows.form1().Image3_Click();
    QWidget *window = &formNamed(windows, form);
    if (name == u"<shown drive>")
        name = control<QComboBox>(*window, u"Drive1"_s)->currentText();
    QVERIFY(!name.isEmpty());
    QAccessibleInterface *root = QAccessible::queryAccessibleInterface(window);
    QVERIFY(root);
    QMultiMap<QString, QAccessible::Role> found;
    collect(root, found);
    QVERIFY2(found.values(name).contains(QAccessible::Role(role)),
             qPrintable(u"found as roles: "_s + [&] {
                 QStringList roles;
                 for (auto r : found.values(name))
                     roles << QString::number(r, 16);
                 return roles.join(u", "_s);
             }()));
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
