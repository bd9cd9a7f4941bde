// Opening a file for reading only when it is a regular file.
//
// A FIFO blocks open() until a writer comes, a device such as /dev/zero never
// ends, and a directory reads as an error: none of them is a kernel, and a
// reader that opened one could hang the process (while holding the
// interpreter lock, for the readers that keep it). The path is first checked
// with stat(), so that a device is not even opened, and then opened with
// O_NONBLOCK, so that a FIFO put in its place meanwhile cannot block the
// open; the check that counts is fstat() of the opened descriptor, so the
// file read is the one checked. O_NONBLOCK is cleared again before any read.
//
// Not shared between threads; each object owns its descriptor.
#pragma once

#include <cstddef>
#include <fstream>
#include <string>

namespace tavri::native {

class RegularFile {
public:
    enum class Status { opened, not_opened, not_regular };

    // Never throws; status() tells what came of it.
    explicit RegularFile(const std::string& path);
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    Status status() const { return status_; }

    // Reads up to size bytes into buffer, repeating after a signal and after a
    // short read, and returns how many arrived (fewer than size only at the
    // end of the file), or -1 after a read error. Only when opened.
    long long read(char* buffer, std::size_t size);

    // A binary input stream of the same open file (not a new lookup of the
    // path), positioned at its start; not open when that failed. Only when
    // opened.
    std::ifstream stream() const;

private:
    int descriptor_ = -1;
    Status status_ = Status::not_opened;
    std::string path_;
};

}  // namespace tavri::native
