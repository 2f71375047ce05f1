#pragma once
// What a restore left on disk: every file and folder below a restored folder with its
// inode, type, mode, size and times, so that a later look can tell whether the receiving
// program (or the user) changed, replaced, added or removed anything since.

#include <QString>

#include <vector>

namespace quarlo {

class RestoredTree {
public:
    /// Everything below `folder` as it is now; links are listed, never followed.
    static RestoredTree of(const QString& folder);

    bool empty() const { return nodes_.empty(); }
    bool operator==(const RestoredTree& other) const = default;

private:
    struct Node {
        QString path;
        unsigned mode = 0;
        unsigned long long inode = 0;
        long long size = 0;
        long long modified_s = 0;
        long modified_ns = 0;
        long long changed_s = 0;
        long changed_ns = 0;
        bool operator==(const Node& other) const = default;
    };

    std::vector<Node> nodes_;
};

}  // namespace quarlo
