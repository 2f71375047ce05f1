#pragma once
// A private folder this process holds as its own for as long as it runs: an advisory lock
// on the folder, which the kernel lets go when the process ends, however it ends. A later
// start tells the folders of runs that are gone from those of live ones by trying the lock.

#include <QString>

#include <optional>

namespace quarlo {

class HeldFolder {
public:
    HeldFolder() = default;
    /// A new folder in `parent` named `prefix` and a random suffix, mode 0700, held by this
    /// process. Throws std::runtime_error when it cannot be made.
    static HeldFolder create(const QString& parent, const QString& prefix);
    /// Holds an existing folder of this user whose holder is gone; nullopt while another
    /// process (or this one) holds it, or when it is no folder of ours.
    static std::optional<HeldFolder> adopt(const QString& path);

    HeldFolder(HeldFolder&& other) noexcept;
    HeldFolder& operator=(HeldFolder&& other) noexcept;
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    /// Lets the folder go; it stays on disk.
    ~HeldFolder();

    bool is_null() const { return fd_ < 0; }
    const QString& path() const { return path_; }
    /// Deletes the folder with everything in it and lets it go; errors are ignored.
    void remove();

private:
    HeldFolder(QString path, int fd);
    void release();

    QString path_;
    int fd_ = -1;
};

}  // namespace quarlo
