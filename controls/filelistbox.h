// A list of the files in one folder that match a pattern, with one selectable name.
//
// It draws and handles its lines itself rather than through Qt's item views: the list of the
// main window is on screen from the first moment, and the model and view machinery would cost
// the start-up its code and its work for one column of names. It looks as a QListView with the
// same settings does, line for line (the style draws each line), and answers the keyboard, the
// mouse and a screen reader as one does.
#pragma once

#include "runtime/listing.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QStringList>

class QScrollBar;
class QStyleOptionViewItem;

namespace quorvel::controls {

class FileListBox : public QFrame {
    Q_OBJECT
public:
    explicit FileListBox(QWidget *parent = nullptr);

    // Setting another pattern lists the current folder again.
    void setPattern(const QString &pattern);
    QString pattern() const { return m_pattern.pattern(); }

    // Lists `folder` afresh. When it cannot be listed the list is emptied, path() keeps the last
    // folder that could be, and the system's reason is returned through `error`.
    bool setPath(const QString &folder, QString *error = nullptr);
    QString path() const { return m_path; }

    // The selected name without its folder, or "" when nothing is selected.
    QString fileName() const;
    // Selects `name` if the list holds it, and scrolls it into view.
    bool selectFileName(const QString &name);
    QStringList fileNames() const { return m_names; }

    // A line shown in the empty list, for telling why it is empty.
    void setPlaceholderText(const QString &text);
    QString placeholderText() const { return m_placeholder; }

    // The lines by number, from 0; -1 is none.
    int count() const { return int(m_names.size()); }
    int selectedRow() const { return m_selected; }
    // The line the keyboard is on (the focus mark), which need not be selected.
    int currentRow() const { return m_current; }
    // Makes `row` the current line and selects it, as a click on it does.
    void selectRow(int row);
    // What line `row` shows: its name, with a replacement mark for bytes that are not text.
    QString lineText(int row) const;
    // The first line shown, the number of lines that fit whole, and where line `row` is drawn
    // (empty when it is not on screen).
    int topRow() const;
    int pageRows() const;
    QRect lineRect(int row) const;
    // The line drawn at `at`, or -1 where none is.
    int lineAt(QPoint at) const;
    QScrollBar *scrollBar() const { return m_bar; }

    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void relist(const QString &folder, const runtime::FolderListing &listing);
    void setNames(QStringList names);
    // The list's part of the frame, without the scroll bar.
    QRect linesRect() const;
    void layOutLines();
    void initLineOption(QStyleOptionViewItem *option) const;
    int rowAt(int y) const;
    void scrollTo(int row);
    void setCurrent(int row);
    void setSelected(int row);
    // Moves the focus mark to `row`, selects it and shows it: what the arrows and clicks do.
    void moveTo(int row);
    // Finds the next line that starts with what was typed, as a list does.
    void search(const QString &typed);

    QStringList m_names;
    runtime::Wildcard m_pattern;
    QString m_path;
    QString m_placeholder;
    QScrollBar *m_bar;
    int m_lineHeight = 1;
    int m_current = -1;
    int m_selected = -1;
    // The left button went down on a line, and dragging moves the selection.
    bool m_dragging = false;
    QString m_typed;
    QElapsedTimer m_lastTyped;
};

} // namespace quorvel::controls
