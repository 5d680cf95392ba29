#include "runtime/lineinput.h"

#include <QFileInfo>

namespace quorvel::runtime {

namespace {
constexpr qint64 ChunkSize = 64 * 1024;
}

bool LineInput::open(const QString &path)
{
    close();
    // A pipe would block on open and a device may never end: only regular files are read.
    if (!QFileInfo(path).isFile())
        return false;
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly))
        return false;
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

bool LineInput::takeLine(QByteArray *line)
{
    if (atEnd())
        return false;
    for (;;) {
        const qsizetype cr = m_buffer.indexOf('\r', m_pos);
        const qsizetype stop = cr < 0 ? m_buffer.size() : cr;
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

std::optional<QString> LineInput::readLine()
{
    QByteArray line;
    if (!takeLine(&line))
        return std::nullopt;
    return QString::fromLocal8Bit(line);
}

bool LineInput::skipLine()
{
    return takeLine(nullptr);
}

} // namespace quorvel::runtime
