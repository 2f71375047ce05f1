/*
 * Keeps secret bytes in one heap buffer that is wiped before it is freed. The destructor and move
 * assignment both go through clear(), and a move leaves its source empty, so one object at a time
 * answers for a buffer.
 */
#include "core/notes/secret_bytes.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace quarlo {

SecretBytes::SecretBytes(qsizetype size)
    : data_(size > 0 ? std::make_unique<unsigned char[]>(size_t(size)) : nullptr),
      size_(std::max<qsizetype>(size, 0)),
      capacity_(size_) {}

SecretBytes SecretBytes::copy_of(QByteArrayView bytes) {
    SecretBytes out(bytes.size());
    if (!bytes.isEmpty())
        std::memcpy(out.data(), bytes.data(), size_t(bytes.size()));
    return out;
}

SecretBytes::~SecretBytes() {
    clear();
}

SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : data_(std::move(other.data_)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
    if (this != &other) {
        clear();
        data_ = std::move(other.data_);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

void SecretBytes::truncate(qsizetype size) {
    if (size < 0 || size >= size_)
        return;
    // For 48 bytes cut to 20, the 28 bytes from offset 20 are wiped.
    OPENSSL_cleanse(data_.get() + size, size_t(size_ - size));
    size_ = size;
}

void SecretBytes::clear() {
    // Wipes capacity_ rather than size_, which truncate() may have lowered.
    if (data_)
        OPENSSL_cleanse(data_.get(), size_t(capacity_));
    data_.reset();
    size_ = 0;
    capacity_ = 0;
}

}  // namespace quarlo
