/*
 * Compares a module file with its own ELF headers and returns the first mismatch as a phrase, or
 * an empty string when there is none. ModuleHeaderFault opens the file, takes its size and settles
 * the identification bytes first, because they decide how the wider fields are laid out. Only with
 * a whole header in hand does FaultOfTables go on to the program headers, the segments and the
 * section headers. Offsets and counts come from the file itself, so a table's extent has to pass
 * Inside before ReadAt fetches it. No state is kept between calls.
 */
#include "platform/module_elf.h"

#include <elf.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/posix_io.h"

namespace kp::detail {
namespace {

#if __SIZEOF_POINTER__ == 8
using Ehdr = Elf64_Ehdr;
using Phdr = Elf64_Phdr;
using Shdr = Elf64_Shdr;
constexpr unsigned char kClass = ELFCLASS64;
constexpr const char* kClassName = "64-bit";
#else
using Ehdr = Elf32_Ehdr;
using Phdr = Elf32_Phdr;
using Shdr = Elf32_Shdr;
constexpr unsigned char kClass = ELFCLASS32;
constexpr const char* kClassName = "32-bit";
#endif

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char kData = ELFDATA2LSB;
#else
constexpr unsigned char kData = ELFDATA2MSB;
#endif

// The machine this build runs on; EM_NONE where it is not known here, and then not checked.
constexpr uint16_t kMachine =
#if defined(__x86_64__)
    EM_X86_64;
#elif defined(__i386__)
    EM_386;
#elif defined(__aarch64__)
    EM_AARCH64;
#elif defined(__arm__)
    EM_ARM;
#elif defined(__riscv)
    EM_RISCV;
#elif defined(__powerpc64__)
    EM_PPC64;
#elif defined(__s390__)
    EM_S390;
#else
    EM_NONE;
#endif

// Reads exactly `size` bytes at `offset`; false on a read error or an early end.
bool ReadAt(int fd, uint64_t offset, void* out, size_t size) {
    auto* to = static_cast<unsigned char*>(out);
    size_t done = 0;
    while (done < size) {
        // pread may deliver fewer bytes than asked, so the loop continues from `done`. It neither
        // uses nor moves the file position, which ModuleHeaderFault leaves at the end after
        // measuring the size.
        const ssize_t n = pread(fd, to + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // Zero means the end came before `size` bytes were read, as when the file shrank after it
        // was measured; a partial read is never reported as success.
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// True when `count` entries of `entry` bytes from `offset` lie inside a file of `fileSize`
// bytes; a product or sum past 64 bits does not.
bool Inside(uint64_t offset, uint64_t count, uint64_t entry, uint64_t fileSize) {
    uint64_t size = 0;
    if (__builtin_mul_overflow(count, entry, &size)) return false;
    // The offset is compared first so that the subtraction cannot wrap, and offset + size, which
    // could, is never formed. With a file of 1000 bytes and offset 900, a size of 100 passes and
    // 101 does not.
    return offset <= fileSize && size <= fileSize - offset;
}

// Words a failed Inside test. The size is given in bytes unless the product overflows, where only
// the entry count can be told. Ten entries of 56 bytes at 600 in a file of 1000 give "(560 bytes
// at byte 600) reaches past the file's end at 1000 bytes".
std::string PastEnd(const std::string& what, uint64_t offset, uint64_t count, uint64_t entry, uint64_t fileSize) {
    uint64_t size = 0;
    const std::string bytes =
        __builtin_mul_overflow(count, entry, &size) ? std::to_string(count) + " entries" : std::to_string(size) + " bytes";
    return what + " (" + bytes + " at byte " + std::to_string(offset) + ") reaches past the file's end at " +
           std::to_string(fileSize) + " bytes";
}

std::string ClassName(unsigned char c) {
    if (c == ELFCLASS32) return "a 32-bit object";
    if (c == ELFCLASS64) return "a 64-bit object";
    // The byte is promoted to int here, so its number is printed and not a character.
    return "of ELF class " + std::to_string(c);
}

std::string ByteOrderName(unsigned char d) {
    if (d == ELFDATA2LSB) return "little-endian";
    if (d == ELFDATA2MSB) return "big-endian";
    return "unknown (" + std::to_string(d) + ")";
}

std::string TypeName(uint16_t type) {
    switch (type) {
        case ET_REL: return "a relocatable object";
        case ET_EXEC: return "an executable";
        case ET_CORE: return "a core file";
        default: return "of ELF type " + std::to_string(type);
    }
}

// The header checks once the identification and the whole ELF header are known good.
std::string FaultOfTables(int fd, const Ehdr& h, uint64_t fileSize) {
    if (kMachine != EM_NONE && h.e_machine != kMachine) {
        return "it is built for machine " + std::to_string(h.e_machine) + " where this build runs on machine " +
               std::to_string(kMachine);
    }
    // Position-independent executables carry ET_DYN too, so they pass this test and are left for
    // dlopen to judge.
    if (h.e_type != ET_DYN) return "it is " + TypeName(h.e_type) + ", not a shared object";
    if (h.e_phnum == 0) return "it has no program headers";
    // The table is read straight into an array of Phdr, so another entry size would shift every
    // entry after the first.
    if (h.e_phentsize != sizeof(Phdr)) {
        return "its program header entries are " + std::to_string(h.e_phentsize) + " bytes where " +
               std::to_string(sizeof(Phdr)) + " are expected";
    }
    if (!Inside(h.e_phoff, h.e_phnum, sizeof(Phdr), fileSize)) {
        return PastEnd("its program header table", h.e_phoff, h.e_phnum, sizeof(Phdr), fileSize);
    }
    // At most 65535 entries, and all of them inside the file.
    std::vector<Phdr> table(h.e_phnum);
    if (!ReadAt(fd, h.e_phoff, table.data(), table.size() * sizeof(Phdr))) return "the file cannot be read";
    for (size_t i = 0; i < table.size(); ++i) {
        const Phdr& p = table[i];
        // The size in the file is what counts, not p_memsz: a segment may be larger in memory,
        // where the loader fills the rest with zeros.
        if (p.p_type == PT_LOAD && !Inside(p.p_offset, p.p_filesz, 1, fileSize)) {
            return PastEnd("its loadable segment (program header " + std::to_string(i) + ")", p.p_offset, p.p_filesz, 1,
                           fileSize);
        }
        if (p.p_type == PT_DYNAMIC && !Inside(p.p_offset, p.p_filesz, 1, fileSize)) {
            return PastEnd("its dynamic segment", p.p_offset, p.p_filesz, 1, fileSize);
        }
    }
    if (h.e_shoff == 0) return {};  // no section header table
    if (h.e_shentsize != sizeof(Shdr)) {
        return "its section header entries are " + std::to_string(h.e_shentsize) + " bytes where " +
               std::to_string(sizeof(Shdr)) + " are expected";
    }
    uint64_t sections = h.e_shnum;
    if (sections == 0) {
        // More sections than the header's field holds: the count is the first entry's size.
        if (!Inside(h.e_shoff, 1, sizeof(Shdr), fileSize)) {
            return PastEnd("its section header table", h.e_shoff, 1, sizeof(Shdr), fileSize);
        }
        Shdr first{};
        if (!ReadAt(fd, h.e_shoff, &first, sizeof first)) return "the file cannot be read";
        sections = first.sh_size;
    }
    // The count may be a 64-bit value taken from the file, so Inside's overflow test matters: 2^58
    // entries of 64 bytes would wrap to a size of 0. Only the table's extent is checked; the
    // sections' own contents are not.
    if (!Inside(h.e_shoff, sections, sizeof(Shdr), fileSize)) {
        return PastEnd("its section header table", h.e_shoff, sections, sizeof(Shdr), fileSize);
    }
    return {};
}

}  // namespace

std::string ModuleHeaderFault(const std::string& host) {
    bool missing = false;
    const int fd = OpenRegularForRead(host, missing);
    if (fd < 0) return missing ? "it is not a regular file (a pipe or device)" : "the file cannot be read";
    std::string why;
    const off_t end = lseek(fd, 0, SEEK_END);
    const uint64_t fileSize = end < 0 ? 0 : static_cast<uint64_t>(end);
    Ehdr h{};
    // A short file is read as far as it goes and the rest of `h` stays zero, so the identification
    // can still be judged. On a 64-bit build a file of 40 bytes with good identification ends at
    // "cut short (40 of 64 bytes)".
    const size_t have = fileSize < sizeof h ? static_cast<size_t>(fileSize) : sizeof h;
    if (end < 0 || !ReadAt(fd, 0, &h, have)) {
        why = "the file cannot be read";
    } else if (fileSize == 0) {
        // A read of zero bytes succeeds in ReadAt, so an empty file gets as far as this branch and
        // its own message.
        why = "the file is empty";
    } else if (have < EI_NIDENT || std::memcmp(h.e_ident, ELFMAG, SELFMAG) != 0) {
        why = "it has no ELF identification";
    } else if (h.e_ident[EI_CLASS] != kClass) {
        // The class must match before any field past e_ident is used, since the 32-bit and 64-bit
        // headers place them differently.
        why = "it is " + ClassName(h.e_ident[EI_CLASS]) + " where this build loads " + kClassName + " ones";
    } else if (h.e_ident[EI_DATA] != kData) {
        why = "its byte order is " + ByteOrderName(h.e_ident[EI_DATA]) + " where this build's is " + ByteOrderName(kData);
    } else if (h.e_ident[EI_VERSION] != EV_CURRENT) {
        why = "its ELF version " + std::to_string(h.e_ident[EI_VERSION]) + " is unknown";
    } else if (have < sizeof h) {
        why = "its ELF header is cut short (" + std::to_string(have) + " of " + std::to_string(sizeof h) + " bytes)";
    } else {
        why = FaultOfTables(fd, h, fileSize);
    }
    close(fd);
    return why;
}

}  // namespace kp::detail
