/*
 * Reads a regular file through a std::streambuf built on pread, which leaves the descriptor's own
 * offset alone. RegularFile opens and checks the path, then attaches the descriptor. The logical
 * position is buffer_offset_ (the file offset of eback()) plus the get pointer's distance into the
 * buffer, so seeks inside the buffered bytes need no read. Small reads refill kBufferBytes at a
 * time, while large ones bypass the buffer.
 */
#include "math/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

namespace tavri::native {

namespace {

constexpr off_t kMaxOffset = std::numeric_limits<off_t>::max();

}  // namespace

// Sets the position to 0 with an empty get area, so the first read calls underflow.
void DescriptorStreamBuffer::attach(int descriptor) {
    descriptor_ = descriptor;
    read_error_ = 0;
    buffer_offset_ = 0;
    setg(buffer_.data(), buffer_.data(), buffer_.data());
}

// Retries on EINTR and keeps going after short reads; it stops on 0 (end of file) or on another
// error, which is kept in read_error_. Callers tell the two apart only by read_error_.
std::size_t DescriptorStreamBuffer::read_at(char* out, std::size_t count, off_t offset) {
    read_error_ = 0;
    if (descriptor_ < 0) {
        return 0;
    }
    // The last byte read must have an offset that off_t holds.
    count = std::min<std::size_t>(count, static_cast<std::size_t>(kMaxOffset - offset));
    std::size_t filled = 0;
    while (filled < count) {
        const std::size_t wanted = std::min<std::size_t>(count - filled, SSIZE_MAX);
        const ssize_t got =
            ::pread(descriptor_, out + filled, wanted, offset + static_cast<off_t>(filled));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            read_error_ = errno;
            break;
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    return filled;
}

off_t DescriptorStreamBuffer::position() const {
    return buffer_offset_ + static_cast<off_t>(gptr() - eback());
}

// Within the buffered window only the get pointer moves: with 100 bytes buffered from 4096,
// move_to(4150) keeps the data and points at index 54. Any other offset empties the buffer, so the
// next underflow reads there.
void DescriptorStreamBuffer::move_to(off_t offset) {
    if (offset >= buffer_offset_ && offset - buffer_offset_ <= egptr() - eback()) {
        setg(eback(), eback() + (offset - buffer_offset_), egptr());
        return;
    }
    buffer_offset_ = offset;
    setg(buffer_.data(), buffer_.data(), buffer_.data());
}

DescriptorStreamBuffer::int_type DescriptorStreamBuffer::underflow() {
    if (gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    const off_t at = position();
    const std::size_t got = read_at(buffer_.data(), kBufferBytes, at);
    buffer_offset_ = at;
    setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
    // An empty read gives eof both at end of file and after an error.
    return got == 0 ? traits_type::eof() : traits_type::to_int_type(*gptr());
}

std::streamsize DescriptorStreamBuffer::xsgetn(char_type* out, std::streamsize count) {
    if (count <= 0) {
        return 0;
    }
    const auto wanted = static_cast<std::size_t>(count);
    std::size_t done = 0;
    const auto take_buffered = [&] {
        const std::size_t n =
            std::min(static_cast<std::size_t>(egptr() - gptr()), wanted - done);
        if (n == 0) {
            return;  // gptr() may be null before the first fill
        }
        std::memcpy(out + done, gptr(), n);
        setg(eback(), gptr() + n, egptr());
        done += n;
    };
    take_buffered();
    if (wanted - done >= kBufferBytes) {
        // A large request (a chunk of a segment's records) goes straight from
        // the file into the caller's memory, not through the buffer.
        const off_t at = position();
        const std::size_t got = read_at(out + done, wanted - done, at);
        // Unless got is 0, the new offset lies past the consumed window, so the buffer is emptied.
        move_to(at + static_cast<off_t>(got));
        return static_cast<std::streamsize>(done + got);
    }
    while (done < wanted && underflow() != traits_type::eof()) {
        take_buffered();
    }
    return static_cast<std::streamsize>(done);
}

DescriptorStreamBuffer::pos_type DescriptorStreamBuffer::seekoff(off_type offset,
                                                                 std::ios_base::seekdir direction,
                                                                 std::ios_base::openmode which) {
    const pos_type failed(off_type(-1));
    if ((which & std::ios_base::in) == 0) {
        return failed;
    }
    off_t base = 0;
    if (direction == std::ios_base::cur) {
        base = position();
    } else if (direction == std::ios_base::end) {
        struct stat info;
        if (descriptor_ < 0 || ::fstat(descriptor_, &info) != 0) {
            return failed;
        }
        base = info.st_size;
    }
    off_t target = 0;
    // A sum that overflows off_t or falls below 0 fails; a target past end of file is allowed, and
    // reads from there return 0 bytes.
    if (__builtin_add_overflow(base, offset, &target) || target < 0) {
        return failed;
    }
    move_to(target);
    return pos_type(target);
}

DescriptorStreamBuffer::pos_type DescriptorStreamBuffer::seekpos(pos_type position,
                                                                 std::ios_base::openmode which) {
    return seekoff(off_type(position), std::ios_base::beg, which);
}

RegularFile::RegularFile(const std::string& path) {
    struct stat info;
    // A path that already stats as not regular is refused without opening it; if stat fails, open
    // reports the error.
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        status_ = Status::not_regular;
        return;
    }
    int fd = -1;
    do {
        // O_NONBLOCK keeps open from waiting on a FIFO; it is cleared below once fstat confirms a
        // regular file.
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error_number_ = errno;
        return;
    }
    // The descriptor is stored before the remaining checks, so the destructor closes it whichever
    // check fails.
    descriptor_ = fd;
    if (::fstat(fd, &info) != 0) {
        error_number_ = errno;
        return;
    }
    // This checks the object actually opened, which may not be what the earlier stat saw.
    if (!S_ISREG(info.st_mode)) {
        status_ = Status::not_regular;
        return;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        error_number_ = errno;
        return;
    }
    buffer_.attach(fd);
    status_ = Status::opened;
}

std::string RegularFile::reason() const {
    switch (status_) {
        case Status::opened: return {};
        case Status::not_regular: return "not a regular file";
        case Status::not_opened: break;
    }
    return std::generic_category().message(error_number_);
}

RegularFile::~RegularFile() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

long long RegularFile::read(char* buffer, std::size_t size) {
    std::size_t filled = 0;
    while (filled < size) {
        // sgetn takes a std::streamsize count, so larger sizes are read over several calls.
        const std::size_t wanted =
            std::min<std::size_t>(size - filled, std::numeric_limits<std::streamsize>::max());
        const auto got = static_cast<std::size_t>(
            buffer_.sgetn(buffer + filled, static_cast<std::streamsize>(wanted)));
        filled += got;
        if (got < wanted) {
            // A read error returns -1 with errno set, even when some bytes were already copied; a
            // short count without an error means end of file.
            if (buffer_.read_error() != 0) {
                errno = buffer_.read_error();
                return -1;
            }
            break;
        }
    }
    return static_cast<long long>(filled);
}

}  // namespace tavri::native
