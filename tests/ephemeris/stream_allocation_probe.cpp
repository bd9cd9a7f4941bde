// Test driver of the read buffer of a kernel file: reading DAF records
// through the stream of a file that open_daf_file opened allocates nothing.
// An allocation inside std::istream::read would fail unseen: the stream
// catches std::bad_alloc and sets badbit, and the reader then reports a short
// record instead of the MemoryError it is. Python cannot make one small
// allocation fail, so the probe replaces the global operator new with one
// that counts, reads records 1 and 2 of the DAF file named on the command
// line (the first read of a fresh handle, and a read past the first buffered
// bytes), and compares them with the bytes of the file. Prints "ok" or a line
// starting "FAIL".
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ephemeris/daf_reader.hpp"

namespace tn = tavri::native;

namespace {

std::size_t allocations = 0;

void* allocate_or_null(std::size_t size) noexcept {
    ++allocations;
    return std::malloc(size == 0 ? 1 : size);
}

void* allocate(std::size_t size) {
    if (void* p = allocate_or_null(size)) {
        return p;
    }
    throw std::bad_alloc();
}

}  // namespace

// Every form that pairs with free(), so that a sanitizer sees one allocator.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate_or_null(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate_or_null(size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: stream_allocation_probe <DAF file>\n");
        return 2;
    }
    std::vector<char> bytes(2 * tn::kDafRecordBytes);
    std::ifstream plain(argv[1], std::ios::binary);
    plain.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (plain.gcount() != static_cast<std::streamsize>(bytes.size())) {
        std::printf("FAIL %s holds fewer than two records\n", argv[1]);
        return 0;
    }
    const std::unique_ptr<tn::RegularFile> file = tn::open_daf_file(argv[1]);
    unsigned char records[2][tn::kDafRecordBytes];
    const std::size_t before = allocations;
    tn::read_daf_record(records[0], file->stream(), 1);
    tn::read_daf_record(records[1], file->stream(), 2);
    const std::size_t made = allocations - before;
    std::string failure;
    if (made != 0) {
        failure = std::to_string(made) + " allocations in the record reads";
    }
    if (failure.empty() && std::memcmp(records, bytes.data(), sizeof records) != 0) {
        failure = "the records read differ from the file's bytes";
    }
    if (failure.empty()) {
        std::printf("ok\n");
    } else {
        std::printf("FAIL %s\n", failure.c_str());
    }
    return 0;
}
