#include "platform/free_memory.h"

#include <QByteArray>
#include <QFile>

#include <link.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace quarlo {

namespace {

struct PageRange {
    uintptr_t start = 0;
    uintptr_t end = 0;
};

// The read-only segments of the program and of each library it loaded: code and constant data
// exactly as the file holds them. The loader writes none of them, now or while another thread
// loads a library; what it relocates lies in writable segments and their read-only-after-load
// part, left alone here.
int add_read_only_segments(dl_phdr_info* info, size_t, void* data) {
    // The program itself has no name; the kernel's own object has no path.
    const bool file_backed = !info->dlpi_name[0] || info->dlpi_name[0] == '/';
    if (!file_backed)
        return 0;
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    auto& ranges = *static_cast<std::vector<PageRange>*>(data);
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD || (header.p_flags & PF_W) || header.p_memsz == 0)
            continue;
        const uintptr_t start = info->dlpi_addr + header.p_vaddr;
        const uintptr_t end = start + header.p_memsz;
        // Only whole pages of the segment: a page it shares with a neighbour keeps its content.
        const uintptr_t first = (start + page - 1) & ~(page - 1);
        const uintptr_t last = end & ~(page - 1);
        if (first < last)
            ranges.push_back({first, last});
    }
    return 0;
}

// A debugger's breakpoints are written into copies of code pages, which the release would
// drop for the file's own bytes.
bool traced() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = status.readAll();
    const qsizetype at = text.indexOf("TracerPid:");
    return at >= 0 && text.mid(at + 10, text.indexOf('\n', at) - at - 10).trimmed() != "0";
}

}  // namespace

void return_free_memory() {
    malloc_trim(0);
}

void release_file_pages() {
    if (traced())
        return;
    std::vector<PageRange> ranges;
    dl_iterate_phdr(add_read_only_segments, &ranges);
    for (const PageRange& range : ranges)
        madvise(reinterpret_cast<void*>(range.start), range.end - range.start, MADV_DONTNEED);
}

}  // namespace quarlo
