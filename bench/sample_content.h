#pragma once
// File contents for the benchmarks, the same at every run: text that compresses about as
// well as documents and source code do, and noise that does not compress at all.

#include <QByteArray>

namespace quarlo::bench {

inline quint32 next_random(quint32& x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

inline QByteArray text_like(qint64 size, quint32 seed) {
    static const char* const words[] = {"clipboard ", "snapshot ", "archive ", "folder ",
                                        "entry ",     "manifest ", "quarlo ",  "data ",
                                        "\n",         "1234 ",     "restore ", "bytes "};
    QByteArray out;
    out.reserve(size + 16);
    quint32 x = seed | 1;
    while (out.size() < size)
        out += words[next_random(x) % 12];
    out.truncate(size);
    return out;
}

inline QByteArray noise(qint64 size) {
    QByteArray out(size, '\0');
    quint32 x = 2463534242u;
    for (char& c : out)
        c = char(next_random(x));
    return out;
}

}  // namespace quarlo::bench
