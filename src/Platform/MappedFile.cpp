/*
 * Maps an open file's first bytes read-only, records a failed map as a size of -1, and unmaps in
 * the destructor.
 */
#include "MappedFile.h"

#include <QFile>

#include <sys/mman.h>

MappedFile::MappedFile(const QFile &file, qint64 size)
    : m_size(size > 0 ? size : 0)
{
    // A zero or negative size maps nothing, yet still counts as mapped, with empty bytes.
    if (m_size == 0)
        return;
    int flags = MAP_PRIVATE;
#if defined(MAP_POPULATE)
    flags |= MAP_POPULATE;
#endif
    void *mapped = ::mmap(nullptr, size_t(m_size), PROT_READ, flags, file.handle(), 0);
    if (mapped == MAP_FAILED) {
        m_size = -1;
        return;
    }
    m_data = static_cast<const char *>(mapped);
}

MappedFile::~MappedFile()
{
    if (m_data)
        ::munmap(const_cast<char *>(m_data), size_t(m_size));
}
