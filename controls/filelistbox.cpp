#include "controls/filelistbox.h"

#include "controls/cuttext.h"
#include "runtime/names.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPromise>
#include <QScrollBar>
#include <QThreadPool>

#include <utility>

namespace quorvel::controls {

using namespace quorvel::runtime;

int FileNameModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_names.size());
}

QVariant FileNameModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_names.size())
        return {};
    // A name that is not valid text shows a replacement mark where its odd bytes are.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return displayName(m_names.at(index.row()));
    return {};
}

void FileNameModel::setNames(QStringList names)
{
    beginResetModel();
    m_names = std::move(names);
    endResetModel();
}

FileListBox::FileListBox(QWidget *parent)
    : QListView(parent)
{
    setModel(&m_model);
    setItemDelegate(new CutTextDelegate(this));
    setUniformItemSizes(true);
    // A line at a time, so the scroll bar's value is the first line shown.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideRight);
    connect(&m_listing, &QFutureWatcherBase::finished, this, [this] {
        if (m_listing.isCanceled() || m_listing.future().resultCount() == 0)
            return;
        m_pending = false;
        const FolderListing listing = m_listing.future().takeResult();
        if (listing.ok)
            relist(m_listingFolder, listing);
        else
            m_model.setNames({});
        emit listed(m_listingFolder, listing.ok, listing.error);
    });
}

void FileListBox::setPattern(const QString &pattern)
{
    if (pattern == m_pattern.pattern())
        return;
    m_pattern = Wildcard(pattern);
    if (!m_path.isEmpty())
        setPath(m_path);
}

bool FileListBox::setPath(const QString &folder, QString *error)
{
    FolderListing listing = listFiles(folder, m_pattern);
    if (!listing.ok) {
        m_model.setNames({});
        if (error)
            *error = listing.error;
        return false;
    }
    relist(folder, listing);
    return true;
}

void FileListBox::listInBackground(const QString &folder)
{
    auto promise = std::make_shared<QPromise<FolderListing>>();
    m_listingFolder = folder;
    m_pending = true;
    m_listing.setFuture(promise->future());
    QThreadPool::globalInstance()->start([promise, folder, pattern = m_pattern] {
        promise->start();
        promise->addResult(listFiles(folder, pattern));
        promise->finish();
    });
}

void FileListBox::relist(const QString &folder, const FolderListing &listing)
{
    // Listing the same folder again keeps the player's choice when the name is still there, and
    // the line shown first, so the names stay where they were on screen.
    const bool again = folder == m_path;
    const QString keep = again ? fileName() : QString();
    const int top = again ? topRow() : 0;
    const QString topName = again ? m_model.names().value(top) : QString();
    m_path = folder;
    m_model.setNames(listing.names);
    // The lines are laid out now, not at the next paint, so that the scroll bar is that of the
    // new lines from here on.
    executeDelayedItemsLayout();
    if (!again)
        return;
    const qsizetype kept = m_model.names().indexOf(keep);
    if (!keep.isEmpty() && kept >= 0)
        selectionModel()->setCurrentIndex(m_model.index(int(kept)),
                                          QItemSelectionModel::ClearAndSelect);
    const qsizetype topNow = m_model.names().indexOf(topName);
    verticalScrollBar()->setValue(topNow >= 0 ? int(topNow) : top);
}

QString FileListBox::fileName() const
{
    const int row = selectedRow();
    return row < 0 ? QString() : m_model.names().at(row);
}

int FileListBox::selectedRow() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

bool FileListBox::selectFileName(const QString &name)
{
    const qsizetype row = m_model.names().indexOf(name);
    if (row < 0)
        return false;
    const QModelIndex index = m_model.index(int(row));
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
    return true;
}

int FileListBox::topRow() const
{
    return verticalScrollBar()->value();
}

QString FileListBox::lineText(int row) const
{
    return m_model.index(row).data().toString();
}

void FileListBox::keyPressEvent(QKeyEvent *event)
{
    // Tabbing in marks the first line without selecting it; the first arrow then selects that
    // line instead of moving past it, so a list of one can be chosen from the keyboard.
    const bool arrow = event->key() == Qt::Key_Down || event->key() == Qt::Key_Up;
    if (arrow && event->modifiers() == Qt::NoModifier && currentIndex().isValid()
        && !selectionModel()->hasSelection()) {
        selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect);
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void FileListBox::mouseMoveEvent(QMouseEvent *event)
{
    QListView::mouseMoveEvent(event);
    // Dragged past the top or the bottom edge, the list scrolls on by itself, the selection with
    // it, for as long as the button is held. The list view starts that only while the pointer
    // stays on the line it is on, which past the edge it never does: each move scrolls that line
    // into view and the pointer is on the next. The moves the scrolling itself sends are Qt's.
    const int y = event->position().toPoint().y();
    if (state() == DragSelectingState && hasAutoScroll()
        && event->source() != Qt::MouseEventSynthesizedByQt && (y < 0 || y >= viewport()->height()))
        startAutoScroll();
}

void FileListBox::setPlaceholderText(const QString &text)
{
    m_placeholder = text;
    setAccessibleDescription(text);
    viewport()->update();
}

void FileListBox::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    if (count() > 0 || m_placeholder.isEmpty())
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const int margin = fontMetrics().averageCharWidth() / 2 + 1;
    painter.drawText(QRectF(viewport()->rect().adjusted(margin, margin, -margin, -margin)),
                     m_placeholder, option);
}

} // namespace quorvel::controls
