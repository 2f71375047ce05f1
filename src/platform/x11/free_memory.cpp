#include "platform/free_memory.h"

#include <QByteArray>
#include <QFile>

#include <link.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace quarlo {

namespace {

// An object whose code the loader relocated in place holds its own bytes in those pages.
bool relocates_its_code(const dl_phdr_info& info) {
    for (ElfW(Half) i = 0; i < info.dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info.dlpi_phdr[i];
        if (header.p_type != PT_DYNAMIC)
            continue;
        const auto* entry = reinterpret_cast<const ElfW(Dyn)*>(info.dlpi_addr + header.p_vaddr);
        for (; entry->d_tag != DT_NULL; ++entry) {
            if (entry->d_tag == DT_TEXTREL || (entry->d_tag == DT_FLAGS && (entry->d_un.d_val & DF_TEXTREL)))
                return true;
        }
    }
    return false;
}

// Drops the read-only segments of one object: code and constant data exactly as the file
// holds them. What the loader relocates lies in writable segments and their
// read-only-after-load part, left alone here. Called under the loader's lock, so no object
// is unmapped, and its range taken by other memory, meanwhile.
int release_read_only_segments(dl_phdr_info* info, size_t, void*) {
    // The program itself has no name; the kernel's own object has no path.
    const bool file_backed = !info->dlpi_name[0] || info->dlpi_name[0] == '/';
    if (!file_backed || relocates_its_code(*info))
        return 0;
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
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
            madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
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
    dl_iterate_phdr(release_read_only_segments, nullptr);
}

}  // namespace quarlo
