// Gives arbitrary bytes, taken for an MP3 file, markers: the layout's frames lie inside the file
// one after another, and the marked file's sound is the input's sound byte for byte, behind a
// tag that starts the file (when there is sound at all).
#include "markers/ChapterTag.h"
#include "markers/Mp3Layout.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace {

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvane::markers;
    const auto file = std::as_bytes(std::span(data, size));
    const Mp3Layout layout = ScanMp3(file);
    std::uint64_t next = layout.audioStart;
    for (const Mp3Frame& frame : layout.frames) {
        if (frame.offset != next || frame.size < 4 || frame.offset + frame.size > size) {
            Fail("frames do not follow one another inside the file");
        }
        next = frame.offset + frame.size;
    }
    const auto marked = ComposeMarkedFile(file, MarkerList({0, 1000, 70000}));
    if (!marked) {
        if (!layout.frames.empty()) {
            Fail("a file with frames was refused");
        }
        return 0;
    }
    const std::span<const std::byte> out(marked.value());
    const std::uint64_t tag = LeadingTagBytes(out);
    const auto sound = file.subspan(static_cast<std::size_t>(layout.audioStart));
    if (tag == 0 || tag > out.size() || out.size() - tag != sound.size() ||
        !std::equal(sound.begin(), sound.end(), out.begin() + static_cast<std::ptrdiff_t>(tag))) {
        Fail("the marked file's sound differs from the input's");
    }
    if (ScanMp3(out).frames.size() != layout.frames.size()) {
        Fail("the marked file has other frames");
    }
    return 0;
}
