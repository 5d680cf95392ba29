#include "runtime/lineinput.h"

#include "runtime/names.h"

#ifdef Q_OS_WIN
#  include <QFileInfo>
#else
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace quorvel::runtime {

namespace {
constexpr qint64 ChunkSize = 64 * 1024;
}

bool LineInput::open(const QString &path)
{
    close();
    // A pipe would block on open and a device may never end: only regular files are read.
#ifdef Q_OS_WIN
    if (!QFileInfo(path).isFile())
        return false;
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly))
        return false;
#else
    // Opened without waiting (a pipe's open would block), then asked what it is, so that what
    // is read is what was looked at.
    const std::optional<QByteArray> name = encodeName(path);
    if (!name || name->isEmpty())
        return false;
    const int fd = ::open(name->constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)
        || !m_file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
#endif
    if (m_file.isSequential()) {
        m_file.close();
        return false;
    }
    return true;
}

void LineInput::close()
{
    m_file.close();
    m_buffer.clear();
    m_pos = 0;
    m_failed = false;
}

bool LineInput::fill()
{
    if (m_failed || !m_file.isOpen())
        return false;
    m_buffer.resize(ChunkSize);
    const qint64 got = m_file.read(m_buffer.data(), ChunkSize);
    if (got <= 0) {
        m_buffer.clear();
        m_failed = got < 0;
        m_pos = 0;
        return false;
    }
    m_buffer.resize(got);
    m_pos = 0;
    return true;
}

bool LineInput::atEnd()
{
    return m_pos >= m_buffer.size() && !fill();
}

bool LineInput::takeLine(QByteArray *line, qsizetype longest)
{
    if (atEnd())
        return false;
    qsizetype taken = 0;
    for (;;) {
        const qsizetype cr = m_buffer.indexOf('\r', m_pos);
        const qsizetype stop = cr < 0 ? m_buffer.size() : cr;
        taken += stop - m_pos;
        if (taken > longest) {
            // Not kept, and the rest of the file is not read either.
            if (line)
                line->clear();
            m_buffer.clear();
            m_pos = 0;
            m_failed = true;
            return false;
        }
        if (line)
            line->append(m_buffer.constData() + m_pos, stop - m_pos);
        if (cr >= 0) {
            m_pos = cr + 1;
            if (!atEnd() && m_buffer.at(m_pos) == '\n')
                ++m_pos;
            return !m_failed;
        }
        m_pos = m_buffer.size();
        if (atEnd())
            return !m_failed; // a last line without CR
    }
}

std::optional<QString> LineInput::readLine(qsizetype longest)
{
    QByteArray line;
    if (!takeLine(&line, longest))
        return std::nullopt;
    return decodeName(line);
}

bool LineInput::skipLine(qsizetype longest)
{
    return takeLine(nullptr, longest);
}

} // namespace quorvel::runtime
