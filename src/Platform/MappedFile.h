#pragma once

#include <QByteArrayView>

class QFile;

// The bytes of an open file, looked at in place for as long as this lives: mapped read-only and
// populated in one go, since taking its pages one fault at a time costs more than reading it,
// and a read would copy megabytes into fresh memory only to look at them once.
class MappedFile
{
public:
    // Maps the first `size` bytes; isMapped() says whether that worked.
    MappedFile(const QFile &file, qint64 size);
    ~MappedFile();
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;

    bool isMapped() const { return m_size >= 0; }
    QByteArrayView bytes() const
    {
        return m_data ? QByteArrayView(m_data, m_size) : QByteArrayView();
    }

private:
    const char *m_data = nullptr;
    qint64 m_size = 0;
};
