// A list of the files in one folder that match a pattern, with one selectable name.
#pragma once

#include "runtime/listing.h"

#include <QAbstractListModel>
#include <QListView>

namespace quorvel::runtime {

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

class FileListBox : public QListView {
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
    // Selects `name` if the list holds it.
    bool selectFileName(const QString &name);
    QStringList fileNames() const { return m_model.names(); }

    // A line shown in the empty list, for telling why it is empty.
    void setPlaceholderText(const QString &text);
    QString placeholderText() const { return m_placeholder; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void relist(const QString &folder, const FolderListing &listing);

    FileNameModel m_model;
    Wildcard m_pattern;
    QString m_path;
    QString m_placeholder;
};

} // namespace quorvel::runtime
