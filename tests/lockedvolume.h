// A mounted volume that the player cannot read, for Linux: like a disk whose root admits nobody,
// it is in the mount table and its root is a folder, but its contents cannot be listed.
//
// Made as root: a folder of the build tree (on a disk, whose kind the drive list shows), without
// any rights, mounted once more at `mountPoint`, in a mount namespace of this thread's own so
// that nothing else on the machine sees it. While the object lives, the thread has given up
// root's right to read any folder (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH), so that the folder's
// rights apply to it as to a player. Afterwards all is as it was.
#pragma once

#include "runtime/volumes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

class LockedVolume {
public:
    explicit LockedVolume(const QString &mountPoint)
        : m_source(QCoreApplication::applicationDirPath() + QStringLiteral("/volume-XXXXXX"))
        , m_mountPoint(QDir::cleanPath(mountPoint))
    {
        if (::geteuid() != 0) {
            m_whyNot = QStringLiteral("needs root to mount a volume");
            return;
        }
        if (!m_source.isValid() || !QDir().mkpath(m_mountPoint)) {
            m_whyNot = QStringLiteral("cannot make the folders");
            return;
        }
        m_namespace = ::open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC);
        if (m_namespace < 0 || ::unshare(CLONE_NEWNS) != 0
            || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            m_whyNot = failed("cannot have a mount namespace of its own");
            return;
        }
        const QByteArray source = QFile::encodeName(m_source.path());
        const QByteArray target = QFile::encodeName(m_mountPoint);
        if (::mount(source.constData(), target.constData(), nullptr, MS_BIND, nullptr) != 0) {
            m_whyNot = failed("cannot mount");
            return;
        }
        m_mounted = true;
        // The drive list leaves out some kinds of file system (overlay, tmpfs), which a build
        // tree may be on.
        if (!quorvel::runtime::rootsOf(quorvel::runtime::listVolumes()).contains(m_mountPoint)) {
            m_whyNot = QStringLiteral("the drive list leaves out the build tree's kind of volume");
            return;
        }
        if (::chmod(target.constData(), 0) != 0 || !setReadAny(false)) {
            m_whyNot = failed("cannot take the rights away");
            return;
        }
        m_locked = true;
    }
    ~LockedVolume()
    {
        if (m_locked)
            setReadAny(true);
        const QByteArray target = QFile::encodeName(m_mountPoint);
        if (m_mounted) {
            ::chmod(target.constData(), 0700);
            ::umount2(target.constData(), MNT_DETACH);
        }
        if (m_namespace >= 0) {
            ::setns(m_namespace, CLONE_NEWNS);
            ::close(m_namespace);
        }
    }
    LockedVolume(const LockedVolume &) = delete;
    LockedVolume &operator=(const LockedVolume &) = delete;

    bool isValid() const { return m_locked; }
    // Why it could not be made, for a skip.
    QString whyNot() const { return m_whyNot; }
    // The volume's root, as the drive list names it.
    QString root() const { return m_mountPoint; }

private:
    static QString failed(const char *what)
    {
        return QString::fromLatin1(what) + QStringLiteral(": ")
               + QString::fromLocal8Bit(std::strerror(errno));
    }
    // Gives root's rights to read and enter any folder up, or takes them back, for this thread.
    static bool setReadAny(bool may)
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
        if (::syscall(SYS_capget, &header, data) != 0)
            return false;
        const __u32 bits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
        if (may)
            data[0].effective |= bits & data[0].permitted;
        else
            data[0].effective &= ~bits;
        return ::syscall(SYS_capset, &header, data) == 0;
    }

    QTemporaryDir m_source;
    QString m_mountPoint;
    QString m_whyNot;
    int m_namespace = -1;
    bool m_mounted = false;
    bool m_locked = false;
};
