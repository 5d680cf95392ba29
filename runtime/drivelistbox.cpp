#include "runtime/drivelistbox.h"

#include "runtime/folderentries.h"
#include "runtime/paths.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QSignalBlocker>
#include <QStorageInfo>

#ifdef Q_OS_WIN
#  include <qt_windows.h>
#endif

#include <algorithm>

namespace quorvel::runtime {

namespace {

// Qt names a combo box after what it shows on Linux ("/"); a screen reader should hear what the
// list is, its accessible name, and the drive as its value. Otherwise as Qt's own: the drop-down
// list as its child, and an action to open it.
class AccessibleDriveList final : public QAccessibleWidget {
public:
    explicit AccessibleDriveList(QComboBox *box)
        : QAccessibleWidget(box, QAccessible::ComboBox)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return box()->currentText();
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return 1; }

    QAccessibleInterface *child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && child->object() == box()->view() ? 0 : -1;
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &actionName) override
    {
        if (actionName != showMenuAction() && actionName != pressAction()) {
            QAccessibleWidget::doAction(actionName);
            return;
        }
        if (box()->view()->isVisible())
            box()->hidePopup();
        else
            box()->showPopup();
    }

private:
    QComboBox *box() const { return static_cast<QComboBox *>(widget()); }
};

QAccessibleInterface *accessibleDriveList(const QString &className, QObject *object)
{
    if (className == QLatin1StringView(DriveListBox::staticMetaObject.className()))
        return new AccessibleDriveList(static_cast<QComboBox *>(object));
    return nullptr;
}

struct Volume {
    QString root; // '/' form, as QStorageInfo gives it
    QString text;
    bool operator==(const Volume &) const = default;
};

// Both in clean '/' form. "/media/usb" holds "/media/usb/maps" but not "/media/usb2".
bool holds(const QString &root, const QString &path)
{
    if (!path.startsWith(root, pathCase))
        return false;
    return path.size() == root.size() || root.endsWith(u'/') || path.at(root.size()) == u'/';
}

#ifdef Q_OS_WIN

QList<Volume> readVolumes()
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

QList<Volume> readVolumes()
{
    QList<Volume> volumes;
    const QList<QStorageInfo> mounted = QStorageInfo::mountedVolumes();
    for (const QStorageInfo &volume : mounted) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        const QString root = volume.rootPath();
        if (!DriveListBox::isShownVolume(root, volume.fileSystemType()))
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

} // namespace

DriveListBox::DriveListBox(QWidget *parent)
    : QComboBox(parent)
{
    static const bool accessible = (QAccessible::installFactory(accessibleDriveList), true);
    Q_UNUSED(accessible);
    // activated() comes from the player only, by mouse, keyboard or wheel; setCurrentIndex()
    // from our own code does not send it.
    connect(this, &QComboBox::activated, this, [this](int) {
        const QString root = selectedRoot();
        if (root == m_picked)
            return;
        m_picked = root;
        emit driveChanged();
    });
    refresh();
}

QString DriveListBox::selectedRoot() const
{
    return currentIndex() >= 0 ? itemData(currentIndex()).toString() : QString();
}

QString DriveListBox::drive() const
{
    return nativePath(selectedRoot());
}

QStringList DriveListBox::drives() const
{
    QStringList roots;
    for (int row = 0; row < count(); ++row)
        roots.append(nativePath(itemData(row).toString()));
    return roots;
}

void DriveListBox::refresh()
{
    const QList<Volume> volumes = readVolumes();
    QList<Volume> shown;
    for (int row = 0; row < count(); ++row)
        shown.append({itemData(row).toString(), itemText(row)});
    if (volumes == shown && currentIndex() >= 0)
        return; // rebuilding would only make an open list flicker

    const QString keep = selectedRoot();
    const QSignalBlocker blocker(this);
    clear();
    for (const Volume &volume : volumes)
        addItem(volume.text, volume.root);
    int row = keep.isEmpty() ? -1 : findData(keep);
    if (row < 0)
        row = findData(rootHolding(currentDirectory(), rootsOf(volumes)));
    setCurrentIndex(row >= 0 ? row : 0);
    m_picked = selectedRoot();
}

void DriveListBox::selectDriveOf(const QString &path)
{
    refresh();
    const QString absolute = absoluteSlashPath(path);
    QStringList roots;
    for (int row = 0; row < count(); ++row)
        roots.append(itemData(row).toString());
    const int row = findData(rootHolding(absolute, roots));
    if (row >= 0 && row != currentIndex()) {
        const QSignalBlocker blocker(this);
        setCurrentIndex(row);
    }
    m_picked = selectedRoot();
}

QString DriveListBox::currentFolderOn(const QString &root)
{
#ifdef Q_OS_WIN
    // Each drive has a current directory of its own.
    return currentDirectoryOn(root);
#else
    // One current directory for the process: the volume that holds it starts there, every other
    // volume at its root.
    const QString target = slashPath(root);
    QStringList roots = rootsOf(readVolumes());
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

bool DriveListBox::isShownVolume(const QString &rootPath, const QByteArray &fileSystemType)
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

QString DriveListBox::rootHolding(const QString &path, const QStringList &roots)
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

void DriveListBox::showPopup()
{
    refresh();
    QComboBox::showPopup();
}

} // namespace quorvel::runtime
