#include "runtime/volumes.h"

#include "runtime/folderentries.h"
#include "runtime/paths.h"

#include <QStorageInfo>

#ifdef Q_OS_WIN
#  include <qt_windows.h>
#endif

#include <algorithm>

namespace quorvel::runtime {

namespace {

// Both in clean '/' form. "/media/usb" holds "/media/usb/maps" but not "/media/usb2".
bool holds(const QString &root, const QString &path)
{
    if (!path.startsWith(root, pathCase))
        return false;
    return path.size() == root.size() || root.endsWith(u'/') || path.at(root.size()) == u'/';
}

} // namespace

#ifdef Q_OS_WIN

QList<Volume> listVolumes()
{
    // Asking an empty drive for its label must not make the system ask for a disk.
    const detail::CriticalErrorsQuiet quiet;
    QList<Volume> volumes;
    const DWORD letters = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if (!(letters & (DWORD(1) << i)))
            continue;
        const QChar letter(u'A' + i);
        const QString root = letter + QStringLiteral(":\\");
        // "c:", and the volume's label where it has one. A drive that is not ready (an empty
        // card reader or DVD drive) has none to give, and is listed all the same.
        QString text = letter.toLower() + u':';
        wchar_t label[MAX_PATH + 1] = {};
        if (GetVolumeInformationW(reinterpret_cast<const wchar_t *>(root.utf16()), label,
                                  DWORD(std::size(label)), nullptr, nullptr, nullptr, nullptr, 0)
            && label[0] != 0)
            text += QStringLiteral(" [") + QString::fromWCharArray(label) + u']';
        volumes.append({letter + QStringLiteral(":/"), text});
    }
    return volumes;
}

#else

QList<Volume> listVolumes()
{
    QList<Volume> volumes;
    const QList<QStorageInfo> mounted = QStorageInfo::mountedVolumes();
    for (const QStorageInfo &volume : mounted) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        const QString root = volume.rootPath();
        if (!isShownVolume(root, volume.fileSystemType()))
            continue;
        // Containers mount single files (/etc/hosts and the like); only folders can be browsed.
        if (!isFolder(root))
            continue;
        // Mounted twice at one place, the later mount is the one that shows.
        volumes.removeIf([&](const Volume &known) { return known.root == root; });
        QString text = root;
        const QString name = volume.name();
        if (!name.isEmpty() && name != root)
            text += QStringLiteral(" [") + name + u']';
        volumes.append({root, text});
    }
    // Without /proc the mount table cannot be read; the root is there all the same.
    if (std::none_of(volumes.cbegin(), volumes.cend(),
                     [](const Volume &v) { return v.root == u"/"; }))
        volumes.append({QStringLiteral("/"), QStringLiteral("/")});
    std::sort(volumes.begin(), volumes.end(), [](const Volume &a, const Volume &b) {
        const int folded = a.root.compare(b.root, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a.root < b.root;
    });
    return volumes;
}

#endif

QStringList rootsOf(const QList<Volume> &volumes)
{
    QStringList roots;
    roots.reserve(volumes.size());
    for (const Volume &volume : volumes)
        roots.append(volume.root);
    return roots;
}

QString currentFolderOn(const QString &root)
{
#ifdef Q_OS_WIN
    // Each drive has a current directory of its own.
    return currentDirectoryOn(root);
#else
    // One current directory for the process: the volume that holds it starts there, every other
    // volume at its root.
    const QString target = slashPath(root);
    QStringList roots = rootsOf(listVolumes());
    // Asked about a volume the list leaves out, the current directory may still lie on it.
    if (!roots.contains(target, pathCase))
        roots.append(target);
    const QString current = slashPath(currentDirectory());
    const QString holder = rootHolding(current, roots);
    if (!holder.isEmpty() && slashPath(holder).compare(target, pathCase) == 0) {
        // A current directory deleted since gives way to the nearest folder still there.
        const QString nearest = nearestExistingFolder(current);
        return nearest.isEmpty() ? nativePath(current) : nearest;
    }
    return nativePath(target);
#endif
}

bool isShownVolume(const QString &rootPath, const QByteArray &fileSystemType)
{
    const QString root = slashPath(rootPath);
    // Whatever the root is (overlay in a container, squashfs on a live system), the player's
    // files are there.
    if (root == u"/")
        return true;
    // The kernel's and the init system's own places. /run/media/<user>/<disk> is an exception:
    // that is where udisks mounts USB sticks on Fedora, Arch and others.
    static const QString systemPlaces[] = {QStringLiteral("/proc"), QStringLiteral("/sys"),
                                           QStringLiteral("/dev"), QStringLiteral("/run")};
    for (const QString &place : systemPlaces) {
        if (!holds(place, root))
            continue;
        const QString media = QStringLiteral("/run/media");
        if (place == u"/run" && holds(media, root) && root != media)
            break;
        return false;
    }
    // File systems with no files of the player's in them: kernel interfaces, automount
    // triggers (the real mount replaces them once used), snap and container layers.
    static const QByteArray pseudo[] = {"proc",        "sysfs",
                                        "devtmpfs",    "devpts",
                                        "cgroup",      "cgroup2",
                                        "securityfs",  "debugfs",
                                        "tracefs",     "pstore",
                                        "bpf",         "mqueue",
                                        "hugetlbfs",   "configfs",
                                        "fusectl",     "autofs",
                                        "binfmt_misc", "efivarfs",
                                        "rpc_pipefs",  "nsfs",
                                        "selinuxfs",   "nfsd",
                                        "overlay",     "squashfs",
                                        "fuse.lxcfs",  "fuse.gvfsd-fuse",
                                        "fuse.portal"};
    if (std::find(std::begin(pseudo), std::end(pseudo), fileSystemType) != std::end(pseudo))
        return false;
    // Memory file systems are scratch space for the system and for sandboxes (/dev/shm,
    // /run/user, a container's private mounts), with one exception: /tmp is its own tmpfs on
    // many systems, and downloaded maps often get unpacked there.
    if (fileSystemType == "tmpfs" || fileSystemType == "ramfs")
        return root == u"/tmp";
    return true;
}

QString rootHolding(const QString &path, const QStringList &roots)
{
    const QString target = slashPath(path);
    QString best;
    qsizetype bestLength = -1;
    for (const QString &root : roots) {
        const QString clean = slashPath(root);
        if (clean.size() > bestLength && holds(clean, target)) {
            best = root;
            bestLength = clean.size();
        }
    }
    return best;
}

} // namespace quorvel::runtime
