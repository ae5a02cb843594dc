#include "app/UnshownMessages.h"

#include "system/FileReplace.h"
#include "system/Files.h"

#include <array>
#include <cstdio>
#include <memory>

namespace corvane::app {

namespace {

constexpr std::size_t kMaxBytes = 64 * 1024; // far more than a few messages

std::string Kept(const std::string& path)
{
    auto bytes = std::make_unique<std::array<std::byte, kMaxBytes>>();
    const platform::Result<std::size_t> read = platform::ReadFileStart(path, *bytes);
    if (!read) {
        return {};
    }
    return std::string(reinterpret_cast<const char*>(bytes->data()), read.value());
}

} // namespace

void UnshownMessages::Add(const std::string& text)
{
    std::fprintf(stderr, "corvane: %s\n", text.c_str());
    std::fflush(stderr);
    std::string all = Kept(path_);
    if (!all.empty()) {
        all += "\n\n";
    }
    all += text;
    if (all.size() <= kMaxBytes) {
        // The standard error has it even when this fails; there is nobody to tell.
        (void)platform::ReplaceFile(path_, std::as_bytes(std::span(all.data(), all.size())));
    }
}

std::string UnshownMessages::Take()
{
    std::string all = Kept(path_);
    if (!all.empty()) {
        (void)platform::RemoveFile(path_);
    }
    return all;
}

} // namespace corvane::app
