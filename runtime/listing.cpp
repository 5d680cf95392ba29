#include "runtime/listing.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#ifndef Q_OS_WIN
#  include <cerrno>
#  include <dirent.h>
#  include <sys/stat.h>
#endif

namespace quorvel::runtime {

Wildcard::Wildcard(const QString &pattern)
    : m_pattern(pattern)
{
    for (const QString &piece : pattern.split(u';', Qt::SkipEmptyParts)) {
        const QString text = piece.trimmed();
        if (text.isEmpty())
            continue;
        const auto wild = [](QStringView s) { return s.contains(u'*') || s.contains(u'?'); };
        if (text == u"*" || text == u"*.*")
            m_parts.append({text, Part::Any});
        else if (text.startsWith(u'*') && !wild(QStringView(text).mid(1)))
            m_parts.append({text.mid(1), Part::Suffix});
        else if (!wild(text))
            m_parts.append({text, Part::Exact});
        else
            m_parts.append({text, Part::General});
    }
}

bool Wildcard::matches(QStringView name) const
{
    for (const Part &part : m_parts) {
        switch (part.kind) {
        case Part::Any:
            return true;
        case Part::Suffix:
            if (name.endsWith(part.text, Qt::CaseInsensitive))
                return true;
            break;
        case Part::Exact:
            if (name.compare(part.text, Qt::CaseInsensitive) == 0)
                return true;
            break;
        case Part::General:
            if (matchGeneral(part.text, name))
                return true;
            break;
        }
    }
    return false;
}

// Iterative matching with one backtrack point: linear in practice, never exponential.
bool Wildcard::matchGeneral(QStringView pattern, QStringView name)
{
    qsizetype p = 0, n = 0, star = -1, resume = 0;
    const auto same = [](QChar a, QChar b) { return a.toCaseFolded() == b.toCaseFolded(); };
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || (pattern[p] != u'*' && same(pattern[p], name[n])))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            resume = n;
        } else if (star >= 0) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

void sortNames(QStringList &names)
{
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
}

#ifdef Q_OS_WIN

FolderListing listFiles(const QString &folder, const Wildcard &pattern)
{
    FolderListing result;
    const QFileInfo info(folder);
    if (!info.isDir()) {
        result.error = info.exists() ? QStringLiteral("Not a folder")
                                     : QStringLiteral("No such folder");
        return result;
    }
    if (!info.isReadable()) {
        result.error = QStringLiteral("Access is denied");
        return result;
    }
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (pattern.matches(name))
            result.names.append(name);
    }
    sortNames(result.names);
    result.ok = true;
    return result;
}

#else

FolderListing listFiles(const QString &folder, const Wildcard &pattern)
{
    FolderListing result;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        result.error = qt_error_string(errno);
        return result;
    }
    const int dirFd = ::dirfd(dir);
    int readError = 0;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            readError = errno;
            break;
        }
        const unsigned char type = entry->d_type;
        if (type != DT_REG && type != DT_LNK && type != DT_UNKNOWN)
            continue;
        const QString name = QFile::decodeName(entry->d_name);
        if (!pattern.matches(name))
            continue;
        if (type != DT_REG) {
            // A link counts when it leads to a regular file; DT_UNKNOWN needs a look too.
            struct stat st;
            if (::fstatat(dirFd, entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
                continue;
        }
        result.names.append(name);
    }
    ::closedir(dir);
    if (readError != 0) {
        result.names.clear();
        result.error = qt_error_string(readError);
        return result;
    }
    sortNames(result.names);
    result.ok = true;
    return result;
}

#endif

} // namespace quorvel::runtime
