#pragma once

#include "system/Result.h"

// A descriptor of Files.h (OpenDescriptor, OpenReadDescriptor) that closes when it goes, so that
// every way out of a function releases the file and its lock. Move-only; one thread at a time.
namespace corvane::platform {

class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept;
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor();

    bool valid() const { return fd_ >= 0; }
    int get() const { return fd_; }

    // Closes it now; CloseDescriptor's error when the system reported a failure. Afterwards the
    // descriptor is empty, whatever the result.
    Result<> Close();

private:
    int fd_ = -1;
};

} // namespace corvane::platform
