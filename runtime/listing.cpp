#include "runtime/listing.h"

#include "runtime/folderentries.h"
#include "runtime/names.h"
#include "runtime/paths.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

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

namespace {

char16_t asciiLower(char16_t unit)
{
    return unit >= u'A' && unit <= u'Z' ? char16_t(unit + (u'a' - u'A')) : unit;
}

// name.endsWith(suffix, Qt::CaseInsensitive), which compares the last units of `name` folded. An
// ASCII unit folds as tolower() does, but a few letters outside ASCII fold into it (KELVIN SIGN to
// k, LONG S to s): only where both ends are all ASCII does ASCII folding give the same answer, at
// a fraction of the cost. Anything else is left to Qt.
bool endsWithIgnoringCase(QStringView name, QStringView suffix)
{
    if (name.size() < suffix.size())
        return false;
    const QStringView tail = name.right(suffix.size());
    const auto ascii = [](QStringView text) {
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    };
    if (!ascii(tail) || !ascii(suffix))
        return name.endsWith(suffix, Qt::CaseInsensitive);
    for (qsizetype i = 0; i < suffix.size(); ++i) {
        if (asciiLower(tail[i].unicode()) != asciiLower(suffix[i].unicode()))
            return false;
    }
    return true;
}

} // namespace

bool Wildcard::matches(QStringView name) const
{
    for (const Part &part : m_parts) {
        switch (part.kind) {
        case Part::Any:
            return true;
        case Part::Suffix:
            if (endsWithIgnoringCase(name, part.text))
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
        if (p < pattern.size()
            && (pattern[p] == u'?' || (pattern[p] != u'*' && same(pattern[p], name[n])))) {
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

namespace {

// Appends `name` folded exactly as QString::compare(..., Qt::CaseInsensitive) folds it while it
// compares: unit by unit, a low surrogate after a high one standing for the whole code point. Two
// names then compare ignoring case as their keys compare element by element, the shorter first.
void appendFoldedKey(QStringView name, std::vector<char32_t> &keys)
{
    char16_t previous = 0;
    for (const QChar c : name) {
        const char16_t unit = c.unicode();
        if (unit < 0x80) {
            keys.push_back(unit >= u'A' && unit <= u'Z' ? char32_t(unit + (u'a' - u'A'))
                                                        : char32_t(unit));
        } else {
            char32_t ucs4 = unit;
            if (QChar::isLowSurrogate(unit) && QChar::isHighSurrogate(previous))
                ucs4 = QChar::surrogateToUcs4(previous, unit);
            keys.push_back(QChar::toCaseFolded(ucs4));
        }
        previous = unit;
    }
}

// The positions of `names` in the order the lists show them. Each name is folded once, not in
// every comparison; its first folded units are also packed into one integer that orders the same
// way, which settles most comparisons without reaching into the keys.
std::vector<qsizetype> sortedOrder(const std::vector<QStringView> &names)
{
    std::vector<char32_t> keys;
    qsizetype units = 0;
    for (const QStringView name : names)
        units += name.size();
    keys.reserve(size_t(units));
    for (const QStringView name : names)
        appendFoldedKey(name, keys);

    // Slots of 8 bits while every unit fits (most lists), else of 21; a slot holds its unit + 1,
    // and 0 where the name has ended, so that a name sorts before the longer ones it begins.
    const char32_t widest = keys.empty() ? 0 : *std::max_element(keys.begin(), keys.end());
    const int slotBits = widest < 0xFF ? 8 : 21;
    const int slotCount = 64 / slotBits;

    struct Entry {
        quint64 prefix;
        qsizetype key, length, name;
    };
    std::vector<Entry> order;
    order.reserve(names.size());
    qsizetype key = 0;
    for (qsizetype i = 0; i < qsizetype(names.size()); ++i) {
        const qsizetype length = names[size_t(i)].size();
        quint64 prefix = 0;
        for (int slot = 0; slot < slotCount; ++slot)
            prefix = (prefix << slotBits) | (slot < length ? keys[size_t(key + slot)] + 1 : 0);
        order.push_back({prefix, key, length, i});
        key += length;
    }
    const char32_t *const pool = keys.data();
    std::sort(order.begin(), order.end(), [pool, &names](const Entry &a, const Entry &b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        const char32_t *const aEnd = pool + a.key + a.length;
        const char32_t *const bEnd = pool + b.key + b.length;
        const auto [at, bt] = std::mismatch(pool + a.key, aEnd, pool + b.key, bEnd);
        if (at != aEnd && bt != bEnd)
            return *at < *bt;
        if (a.length != b.length)
            return a.length < b.length;
        // Equal ignoring case: a fixed order all the same.
        return names[size_t(a.name)] < names[size_t(b.name)];
    });
    std::vector<qsizetype> positions;
    positions.reserve(order.size());
    for (const Entry &entry : order)
        positions.push_back(entry.name);
    return positions;
}

} // namespace

void sortNames(QStringList &names)
{
    const std::vector<QStringView> views(names.cbegin(), names.cend());
    QStringList sorted;
    sorted.reserve(names.size());
    for (const qsizetype i : sortedOrder(views))
        sorted.append(std::move(names[i]));
    names = std::move(sorted);
}

#ifdef Q_OS_WIN

FolderListing listFiles(const QString &folder, const Wildcard &pattern)
{
    FolderListing result;
    result.error = detail::forEachEntry(
        folder, detail::EntryKind::File, [&](QString name, bool hidden) {
            // Hidden and system files are left out, as Windows' own lists do, and dot files too:
            // the "._NAME.MAP" copies that archives made on a Mac leave beside the maps.
            if (!hidden && !name.startsWith(u'.') && pattern.matches(name))
                result.names.append(std::move(name));
        });
    if (!result.error.isEmpty()) {
        result.names.clear();
        return result;
    }
    sortNames(result.names);
    result.ok = true;
    return result;
}

#else

FolderListing listFiles(const QString &folder, const Wildcard &pattern)
{
    FolderListing result;
    std::vector<char16_t> text;
    std::vector<std::pair<qsizetype, qsizetype>> found; // start and size in `text`
    const auto take = [&](const char *raw, const auto &isFile) {
        // Dot files are hidden here, and the file lists show no hidden files: that also keeps out
        // the "._NAME.MAP" copies that archives made on other systems leave beside the maps.
        if (raw[0] == '.')
            return;
        // A name in plain ASCII, as most are, is matched where it is widened, on the stack; it
        // reads the same as decodeName() would make it. Any other name is decoded by it, so that
        // a name that is not UTF-8 is kept byte for byte.
        char16_t wide[256];
        qsizetype length = 0;
        while (length < qsizetype(std::size(wide))) {
            const auto byte = static_cast<unsigned char>(raw[length]);
            if (byte == 0 || byte >= 0x80)
                break;
            wide[length++] = byte;
        }
        QString decoded;
        QStringView name(wide, length);
        if (length == qsizetype(std::size(wide)) || raw[length] != 0) {
            decoded = decodeName(raw);
            name = decoded;
        }
        // The name first: a link or an unknown kind costs a stat only when it could be listed.
        if (!pattern.matches(name) || !isFile())
            return;
        // The matches wait side by side in one buffer until they are sorted.
        found.push_back({qsizetype(text.size()), name.size()});
        text.insert(text.end(), name.utf16(), name.utf16() + name.size());
    };
    result.error = detail::forEachEntry(folder, detail::EntryKind::File, take);
    if (!result.error.isEmpty())
        return result;
    std::vector<QStringView> names;
    names.reserve(found.size());
    for (const auto &[start, size] : found)
        names.emplace_back(text.data() + start, size);
    result.names.reserve(qsizetype(names.size()));
    for (const qsizetype i : sortedOrder(names))
        result.names.append(names[size_t(i)].toString());
    result.ok = true;
    return result;
}

#endif

QString findExecutable(const QString &folder, const QString &exe)
{
    if (exe.isEmpty())
        return {};
    const QString exact = joinPath(folder, exe);
    if (isRegularFile(exact))
        return exact;
    // The listing matches the name ignoring case, and puts names that differ only in case in a
    // fixed order, capitals first.
    const FolderListing files = listFiles(folder, Wildcard(exe));
    for (const QString &name : files.names) {
        if (name.compare(exe, Qt::CaseInsensitive) == 0)
            return joinPath(folder, name);
    }
    return {};
}

} // namespace quorvel::runtime
