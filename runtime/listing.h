// Listing the files of a folder that match a wildcard pattern.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace quorvel::runtime {

// A pattern such as "*.map" or "duke3d.exe": '*' stands for any run of characters, '?' for one;
// several patterns may be given separated by ';'. Case is ignored.
class Wildcard {
public:
    explicit Wildcard(const QString &pattern = QStringLiteral("*"));
    bool matches(QStringView name) const;
    const QString &pattern() const { return m_pattern; }

private:
    struct Part {
        QString text;
        enum Kind { Any, Suffix, Exact, General } kind;
    };
    static bool matchGeneral(QStringView pattern, QStringView name);

    QString m_pattern;
    QList<Part> m_parts;
};

struct FolderListing {
    bool ok = false;
    QString error;     // the system's reason when !ok
    QStringList names; // names only, without the folder, sorted ignoring case
};

// The regular files in `folder` (and links to them) whose names match `pattern`; hidden files
// (names that begin with a dot, and on Windows those marked hidden or system) are left out.
FolderListing listFiles(const QString &folder, const Wildcard &pattern);

// The file in `folder` that is the program `exe`: `exe` itself, or on a case-sensitive file
// system a file whose name equals it ignoring case. Empty when there is none.
QString findExecutable(const QString &folder, const QString &exe);

// Sorts names the way the lists show them: ignoring case, ties in a fixed order.
void sortNames(QStringList &names);

} // namespace quorvel::runtime
