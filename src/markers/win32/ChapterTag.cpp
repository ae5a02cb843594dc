// The Windows build has no TagLib yet: markers are kept while the program runs and in the
// recording's journal, but not written into MP3 files, and none are read from them.
#include "markers/ChapterTag.h"

namespace corvane::markers {

namespace {

platform::Error Unavailable()
{
    return platform::MakeError(platform::ErrorCode::Unsupported,
                               "this build of Corvane cannot write markers into MP3 files");
}

} // namespace

platform::Result<std::vector<std::byte>> ComposeMarkedFile(std::span<const std::byte>,
                                                           const MarkerList&)
{
    return Unavailable();
}

platform::Result<> WriteMarkers(const std::string&, const MarkerList&, const std::function<void()>&)
{
    return Unavailable();
}

platform::Result<> WriteMarkedCopy(const std::string&, const std::string&, const MarkerList&)
{
    return Unavailable();
}

platform::Result<MarkerList> ReadMarkers(const std::string&)
{
    return MarkerList();
}

} // namespace corvane::markers
