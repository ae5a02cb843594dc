#include "system/Descriptor.h"

#include "system/Files.h"

#include <utility>

namespace corvane::platform {

Descriptor::Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept
{
    if (this != &other) {
        (void)Close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

Descriptor::~Descriptor()
{
    (void)Close();
}

Result<> Descriptor::Close()
{
    if (fd_ < 0) {
        return {};
    }
    return CloseDescriptor(std::exchange(fd_, -1));
}

} // namespace corvane::platform
