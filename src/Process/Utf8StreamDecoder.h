#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

// Decodes one output stream read by read: a character split between two reads is kept for the
// next one, and a stream that ends inside a character ends with a replacement character.
class Utf8StreamDecoder
{
public:
    QString decode(const QByteArray &bytes) { return m_decoder.decode(bytes); }
    // The text of the stream's last read: a character still incomplete becomes U+FFFD.
    QString decodeLast(const QByteArray &bytes)
    {
        QString text = m_decoder.decode(bytes);
        if (m_decoder.hasPendingBytes())
            text += QChar(QChar::ReplacementCharacter);
        m_decoder.resetState();
        return text;
    }

private:
    class Decoder : public QStringDecoder
    {
    public:
        Decoder()
            : QStringDecoder(QStringDecoder::Utf8)
        { }
        bool hasPendingBytes() const { return state.remainingChars > 0; }
    };

    Decoder m_decoder;
};
