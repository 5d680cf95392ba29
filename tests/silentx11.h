// Displays that take every connection and never answer.
//
// An X display that takes every connection and never answers, as a stale ssh -X leaves one: a
// socket listening where X clients look for display N, /tmp/.X11-unix/XN, on the first number
// that no server uses. Removed again when the fixture goes.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstddef>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// A Unix socket that takes every connection and never answers: listening at a path once
// listenAt() has succeeded, and removed again when it goes.
class SilentSocket {
public:
    SilentSocket() = default;
    ~SilentSocket()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
            ::unlink(m_path.constData());
        }
    }
    SilentSocket(const SilentSocket &) = delete;
    SilentSocket &operator=(const SilentSocket &) = delete;

    // False when the path is too long, taken, or the socket cannot listen there.
    bool listenAt(const QByteArray &path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (m_fd >= 0 || size_t(path.size()) >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
            || ::listen(fd, 16) != 0) {
            ::close(fd);
            return false;
        }
        m_fd = fd;
        m_path = path;
        return true;
    }
    bool listening() const { return m_fd >= 0; }

private:
    int m_fd = -1;
    QByteArray m_path;
};

class SilentX11Display {
public:
    SilentX11Display()
    {
        const QByteArray folder = "/tmp/.X11-unix";
        if (!QFile::exists(QString::fromLatin1(folder)) && ::mkdir(folder.constData(), 01777) == 0)
            ::chmod(folder.constData(), 01777);
        for (int number = 90; number < 200 && !m_socket.listening(); ++number) {
            const QByteArray path = folder + "/X" + QByteArray::number(number);
            if (QFile::exists(QString::fromLatin1(path)) || abstractSocketInUse(path))
                continue;
            if (m_socket.listenAt(path))
                m_display = ':' + QByteArray::number(number);
        }
    }

    bool listening() const { return m_socket.listening(); }
    // ":N", for DISPLAY.
    const QByteArray &display() const { return m_display; }

private:
    // Linux's X servers also listen on an abstract socket of the same name, which clients try
    // first.
    static bool abstractSocketInUse(const QByteArray &path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, path.constData(), size_t(path.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return true;
        const bool inUse = ::connect(
                               fd, reinterpret_cast<const sockaddr *>(&address),
                               socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(path.size())))
                           == 0;
        ::close(fd);
        return inUse;
    }

    SilentSocket m_socket;
    QByteArray m_display;
};

// A Wayland compositor's socket at `path` that takes every connection and never answers, as a
// compositor that hangs leaves one. Removed again when the fixture goes.
class SilentWaylandDisplay {
public:
    explicit SilentWaylandDisplay(const QByteArray &path) { m_socket.listenAt(path); }

    bool listening() const { return m_socket.listening(); }

private:
    SilentSocket m_socket;
};

// Two files in `folder` that XAUTHORITY may name and that are no cookie file: a FIFO, which no
// writer ever ends, and a sparse file of 2 GiB. In a list of arguments or variables, <pipe> and
// <huge> stand for them.
struct HangingAuthorities {
    explicit HangingAuthorities(const QString &folder)
        : pipe(QDir(folder).filePath(QStringLiteral("pipe")))
        , huge(QDir(folder).filePath(QStringLiteral("huge")))
    {
        QFile sparse(huge);
        made = ::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0
               && sparse.open(QIODevice::WriteOnly) && sparse.resize(qint64(2) << 30);
    }
    void fillIn(QStringList &list) const
    {
        list.replaceInStrings(QStringLiteral("<pipe>"), pipe);
        list.replaceInStrings(QStringLiteral("<huge>"), huge);
    }

    QString pipe;
    QString huge;
    bool made = false;
};
