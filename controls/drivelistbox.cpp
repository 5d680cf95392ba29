#include "controls/drivelistbox.h"

#include "controls/controls.h"
#include "runtime/paths.h"
#include "runtime/volumes.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QSignalBlocker>

namespace quorvel::controls {

using namespace quorvel::runtime;

using runtime::Volume;

namespace {

// Qt names a combo box after what it shows on Linux ("/"); a screen reader should hear what the
// list is, its accessible name, and the drive as its value. Otherwise as Qt's own: the drop-down
// list as its child, and an action to open it.
// The drive is also its text, read-only: Orca reads a combo box's value from its selected child or
// else from its text, and Qt 6.4 gives a screen reader no selection to read.
class AccessibleDriveList final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit AccessibleDriveList(QComboBox *box)
        : QAccessibleWidget(box, QAccessible::ComboBox)
    {
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return box()->currentText();
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return 1; }

    QAccessibleInterface *child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && child->object() == box()->view() ? 0 : -1;
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &actionName) override
    {
        if (actionName != showMenuAction() && actionName != pressAction()) {
            QAccessibleWidget::doAction(actionName);
            return;
        }
        if (box()->view()->isVisible())
            box()->hidePopup();
        else
            box()->showPopup();
    }

    // The text: the drive shown, nothing to select, the caret at its start.
    QString text(int startOffset, int endOffset) const override
    {
        return box()->currentText().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(box()->currentText().size()); }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    void selection(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    QComboBox *box() const { return static_cast<QComboBox *>(widget()); }
};

QAccessibleInterface *accessibleDriveList(const QString &className, QObject *object)
{
    if (className == QLatin1StringView(DriveListBox::staticMetaObject.className()))
        return new AccessibleDriveList(static_cast<QComboBox *>(object));
    return nullptr;
}

// Tells a screen reader the drive the player has just chosen with the list closed, as the line of
// the drop-down list that has the focus: that line a screen reader reads. For a combo box whose
// line changes Qt 6.4 sends only a name change and a selection change with no selection to read,
// and Orca passes over both.
void tellSelectedDrive(QComboBox &box)
{
    if (box.hasFocus() && !box.view()->isVisible())
        tellLineHasFocus(*box.view(), box.model()->index(box.currentIndex(), box.modelColumn()));
}

} // namespace

DriveListBox::DriveListBox(QWidget *parent)
    : QComboBox(parent)
{
    static const bool accessible = (QAccessible::installFactory(accessibleDriveList), true);
    Q_UNUSED(accessible);
    // activated() comes from the player only, by mouse, keyboard or wheel; setCurrentIndex()
    // from our own code does not send it.
    connect(this, &QComboBox::activated, this, [this](int) {
        const QString root = selectedRoot();
        if (root == m_picked)
            return;
        m_picked = root;
        tellSelectedDrive(*this);
        emit driveChanged();
    });
    refresh();
}

QString DriveListBox::selectedRoot() const
{
    return currentIndex() >= 0 ? itemData(currentIndex()).toString() : QString();
}

QString DriveListBox::drive() const
{
    return nativePath(selectedRoot());
}

QStringList DriveListBox::drives() const
{
    QStringList roots;
    for (int row = 0; row < count(); ++row)
        roots.append(nativePath(itemData(row).toString()));
    return roots;
}

void DriveListBox::refresh()
{
    const QList<Volume> volumes = runtime::listVolumes();
    QList<Volume> shown;
    for (int row = 0; row < count(); ++row)
        shown.append({itemData(row).toString(), itemText(row)});
    if (volumes == shown && currentIndex() >= 0)
        return; // rebuilding would only make an open list flicker

    const QString keep = selectedRoot();
    const QSignalBlocker blocker(this);
    clear();
    for (const Volume &volume : volumes)
        addItem(volume.text, volume.root);
    int row = keep.isEmpty() ? -1 : findData(keep);
    if (row < 0)
        row = findData(runtime::rootHolding(currentDirectory(), runtime::rootsOf(volumes)));
    setCurrentIndex(row >= 0 ? row : 0);
    m_picked = selectedRoot();
}

void DriveListBox::selectDriveOf(const QString &path)
{
    refresh();
    const QString absolute = absoluteSlashPath(path);
    QStringList roots;
    for (int row = 0; row < count(); ++row)
        roots.append(itemData(row).toString());
    const int row = findData(runtime::rootHolding(absolute, roots));
    if (row >= 0 && row != currentIndex()) {
        const QSignalBlocker blocker(this);
        setCurrentIndex(row);
    }
    m_picked = selectedRoot();
}

void DriveListBox::showPopup()
{
    refresh();
    QComboBox::showPopup();
}

} // namespace quorvel::controls
