#include "controls/messageboxes.h"

#include "runtime/sound.h"
#include "runtime/windowsystem.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace quorvel::controls {

using namespace quorvel::runtime;

namespace {

constexpr QChar BreakHere = u'\u200B';  // zero width space: a line may break after it
constexpr QChar NeverBreak = u'\u2060'; // word joiner: no line breaks on either side

bool isSeparator(QChar c)
{
    return c == u'/' || c == u'\\';
}

// One word of a text that holds a path: a line may break after each separator, and nowhere else
// in it. Not inside or after its root ("/", "C:\", the "\\" of a network path), and not before what
// ends the sentence after a closing separator.
QString breakableWord(const QString &word)
{
    static const QRegularExpression rootAtStart(
        QStringLiteral(R"(^[^\w/\\]*([A-Za-z]:[/\\]*|[/\\]+))"));
    const QRegularExpressionMatch root = rootAtStart.match(word);
    const qsizetype rootEnd = root.hasMatch() ? root.capturedEnd() : 0;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, word);
    QString shown;
    shown.reserve(word.size() * 2);
    for (qsizetype at = 0; at < word.size(); ++at) {
        if (at > 0) {
            const auto rest = QStringView(word).mid(at);
            const bool nameFollows = std::any_of(rest.begin(), rest.end(),
                                                 [](QChar c) { return c.isLetterOrNumber(); });
            breaks.setPosition(at);
            if (isSeparator(word[at - 1]) && at > rootEnd && nameFollows)
                shown += BreakHere;
            else if (breaks.isAtBoundary())
                shown += NeverBreak;
        }
        shown += word[at];
    }
    return shown;
}

// `text` with each path in it made to wrap at its separators. Qt's line breaking, by the
// Unicode rules, breaks after "C:" and after a lone "/", and neither after "\" nor after a "/"
// before a digit. A path too long for any line still wraps where the box runs out of room.
QString breakablePaths(const QString &text)
{
    QString shown;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = at;
        while (end < text.size() && !text[end].isSpace())
            ++end;
        const QString word = text.mid(at, end - at);
        shown += std::any_of(word.begin(), word.end(), isSeparator) ? breakableWord(word) : word;
        while (end < text.size() && text[end].isSpace())
            shown += text[end++];
        at = end;
    }
    return shown;
}

// The box is sized for its text; a short text under a longer title would have the frame cut the
// title ("Quo...rror"). Room for the title as frames draw it, bold, beside the frame's icon and
// buttons, each about a title bar high.
int roomForTitle(const QMessageBox &box, int titleBar)
{
    QFont titleFont = box.font();
    titleFont.setBold(true);
    return QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + 5 * titleBar;
}

// Where Qt draws the frame itself (Wayland), it draws the title at 14 pixels, centred across the
// whole width, and cuts it where the three buttons on the right begin, each about as wide as the
// bar is high: their room is wanted on both sides. The frame, and so the bar's height, comes with
// the box's first showing: the box is shown and its title's room widened before its first frame
// is drawn.
void showWideForWaylandTitle(QMessageBox &box, QSpacerItem &titleRoom)
{
    // Modal as exec() would make it, which it cannot once the box is up.
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    const int titleBar = box.windowHandle()->frameMargins().top();
    QFont decoration = box.font();
    decoration.setPixelSize(14);
    const int wanted = std::max(roomForTitle(box, titleBar),
                                QFontMetrics(decoration).horizontalAdvance(box.windowTitle())
                                    + 2 * 3 * titleBar);
    if (titleRoom.sizeHint().width() < wanted) {
        titleRoom.changeSize(wanted, 0);
        box.layout()->invalidate();
    }
}

// Some window managers (openbox) give every dialog a minimise button, whatever its hints say.
// A modal box minimised leaves the player an empty screen, as its window goes with it: the box
// comes back at once.
class StaysUp final : public QObject {
public:
    explicit StaysUp(QMessageBox &box)
        : QObject(&box)
        , m_box(box)
    {
        box.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::WindowStateChange && m_box.isMinimized())
            QTimer::singleShot(0, this, [this] {
                m_box.setWindowState(m_box.windowState() & ~Qt::WindowMinimized);
                m_box.show();
                m_box.activateWindow();
            });
        return false;
    }

private:
    QMessageBox &m_box;
};

} // namespace

void beep()
{
    if (!playSystemBeep())
        QApplication::beep();
}

void SystemMessageBoxes::show(QWidget *parent, const QString &text, const QString &title,
                              MessageIcon icon, const QString &detail)
{
    beep();
    QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
    if (icon == MessageIcon::Information)
        boxIcon = QMessageBox::Information;
    else if (icon == MessageIcon::Warning)
        boxIcon = QMessageBox::Warning;
    // Qt asks for a title and a close button alone; closing the box is its one answer, OK.
    QMessageBox box(boxIcon, title, breakablePaths(text), QMessageBox::Ok, parent);
    box.setEscapeButton(QMessageBox::Ok);
    new StaysUp(box);
    // The windows' faces, where the system's message face may be missing (Tahoma in a bare
    // Wine) and would give serifs.
    if (runtime::boxesTakeWindowFaces()) {
        QFont font = box.font();
        font.setFamilies(parent ? parent->window()->font().families() : runtime::windowFaces());
        box.setFont(font);
    }
    // Paths and what a game wrote are shown as they are, never read as markup: the text as
    // plain text, the detail as the rich text that shows it literally.
    box.setTextFormat(Qt::PlainText);
    if (!detail.isEmpty())
        box.setInformativeText(Qt::convertFromPlainText(breakablePaths(detail)));
    const int titleBar = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        auto *titleRoom = new QSpacerItem(roomForTitle(box, titleBar), 0);
        grid->addItem(titleRoom, grid->rowCount(), 0, 1, grid->columnCount());
        if (QGuiApplication::platformName() == u"wayland")
            showWideForWaylandTitle(box, *titleRoom);
    }
    box.exec();
}

} // namespace quorvel::controls
