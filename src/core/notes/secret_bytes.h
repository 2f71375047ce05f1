#pragma once
// Bytes that must not outlive their use in memory: a key or a decrypted note. The buffer is
// allocated once, never copied behind the caller's back, and overwritten when dropped.

#include <QByteArrayView>
#include <memory>

namespace quarlo {

class SecretBytes {
public:
    SecretBytes() = default;
    /// `size` zero bytes.
    explicit SecretBytes(qsizetype size);
    /// A copy of `bytes`; the caller still owns (and cleanses) the original.
    static SecretBytes copy_of(QByteArrayView bytes);
    ~SecretBytes();

    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    unsigned char* data() { return data_.get(); }
    const unsigned char* data() const { return data_.get(); }
    qsizetype size() const { return size_; }
    bool empty() const { return size_ == 0; }
    QByteArrayView view() const { return {data_.get(), size_}; }

    /// Keeps the first `size` bytes (never grows); the rest is cleansed at once.
    void truncate(qsizetype size);
    /// Cleanses and frees the buffer.
    void clear();

private:
    std::unique_ptr<unsigned char[]> data_;
    qsizetype size_ = 0;
    qsizetype capacity_ = 0;
};

}  // namespace quarlo
