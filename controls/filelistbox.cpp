#include "controls/filelistbox.h"

#include "runtime/names.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QHash>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyleOptionViewItem>

#include <optional>
#include <utility>

namespace quorvel::controls {

using namespace quorvel::runtime;

namespace {

// One line of the list as a screen reader sees it.
class AccessibleFileLine final : public QAccessibleInterface {
public:
    AccessibleFileLine(FileListBox *list, int row)
        : m_list(list)
        , m_row(row)
    {
    }

    bool isValid() const override { return m_list && m_row < m_list->count(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(m_list.data());
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid() ? m_list->lineText(m_row) : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect line = m_list->lineRect(m_row);
        return line.isEmpty() ? QRect() : QRect(m_list->mapToGlobal(line.topLeft()), line.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        state.focusable = true;
        state.selected = m_list->selectedRow() == m_row;
        state.focused = m_list->hasFocus() && m_list->currentRow() == m_row;
        if (m_list->lineRect(m_row).isEmpty()) {
            state.invisible = true;
            state.offscreen = true;
        }
        return state;
    }

    int row() const { return m_row; }

private:
    QPointer<FileListBox> m_list;
    int m_row;
};

// The list as a screen reader sees it: a list whose children are its lines.
class AccessibleFileList final : public QAccessibleWidget {
public:
    explicit AccessibleFileList(FileListBox *list)
        : QAccessibleWidget(list, QAccessible::List)
    {
    }
    ~AccessibleFileList() override { forgetLines(); }

    int childCount() const override { return list()->count(); }

    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= list()->count())
            return nullptr;
        auto known = m_lines.constFind(index);
        if (known != m_lines.constEnd())
            return QAccessible::accessibleInterface(*known);
        auto *line = new AccessibleFileLine(list(), index);
        m_lines.insert(index, QAccessible::registerAccessibleInterface(line));
        return line;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto *line = dynamic_cast<const AccessibleFileLine *>(child);
        return line && line->parent() == this ? line->row() : -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        const int row = list()->lineAt(list()->mapFromGlobal(QPoint(x, y)));
        return row < 0 ? nullptr : child(row);
    }

    // The lines are listed afresh: the ones handed out so far are gone.
    void forgetLines()
    {
        for (const QAccessible::Id id : std::as_const(m_lines))
            QAccessible::deleteAccessibleInterface(id);
        m_lines.clear();
    }

private:
    FileListBox *list() const { return static_cast<FileListBox *>(widget()); }

    mutable QHash<int, QAccessible::Id> m_lines;
};

QAccessibleInterface *accessibleFileList(const QString &className, QObject *object)
{
    if (className == QLatin1StringView(FileListBox::staticMetaObject.className()))
        return new AccessibleFileList(static_cast<FileListBox *>(object));
    return nullptr;
}

// Tells a screen reader, when one listens, that `event` happened to line `row` of `list`.
void tellScreenReader(FileListBox *list, QAccessible::Event event, int row)
{
    if (!QAccessible::isActive() || row < 0)
        return;
    QAccessibleEvent told(list, event);
    told.setChild(row);
    QAccessible::updateAccessibility(&told);
}

} // namespace

FileListBox::FileListBox(QWidget *parent)
    : QFrame(parent)
    , m_bar(new QScrollBar(Qt::Vertical, this))
{
    static const bool accessible = (QAccessible::installFactory(accessibleFileList), true);
    Q_UNUSED(accessible);
    // A list's frame, background and focus, as QListView has them.
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    m_bar->setFocusPolicy(Qt::NoFocus);
    m_bar->setSingleStep(1);
    m_bar->setRange(0, 0);
    m_bar->hide();
    connect(m_bar, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    layOutLines();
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
        setNames({});
        if (error)
            *error = listing.error;
        return false;
    }
    relist(folder, listing);
    return true;
}

void FileListBox::relist(const QString &folder, const FolderListing &listing)
{
    // Listing the same folder again keeps the player's choice when the name is still there.
    const QString keep = folder == m_path ? fileName() : QString();
    m_path = folder;
    setNames(listing.names);
    if (!keep.isEmpty())
        selectFileName(keep);
}

void FileListBox::setNames(QStringList names)
{
    m_names = std::move(names);
    m_current = -1;
    m_selected = -1;
    m_dragging = false;
    m_typed.clear();
    if (QAccessible::isActive()) {
        if (auto *list = dynamic_cast<AccessibleFileList *>(
                QAccessible::queryAccessibleInterface(this)))
            list->forgetLines();
        QAccessibleEvent reordered(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reordered);
    }
    layOutLines();
    update();
}

QString FileListBox::fileName() const
{
    return m_selected < 0 ? QString() : m_names.at(m_selected);
}

bool FileListBox::selectFileName(const QString &name)
{
    const qsizetype row = m_names.indexOf(name);
    if (row < 0)
        return false;
    moveTo(int(row));
    return true;
}

void FileListBox::setPlaceholderText(const QString &text)
{
    m_placeholder = text;
    setAccessibleDescription(text);
    update();
}

void FileListBox::selectRow(int row)
{
    if (row < 0 || row >= count())
        return;
    moveTo(row);
}

QString FileListBox::lineText(int row) const
{
    // A name that is not valid text shows a replacement mark where its odd bytes are.
    return row < 0 || row >= count() ? QString() : displayName(m_names.at(row));
}

int FileListBox::topRow() const
{
    return m_bar->value();
}

int FileListBox::pageRows() const
{
    return qMax(1, contentsRect().height() / m_lineHeight);
}

QRect FileListBox::linesRect() const
{
    QRect lines = contentsRect();
    if (!m_bar->isHidden())
        lines.setRight(m_bar->geometry().left() - 1);
    return lines;
}

QRect FileListBox::lineRect(int row) const
{
    const QRect lines = linesRect();
    if (row < topRow() || row >= count())
        return {};
    const QRect line(lines.left(), lines.top() + (row - topRow()) * m_lineHeight, lines.width(),
                     m_lineHeight);
    return line.top() > lines.bottom() ? QRect() : line;
}

int FileListBox::lineAt(QPoint at) const
{
    return linesRect().contains(at) ? rowAt(at.y()) : -1;
}

int FileListBox::rowAt(int y) const
{
    const QRect lines = linesRect();
    if (y < lines.top() || y > lines.bottom())
        return -1;
    const int row = topRow() + (y - lines.top()) / m_lineHeight;
    return row < count() ? row : -1;
}

QSize FileListBox::sizeHint() const
{
    return {256, 192}; // as a list view asks for
}

void FileListBox::initLineOption(QStyleOptionViewItem *option) const
{
    // As a list view with one column of text prepares its lines for the style: the selection is
    // drawn in the active colours only while the list has the focus.
    option->initFrom(this);
    option->state &= ~(QStyle::State_MouseOver | QStyle::State_HasFocus);
    if (!hasFocus())
        option->state &= ~QStyle::State_Active;
    if (option->state & QStyle::State_Enabled)
        option->palette.setCurrentColorGroup(QPalette::Normal);
    option->font = font();
    const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    option->decorationSize = QSize(icon, icon);
    option->decorationPosition = QStyleOptionViewItem::Left;
    option->decorationAlignment = Qt::AlignCenter;
    option->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option->textElideMode = Qt::ElideRight;
    option->showDecorationSelected = style()->styleHint(QStyle::SH_ItemView_ShowDecorationSelected,
                                                        nullptr, this);
    option->locale = locale();
    option->locale.setNumberOptions(QLocale::OmitGroupSeparator);
    option->widget = this;
    option->features = QStyleOptionViewItem::HasDisplay;
}

void FileListBox::layOutLines()
{
    // Every line is as high as the style makes the first one, as in a list of uniform lines.
    QStyleOptionViewItem option;
    initLineOption(&option);
    option.text = m_names.isEmpty() ? QStringLiteral("M") : lineText(0);
    m_lineHeight = qMax(
        1, style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height());
    // The scroll bar moves a line at a time; at its end the last line is the last one shown
    // whole. It is there only when the lines do not all fit.
    const QRect contents = contentsRect();
    const int page = pageRows();
    const int last = qMax(0, count() - page);
    const int width = m_bar->sizeHint().width();
    m_bar->setGeometry(contents.right() - width + 1, contents.top(), width, contents.height());
    m_bar->setPageStep(page);
    m_bar->setRange(0, last);
    m_bar->setVisible(last > 0);
}

void FileListBox::scrollTo(int row)
{
    if (row < topRow())
        m_bar->setValue(row);
    else if (row >= topRow() + pageRows())
        m_bar->setValue(row - pageRows() + 1);
}

void FileListBox::setCurrent(int row)
{
    if (row == m_current)
        return;
    m_current = row;
    update();
    if (hasFocus())
        tellScreenReader(this, QAccessible::Focus, row);
}

void FileListBox::setSelected(int row)
{
    if (row == m_selected)
        return;
    m_selected = row;
    update();
    tellScreenReader(this, QAccessible::Selection, row);
}

void FileListBox::moveTo(int row)
{
    setCurrent(row);
    setSelected(row);
    scrollTo(row);
}

void FileListBox::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        layOutLines();
    QFrame::changeEvent(event);
}

void FileListBox::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    layOutLines();
}

void FileListBox::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect lines = linesRect();
    painter.setClipRect(lines & event->rect());
    if (m_names.isEmpty()) {
        if (m_placeholder.isEmpty())
            return;
        painter.setPen(palette().color(QPalette::PlaceholderText));
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        const int margin = fontMetrics().averageCharWidth() / 2 + 1;
        painter.drawText(QRectF(lines.adjusted(margin, margin, -margin, -margin)), m_placeholder,
                         option);
        return;
    }
    QStyleOptionViewItem option;
    initLineOption(&option);
    const QStyle::State state = option.state;
    const bool focus = hasFocus() && m_current >= 0;
    for (int row = topRow(); row < count(); ++row) {
        option.rect = lineRect(row);
        if (option.rect.isEmpty())
            break;
        if (!option.rect.intersects(event->rect()))
            continue;
        option.state = state;
        option.state.setFlag(QStyle::State_Selected, row == m_selected);
        option.state.setFlag(QStyle::State_HasFocus, focus && row == m_current);
        option.text = lineText(row);
        style()->drawControl(QStyle::CE_ItemViewItem, &option, &painter, this);
    }
}

void FileListBox::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Tabbing in marks the first line without selecting it; the first arrow then selects that
    // line instead of moving past it, so a list of one can be chosen from the keyboard.
    if ((key == Qt::Key_Down || key == Qt::Key_Up) && event->modifiers() == Qt::NoModifier
        && m_current >= 0 && m_selected < 0) {
        setSelected(m_current);
        event->accept();
        return;
    }
    // The moves, as far as the first or last line: a page is the lines shown whole less one, so
    // the line left is still in view. With no line marked yet, every move goes to the first.
    const auto moved = [this](int key) -> std::optional<int> {
        const int page = qMax(1, pageRows() - 1);
        switch (key) {
        case Qt::Key_Up:
            return m_current - 1;
        case Qt::Key_Down:
            return m_current + 1;
        case Qt::Key_PageUp:
            return m_current - page;
        case Qt::Key_PageDown:
            return m_current + page;
        case Qt::Key_Home:
            return 0;
        case Qt::Key_End:
            return count() - 1;
        default:
            return std::nullopt;
        }
    };
    if (const std::optional<int> target = moved(key); target && count() > 0) {
        const int row = m_current < 0 ? 0 : qBound(0, *target, count() - 1);
        if (row != m_current) {
            moveTo(row);
            event->accept();
            return;
        }
    }
    const auto modifiers = event->modifiers();
    const bool modified = modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_Select:
        // Space selects the marked line; with Ctrl it takes the selection off again.
        if (m_current >= 0) {
            const bool off = (modifiers & Qt::ControlModifier) && m_selected == m_current;
            setSelected(off ? -1 : m_current);
        }
        if (key == Qt::Key_Space)
            search(event->text());
        event->accept();
        return;
    default:
        break;
    }
    if (event->matches(QKeySequence::Copy)) {
        if (m_current >= 0)
            QGuiApplication::clipboard()->setText(lineText(m_current));
        event->accept();
    } else if (!event->text().isEmpty() && !modified && event->text().at(0).isPrint()) {
        search(event->text());
        event->accept();
    } else {
        // Tab, Enter, Escape and the rest are the window's.
        event->ignore();
    }
}

void FileListBox::search(const QString &typed)
{
    // What is typed within the keyboard's interval adds up to one prefix to look for from the
    // current line on; a new prefix, or the same letter again and again, looks from the line
    // after it.
    const bool goingOn = m_lastTyped.isValid()
                         && m_lastTyped.elapsed() <= QApplication::keyboardInputInterval();
    m_lastTyped.start();
    bool next = false;
    if (typed.isEmpty() || !goingOn) {
        m_typed = typed;
        next = m_current >= 0;
    } else {
        m_typed += typed;
    }
    if (m_typed.size() > 1 && m_typed.count(m_typed.back()) == m_typed.size())
        next = true;
    if (count() == 0 || m_typed.isEmpty())
        return;
    const int start = m_current < 0 ? 0 : (next ? (m_current + 1) % count() : m_current);
    for (int i = 0; i < count(); ++i) {
        const int row = (start + i) % count();
        if (lineText(row).startsWith(m_typed, Qt::CaseInsensitive)) {
            moveTo(row);
            return;
        }
    }
}

void FileListBox::mousePressEvent(QMouseEvent *event)
{
    // A press of any button on a line marks and selects it without scrolling (Ctrl on the
    // selected line takes the selection off); a press below the last line takes the selection
    // off and leaves the mark where it is; a press on the frame does nothing.
    const QPoint at = event->position().toPoint();
    if (!linesRect().contains(at))
        return;
    const int row = rowAt(at.y());
    m_dragging = row >= 0 && event->button() == Qt::LeftButton;
    if (row < 0) {
        setSelected(-1);
        return;
    }
    const bool off = (event->modifiers() & Qt::ControlModifier) && row == m_selected;
    setCurrent(row);
    setSelected(off ? -1 : row);
}

void FileListBox::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging || !(event->buttons() & Qt::LeftButton))
        return;
    // Dragging takes the selection along; past either end the list scrolls a line at a time.
    const QRect lines = linesRect();
    const int y = event->position().toPoint().y();
    int row = rowAt(y);
    if (y < lines.top())
        row = qMax(0, topRow() - 1);
    else if (y > lines.bottom())
        row = qMin(count() - 1, topRow() + pageRows());
    if (row < 0)
        return;
    setCurrent(row);
    setSelected(row);
    if (y < lines.top() || y > lines.bottom())
        scrollTo(row);
}

void FileListBox::wheelEvent(QWheelEvent *event)
{
    // The wheel turns the scroll bar, which moves a few lines a notch as the system says.
    QCoreApplication::sendEvent(m_bar, event);
}

void FileListBox::focusInEvent(QFocusEvent *event)
{
    QFrame::focusInEvent(event);
    // The first line takes the focus mark with the focus (unless a click gives it, which marks
    // its own line), so that the arrows start from it.
    if (m_current < 0 && count() > 0 && event->reason() != Qt::MouseFocusReason)
        setCurrent(0);
    update();
}

void FileListBox::focusOutEvent(QFocusEvent *event)
{
    QFrame::focusOutEvent(event);
    m_dragging = false;
    update();
}

} // namespace quorvel::controls
