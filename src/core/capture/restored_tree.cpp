#include "core/capture/restored_tree.h"

#include <QFile>

#include <algorithm>

#include <ftw.h>
#include <sys/stat.h>

namespace quarlo {
namespace {

struct Walked {
    QString path;
    struct stat st;
};

thread_local std::vector<Walked>* walked = nullptr;

int note(const char* path, const struct stat* st, int, FTW*) {
    walked->push_back({QFile::decodeName(path), *st});
    return 0;
}

}  // namespace

RestoredTree RestoredTree::of(const QString& folder) {
    std::vector<Walked> found;
    walked = &found;
    // The ctime moves with every change of content or attributes and no program can set it
    // back: together with the inode it shows even a change that kept size and time.
    const int result = ::nftw(QFile::encodeName(folder).constData(), note, 32, FTW_PHYS);
    walked = nullptr;
    RestoredTree tree;
    if (result != 0)
        return tree;
    tree.nodes_.reserve(found.size());
    for (const Walked& w : found) {
        tree.nodes_.push_back({w.path, unsigned(w.st.st_mode), static_cast<unsigned long long>(w.st.st_ino),
                               static_cast<long long>(w.st.st_size), static_cast<long long>(w.st.st_mtim.tv_sec),
                               w.st.st_mtim.tv_nsec, static_cast<long long>(w.st.st_ctim.tv_sec),
                               w.st.st_ctim.tv_nsec});
    }
    std::sort(tree.nodes_.begin(), tree.nodes_.end(),
              [](const Node& a, const Node& b) { return a.path < b.path; });
    return tree;
}

}  // namespace quarlo
