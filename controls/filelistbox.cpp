#include "controls/filelistbox.h"

#include "controls/controls.h"
#include "controls/cuttext.h"
#include "runtime/names.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPromise>
#include <QScrollBar>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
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
    : ListBoxView(parent)
{
    setModel(&m_model);
    setItemDelegate(new CutTextDelegate(this));
    // A line at a time, so the scroll bar's value is the first line shown.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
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
        tellCurrentLine(*this);
        event->accept();
        return;
    }
    ListBoxView::keyPressEvent(event);
}

void FileListBox::focusInEvent(QFocusEvent *event)
{
    ListBoxView::focusInEvent(event);
    // After Qt has told the list itself, which it does once this returns.
    if (selectionModel()->isSelected(currentIndex()))
        QMetaObject::invokeMethod(
            this, [this] { tellCurrentLine(*this); }, Qt::QueuedConnection);
}

namespace {

// A colour's relative luminance, from its sRGB channels, and the contrast of two colours, as
// the Web Content Accessibility Guidelines measure them.
double luminance(const QColor &colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF())
           + 0.0722 * linear(colour.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The palette's placeholder colour, as it shows over the list (Qt's is the text colour at half
// strength: 4.0 : 1 on white), moved towards the text colour just far enough to be read as body
// text is, at 4.5 : 1: a little more, as no pixel of a small glyph's softened stems quite takes
// the full colour (#767676 draws #777777 at best).
QColor readablePlaceholder(const QPalette &palette)
{
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    QColor placeholder = palette.color(QPalette::PlaceholderText);
    const double alpha = placeholder.alphaF();
    placeholder = QColor::fromRgbF(
        float(placeholder.redF() * alpha + base.redF() * (1 - alpha)),
        float(placeholder.greenF() * alpha + base.greenF() * (1 - alpha)),
        float(placeholder.blueF() * alpha + base.blueF() * (1 - alpha)));
    constexpr double Readable = 4.6;
    if (contrast(placeholder, base) >= Readable || contrast(text, base) < Readable)
        return placeholder;
    // In the 8-bit channels the list is drawn in.
    const auto mix = [&](int step) {
        const double t = step / 255.0;
        return QColor::fromRgb(
            QColor::fromRgbF(
                float(placeholder.redF() + (text.redF() - placeholder.redF()) * t),
                float(placeholder.greenF() + (text.greenF() - placeholder.greenF()) * t),
                float(placeholder.blueF() + (text.blueF() - placeholder.blueF()) * t))
                .rgb());
    };
    int step = 0;
    while (step < 255 && contrast(mix(step), base) < Readable)
        ++step;
    return mix(step);
}

} // namespace

void FileListBox::setPlaceholderText(const QString &text)
{
    m_placeholder = text;
    setAccessibleDescription(text);
    viewport()->update();
}

void FileListBox::paintEvent(QPaintEvent *event)
{
    ListBoxView::paintEvent(event);
    if (count() > 0 || m_placeholder.isEmpty())
        return;
    QPainter painter(viewport());
    painter.setPen(readablePlaceholder(palette()));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const int margin = fontMetrics().averageCharWidth() / 2 + 1;
    painter.drawText(QRectF(viewport()->rect().adjusted(margin, margin, -margin, -margin)),
                     m_placeholder, option);
}

} // namespace quorvel::controls
