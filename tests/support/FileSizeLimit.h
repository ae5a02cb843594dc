#pragma once

#include <sys/resource.h>

namespace corvane::test {

// Limits the size of every file this process writes while it lives (a full disk as the writer
// sees it: writes past the limit fail with EFBIG, since SIGXFSZ is ignored meanwhile), and puts
// the old limit and signal handler back when it goes, whatever the test did meanwhile.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool Ok() const { return ok_; }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
    bool ok_ = false;
};

} // namespace corvane::test
