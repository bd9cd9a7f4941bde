#include "math/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>

namespace tavri::native {

RegularFile::RegularFile(const std::string& path) : path_(path) {
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        status_ = Status::not_regular;
        return;
    }
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return;
    }
    descriptor_ = fd;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        status_ = Status::not_regular;
        return;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return;
    }
    status_ = Status::opened;
}

RegularFile::~RegularFile() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

long long RegularFile::read(char* buffer, std::size_t size) {
    std::size_t filled = 0;
    while (filled < size) {
        const std::size_t wanted = std::min<std::size_t>(size - filled, SSIZE_MAX);
        const ssize_t got = ::read(descriptor_, buffer + filled, wanted);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    return static_cast<long long>(filled);
}

std::ifstream RegularFile::stream() const {
    // The descriptor's entry under /proc names the open file itself: opening
    // it gives the same file, whatever the path names by now. Only where /proc
    // is not mounted is the path looked up again.
    std::ifstream file("/proc/self/fd/" + std::to_string(descriptor_), std::ios::binary);
    if (!file.is_open()) {
        file.clear();
        file.open(path_, std::ios::binary);
    }
    return file;
}

}  // namespace tavri::native
