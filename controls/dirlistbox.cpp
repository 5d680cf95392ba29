#include "controls/dirlistbox.h"

#include "controls/controls.h"
#include "controls/cuttext.h"
#include "runtime/folders.h"
#include "runtime/names.h"
#include "runtime/paths.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>

namespace quorvel::controls {

using namespace quorvel::runtime;

namespace {

// Draws each line shifted right by its level, so the path reads as a staircase down to the
// current folder. Only the drawing moves: every line keeps the same height.
class IndentingDelegate final : public CutTextDelegate {
public:
    using CutTextDelegate::CutTextDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = CutTextDelegate::sizeHint(option, index);
        size.rwidth() += indentOf(option, index);
        return size;
    }

protected:
    QStyleOptionViewItem drawnAs(const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const override
    {
        QStyleOptionViewItem indented(option);
        const int indent = indentOf(option, index);
        if (option.direction == Qt::RightToLeft)
            indented.rect.setRight(option.rect.right() - indent);
        else
            indented.rect.setLeft(option.rect.left() + indent);
        return indented;
    }

private:
    static int indentOf(const QStyleOptionViewItem &option, const QModelIndex &index)
    {
        const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        // Half an icon and a little per step: enough to see the levels, and a path ten folders
        // deep still leaves room for the names in a narrow window.
        const int step = style->pixelMetric(QStyle::PM_SmallIconSize, &option, option.widget) / 2
                         + 2;
        return index.data(FolderLineModel::LevelRole).toInt() * step;
    }
};

// `folder` and the folders above it, the root first. Worked out from the text alone: a parent
// the player may not read still gets its line.
QStringList chainTo(const QString &folder)
{
    QStringList chain;
    for (QString at = folder; !at.isEmpty(); at = parentSlashPath(at))
        chain.prepend(at);
    return chain;
}

QString lastName(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace

int FolderLineModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant FolderLineModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const Line &line = m_lines.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return displayName(line.text);
    case Qt::DecorationRole:
        return line.open ? m_openIcon : m_closedIcon;
    case Qt::AccessibleDescriptionRole:
        return description(index.row());
    case PathRole:
        return nativePath(line.path);
    case LevelRole:
        return line.level;
    default:
        return {};
    }
}

QString FolderLineModel::description(int row) const
{
    // The levels as a screen reader counts a tree's: the root is level 1.
    const Line &line = m_lines.at(row);
    const bool current = line.open && (row + 1 == m_lines.size() || !m_lines.at(row + 1).open);
    const QString kind = current     ? QStringLiteral("open folder")
                         : line.open ? QStringLiteral("folder above the open one")
                                     : QStringLiteral("subfolder");
    return QStringLiteral("%1, level %2").arg(kind).arg(line.level + 1);
}

void FolderLineModel::setLines(QList<Line> lines)
{
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
}

void FolderLineModel::setIcons(const QIcon &open, const QIcon &closed)
{
    m_openIcon = open;
    m_closedIcon = closed;
    if (!m_lines.isEmpty())
        emit dataChanged(index(0), index(int(m_lines.size()) - 1), {Qt::DecorationRole});
}

DirListBox::DirListBox(QWidget *parent)
    : ListBoxView(parent)
{
    setModel(&m_model);
    setItemDelegate(new IndentingDelegate(this));
    takeIconsFromStyle();
    m_stillThere.setInterval(1000);
    connect(&m_stillThere, &QTimer::timeout, this, &DirListBox::leaveIfGone);
}

QString DirListBox::path() const
{
    return nativePath(m_path);
}

bool DirListBox::setPath(const QString &folder, QString *error)
{
    const QString clean = folder.isEmpty() ? QString() : absoluteSlashPath(folder);
    FolderListing listing;
    if (clean.isEmpty())
        listing.error = QStringLiteral("No such folder");
    else
        listing = listSubfolders(clean);
    if (!listing.ok) {
        if (error)
            *error = listing.error;
        return false;
    }

    const QStringList chain = chainTo(clean);
    QList<FolderLineModel::Line> lines;
    lines.reserve(chain.size() + listing.names.size());
    for (qsizetype level = 0; level < chain.size(); ++level) {
        const QString &at = chain.at(level);
        lines.append({level == 0 ? nativePath(at) : lastName(at), at, int(level), true});
    }
    // A root keeps its separator ("/", "C:/"), every other folder needs one added.
    const QString prefix = clean.endsWith(u'/') ? clean : clean + u'/';
    const int subLevel = int(chain.size());
    for (const QString &name : listing.names)
        lines.append({name, prefix + name, subLevel, false});

    const bool moved = clean.compare(m_path, pathCase) != 0;
    m_path = clean;
    m_currentRow = int(chain.size()) - 1;
    m_model.setLines(std::move(lines));
    showCurrentLine();
    if (moved) {
        // Said by a screen reader as the list's description changes: the folder now open.
        setAccessibleDescription(
            QStringLiteral("Open folder: %1").arg(displayName(nativePath(m_path))));
        emit changed();
    }
    return true;
}

bool DirListBox::setPathOrNearest(const QString &folder, QString *error)
{
    if (setPath(folder, error))
        return true;
    const QString clean = folder.isEmpty() ? QString() : absoluteSlashPath(folder);
    if (clean.isEmpty() || isFolder(clean))
        return false; // there, but not readable: that is not for us to get round
    const QString nearest = nearestExistingFolder(clean);
    return !nearest.isEmpty() && setPath(nearest, error);
}

void DirListBox::leaveIfGone()
{
    if (m_path.isEmpty() || isFolder(m_path))
        return;
    setPathOrNearest(m_path);
}

void DirListBox::openLine(const QModelIndex &index)
{
    if (!index.isValid() || index.row() >= m_model.lines().size())
        return;
    const QString folder = m_model.lines().at(index.row()).path;
    QString reason;
    if (setPath(folder, &reason))
        return;
    showCurrentLine();
    emit openFailed(nativePath(folder), reason);
    // The folder shown may have gone the same way as the one asked for.
    leaveIfGone();
}

void DirListBox::showCurrentLine()
{
    const QModelIndex index = m_model.index(m_currentRow);
    if (!index.isValid())
        return;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    // The folder's line at the top, so that as many of its subfolders as fit are in view below
    // it; where they are few, the end of the list comes up and its parents fill the rest.
    executeDelayedItemsLayout();
    scrollTo(index, QAbstractItemView::PositionAtTop);
}

void DirListBox::keyPressEvent(QKeyEvent *event)
{
    // Enter opens, as in the old directory lists; the arrows are left to move the current line.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (currentIndex().isValid()) {
            event->accept();
            openLine(currentIndex());
            return;
        }
    }
    ListBoxView::keyPressEvent(event);
}

void DirListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Handled here rather than through activated(), which some styles send on a single click.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid()) {
        event->accept();
        openLine(index);
        return;
    }
    ListBoxView::mouseDoubleClickEvent(event);
}

void DirListBox::changeEvent(QEvent *event)
{
    ListBoxView::changeEvent(event);
    if (event->type() == QEvent::StyleChange)
        takeIconsFromStyle();
}

void DirListBox::showEvent(QShowEvent *event)
{
    ListBoxView::showEvent(event);
    leaveIfGone();
    m_stillThere.start();
}

void DirListBox::hideEvent(QHideEvent *event)
{
    ListBoxView::hideEvent(event);
    m_stillThere.stop();
}

void DirListBox::focusInEvent(QFocusEvent *event)
{
    leaveIfGone();
    ListBoxView::focusInEvent(event);
    // The open folder's line is selected: said after Qt has told the list itself.
    if (selectionModel()->isSelected(currentIndex()))
        QMetaObject::invokeMethod(
            this, [this] { tellCurrentLine(*this); }, Qt::QueuedConnection);
}

void DirListBox::takeIconsFromStyle()
{
    m_model.setIcons(style()->standardIcon(QStyle::SP_DirOpenIcon, nullptr, this),
                     style()->standardIcon(QStyle::SP_DirClosedIcon, nullptr, this));
}

} // namespace quorvel::controls
