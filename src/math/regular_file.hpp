// Opening a file for reading only when it is a regular file, and reading it
// through the one descriptor that was opened and checked.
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
// The descriptor is opened with O_CLOEXEC, so that a child process started
// while a kernel is open (a kernel handle keeps its file for its lifetime)
// does not inherit it. Every read goes through that descriptor, with pread()
// at a position of the object's own: read() and stream() share it, and no
// path is looked up a second time.
//
// Not shared between threads; each object owns its descriptor.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <istream>
#include <streambuf>
#include <string>

namespace tavri::native {

// A read-only stream buffer over a descriptor it does not own. Small reads
// are served from a buffer of kBufferBytes filled by one pread(); a request
// of at least that many bytes is read straight into the caller's memory.
// Seeking moves the object's position only (no system call): within the
// bytes buffered it keeps them, elsewhere it drops them. A position past the
// end of the file may be sought; reading there gives the end of the file. A
// read error ends the input like the end of the file and is kept in
// read_error().
class DescriptorStreamBuffer : public std::streambuf {
public:
    static constexpr std::size_t kBufferBytes = 8192;

    DescriptorStreamBuffer() = default;
    DescriptorStreamBuffer(const DescriptorStreamBuffer&) = delete;
    DescriptorStreamBuffer& operator=(const DescriptorStreamBuffer&) = delete;

    // Reads from `descriptor` (-1 for none: every read gives the end of the
    // file) from offset 0, dropping what was buffered.
    void attach(int descriptor);

    // The errno of the last read that failed, or 0.
    int read_error() const { return read_error_; }

protected:
    int_type underflow() override;
    std::streamsize xsgetn(char_type* out, std::streamsize count) override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

private:
    // Reads up to `count` bytes at `offset`, repeating after a signal and
    // after a short read; fewer than `count` only at the end of the file or
    // after an error (kept in read_error_).
    std::size_t read_at(char* out, std::size_t count, off_t offset);
    // The offset of the next byte the stream gives.
    off_t position() const;
    // Moves the position to `offset`, keeping the buffered bytes when it lies
    // among them.
    void move_to(off_t offset);

    int descriptor_ = -1;
    // Part of the object, so that no read allocates: an allocation failing
    // inside std::istream::read would be caught there and seen as a failed
    // read, not as the MemoryError it is.
    std::array<char, kBufferBytes> buffer_;
    off_t buffer_offset_ = 0;  // file offset of buffer_[0]; egptr() ends the bytes read
    int read_error_ = 0;
};

class RegularFile {
public:
    enum class Status { opened, not_opened, not_regular };

    // Never throws; status() tells what came of it, and reason() why it was
    // not opened.
    explicit RegularFile(const std::string& path);
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    Status status() const { return status_; }

    // Why the file was not opened, as the readers' refusals name it: "not a
    // regular file", or the system's text (strerror) of the errno of the
    // failed open() (or of the fstat() or fcntl() after it), such as "No such
    // file or directory". Empty when opened.
    std::string reason() const;

    // Reads up to size bytes into buffer from the current position, repeating
    // after a signal and after a short read, and returns how many arrived
    // (fewer than size only at the end of the file), or -1 after a read error,
    // with errno set to its errno. Only when opened.
    long long read(char* buffer, std::size_t size);

    // A binary input stream of the open file, through its descriptor,
    // starting at offset 0 (then sharing its position with read()). Only when
    // opened.
    std::istream& stream() { return stream_; }

private:
    int descriptor_ = -1;
    Status status_ = Status::not_opened;
    int error_number_ = 0;
    DescriptorStreamBuffer buffer_;
    std::istream stream_{&buffer_};
};

}  // namespace tavri::native
