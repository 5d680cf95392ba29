// The directory list: the path from the root down to one folder, then that folder's subfolders.
// A folder name cut short shows in whole as its line's tooltip.
#pragma once

#include "controls/listboxview.h"

#include <QAbstractListModel>
#include <QIcon>
#include <QTimer>

namespace quorvel::controls {

// One line per folder: the current folder's ancestors from the root down, the current folder,
// then its subfolders one step deeper.
class FolderLineModel final : public QAbstractListModel {
public:
    enum Role {
        PathRole = Qt::UserRole + 1, // the line's folder, native form
        LevelRole,                   // how many steps the line is indented; the root is 0
    };
    struct Line {
        QString text; // the folder's name, or the root's own path
        QString path; // the folder with '/' separators, as QDir keeps it
        int level = 0;
        bool open = false; // an ancestor or the current folder
    };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    void setLines(QList<Line> lines);
    const QList<Line> &lines() const { return m_lines; }
    void setIcons(const QIcon &open, const QIcon &closed);

private:
    // What a screen reader says after a line's name: which kind of line it is, and its level.
    QString description(int row) const;

    QList<Line> m_lines;
    QIcon m_openIcon;
    QIcon m_closedIcon;
};

class DirListBox : public ListBoxView {
    Q_OBJECT
public:
    explicit DirListBox(QWidget *parent = nullptr);

    // The folder shown, native form: no trailing separator except at a root. Empty until the
    // first setPath that succeeds.
    QString path() const;

    // Lists `folder`, made absolute and clean, and makes its line the current one. When it cannot
    // be listed, returns false with the system's reason through `error` and leaves the list, its
    // selection and path() as they were. Emits changed() only when the folder is another one.
    bool setPath(const QString &folder, QString *error = nullptr);
    // Like setPath, but a folder that is gone gives way to the nearest one above it that is still
    // there, so the list always shows a folder to go on from.
    bool setPathOrNearest(const QString &folder, QString *error = nullptr);

signals:
    void changed();
    // The player opened a line whose folder cannot be listed (gone, or not readable); the list
    // stays on the folder it showed. `folder` is in native form.
    void openFailed(const QString &folder, const QString &reason);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    // When the folder shown has been deleted or moved away, moves to the nearest one still there.
    void leaveIfGone();
    void openLine(const QModelIndex &index);
    void showCurrentLine();
    void takeIconsFromStyle();

    FolderLineModel m_model;
    // While the list is on screen, it looks every second whether its folder is still there: file
    // change notification is not to be had on every file system (network shares, sandboxes).
    QTimer m_stillThere;
    QString m_path; // '/' form
    int m_currentRow = -1;
};

} // namespace quorvel::controls
