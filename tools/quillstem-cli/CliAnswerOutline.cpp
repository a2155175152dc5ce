#include "CliAnswerOutline.h"

void CliAnswerOutline::add(QByteArrayView piece)
{
    for (const char byte : piece) {
        if (!m_inString) {
            m_text.append(byte);
            if (byte == '"') {
                m_inString = true;
                m_emptying = false;
                m_stringStart = m_text.size();
            }
            continue;
        }
        if (m_afterBackslash) {
            m_afterBackslash = false;
        } else if (byte == '\\') {
            m_afterBackslash = true;
        } else if (byte == '"') {
            m_inString = false;
            m_text.append(byte);
            continue;
        }
        if (m_emptying)
            continue;
        m_text.append(byte);
        // Emptied whole, so that no escape or character is left cut in two.
        if (m_text.size() - m_stringStart > longestKeptString) {
            m_text.truncate(m_stringStart);
            m_emptying = true;
        }
    }
}
