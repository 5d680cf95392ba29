// A list of the files in one folder that match a pattern, with one selectable name: a QListView
// over the names, as the folder list beside it is. A name cut short shows in whole as its line's
// tooltip.
#pragma once

#include "controls/listboxview.h"
#include "runtime/listing.h"

#include <QAbstractListModel>
#include <QFutureWatcher>
#include <QStringList>

namespace quorvel::controls {

// The names as listed, one a line; a line shows its name with a replacement mark for the bytes
// that are not text, and the name itself is kept for the game.
class FileNameModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    void setNames(QStringList names);
    const QStringList &names() const { return m_names; }

private:
    QStringList m_names;
};

class FileListBox : public ListBoxView {
    Q_OBJECT
public:
    explicit FileListBox(QWidget *parent = nullptr);

    // Setting another pattern lists the current folder again.
    void setPattern(const QString &pattern);
    QString pattern() const { return m_pattern.pattern(); }

    // Lists `folder` afresh. Listing the same folder again keeps the selection and what is in
    // view, so that a click that brought the window to the front lands on the line it pointed at.
    // When it cannot be listed the list is emptied, path() keeps the last folder that could be,
    // and the system's reason is returned through `error`.
    bool setPath(const QString &folder, QString *error = nullptr);
    QString path() const { return m_path; }
    // Lists `folder` afresh as setPath() does, but reads it on another thread: the lines stay as
    // they are, and answer, until it has been read, then change as setPath() changes them and
    // listed() says so. A folder of half a million maps takes seconds to read, and the window
    // must answer meanwhile. Another listing started before it ends takes its place.
    void listInBackground(const QString &folder);
    bool isListing() const { return m_pending; }

    // The selected name without its folder, or "" when nothing is selected: the line the
    // keyboard is on (the focus mark) does not count unless it is selected.
    QString fileName() const;
    QStringList fileNames() const { return m_model.names(); }

    // A line shown in the empty list, for telling why it is empty.
    void setPlaceholderText(const QString &text);

    // The lines by number, from 0; -1 is none.
    int count() const { return int(m_model.names().size()); }
    int selectedRow() const;
    int currentRow() const { return currentIndex().row(); }
    // The first line shown.
    int topRow() const;
    // What line `row` shows.
    QString lineText(int row) const;

signals:
    // A listing in the background has ended: `folder` is listed, or could not be (`error`).
    void listed(const QString &folder, bool ok, const QString &error);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void relist(const QString &folder, const runtime::FolderListing &listing);

    FileNameModel m_model;
    QFutureWatcher<runtime::FolderListing> m_listing;
    QString m_listingFolder;
    bool m_pending = false; // a listing in the background, not yet shown
    runtime::Wildcard m_pattern;
    QString m_path;
    QString m_placeholder;
};

} // namespace quorvel::controls
