// A drive letter of the test's own (Windows only), as `subst` makes one: it shows the folder it
// is given, and a drive whose folder does not exist cannot be read at all, like an empty card
// reader. The letter goes again with the fixture.
#pragma once

#include <QDir>
#include <QString>

#include <qt_windows.h>

class SubstDrive {
public:
    explicit SubstDrive(const QString &folder)
    {
        const DWORD used = GetLogicalDrives();
        for (char letter = 'Y'; letter >= 'P'; --letter) {
            if (used & (DWORD(1) << (letter - 'A')))
                continue;
            const QString name = QChar::fromLatin1(letter) + QStringLiteral(":");
            const QString target = QDir::toNativeSeparators(folder);
            if (DefineDosDeviceW(0, reinterpret_cast<const wchar_t *>(name.utf16()),
                                 reinterpret_cast<const wchar_t *>(target.utf16()))) {
                m_name = name;
                break;
            }
        }
    }
    ~SubstDrive()
    {
        if (!m_name.isEmpty())
            DefineDosDeviceW(DDD_REMOVE_DEFINITION,
                             reinterpret_cast<const wchar_t *>(m_name.utf16()), nullptr);
    }
    SubstDrive(const SubstDrive &) = delete;
    SubstDrive &operator=(const SubstDrive &) = delete;

    bool isValid() const { return !m_name.isEmpty(); }
    // "Q:\"
    QString root() const { return m_name + u'\\'; }
    // "q:", as the drive list shows it.
    QString listed() const { return m_name.toLower(); }

private:
    QString m_name;
};
