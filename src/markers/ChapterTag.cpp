#include "markers/ChapterTag.h"

#include "markers/FileBytes.h"
#include "markers/Mp3Layout.h"
#include "system/FileReplace.h"
#include "system/Files.h"

#include <algorithm>
#include <array>
#include <memory>
#include <taglib/chapterframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tableofcontentsframe.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/textidentificationframe.h>
// On Windows TagLib's headers bring in <windows.h>, whose ReplaceFile macro would rename ours.
#ifdef ReplaceFile
#undef ReplaceFile
#endif

namespace corvane::markers {

namespace {

// A recording is at most a few hundred megabytes; anything larger is not read whole.
constexpr std::uint64_t kMaxFileBytes = std::uint64_t{1} << 31;
// Ten header bytes give a tag's size; tags of other programs (pictures) may be large.
constexpr std::uint64_t kMaxTagBytes = std::uint64_t{64} << 20;

TagLib::ByteVector ToByteVector(std::span<const std::byte> bytes)
{
    return TagLib::ByteVector(reinterpret_cast<const char*>(bytes.data()),
                              static_cast<unsigned int>(bytes.size()));
}

// The tags of `tagBytes` (the leading tags of a file) as TagLib reads them, over a copy in memory.
class ParsedTag {
public:
    explicit ParsedTag(std::span<const std::byte> tagBytes)
        : stream_(ToByteVector(tagBytes)),
          file_(&stream_, TagLib::ID3v2::FrameFactory::instance(), false)
    {
    }
    // The first tag, or null when there is none.
    TagLib::ID3v2::Tag* Tag() { return file_.isValid() ? file_.ID3v2Tag(false) : nullptr; }

private:
    TagLib::ByteVectorStream stream_;
    TagLib::MPEG::File file_;
};

std::vector<std::byte> Render(TagLib::ID3v2::Tag& tag)
{
    const TagLib::ByteVector data = tag.render(TagLib::ID3v2::v4);
    const auto* begin = reinterpret_cast<const std::byte*>(data.data());
    return std::vector<std::byte>(begin, begin + data.size());
}

void AddChapters(TagLib::ID3v2::Tag& tag, const MarkerList& markers, std::uint32_t endMs)
{
    const std::vector<std::uint32_t>& times = markers.Times();
    TagLib::ByteVectorList children;
    for (std::size_t i = 0; i < times.size(); ++i) {
        const TagLib::ByteVector id(("chp" + std::to_string(i)).c_str());
        const std::uint32_t end = i + 1 < times.size() ? times[i + 1] : std::max(endMs, times[i]);
        auto* title = new TagLib::ID3v2::TextIdentificationFrame("TIT2", TagLib::String::UTF8);
        title->setText(TagLib::String(MarkerList::Name(i), TagLib::String::UTF8));
        TagLib::ID3v2::FrameList embedded;
        embedded.append(title);
        // Byte offsets are not given (all ones), so readers go by the times.
        tag.addFrame(
            new TagLib::ID3v2::ChapterFrame(id, times[i], end, 0xFFFFFFFF, 0xFFFFFFFF, embedded));
        children.append(id);
    }
    auto* toc = new TagLib::ID3v2::TableOfContentsFrame("toc", children);
    toc->setIsTopLevel(true);
    toc->setIsOrdered(true);
    tag.addFrame(toc);
}

} // namespace

platform::Result<std::vector<std::byte>> ComposeMarkedFile(std::span<const std::byte> file,
                                                           const MarkerList& markers)
{
    const Mp3Layout layout = ScanMp3(file);
    if (layout.frames.empty()) {
        return platform::MakeError(platform::ErrorCode::InvalidData, "it holds no MP3 sound");
    }
    const auto tagBytes = static_cast<std::size_t>(layout.audioStart);
    ParsedTag parsed(file.first(tagBytes));
    TagLib::ID3v2::Tag fresh;
    TagLib::ID3v2::Tag* tag = parsed.Tag() != nullptr ? parsed.Tag() : &fresh;
    tag->removeFrames("CHAP");
    tag->removeFrames("CTOC");
    if (!markers.Empty()) {
        AddChapters(*tag, markers, layout.DurationMs());
    }
    std::vector<std::byte> out;
    if (!tag->frameList().isEmpty()) {
        out = Render(*tag);
    }
    const std::span<const std::byte> audio = file.subspan(tagBytes);
    out.insert(out.end(), audio.begin(), audio.end());
    return out;
}

namespace {

// The file at `path` as it is and as it is to be with `markers`.
struct Rewrite {
    std::vector<std::byte> old;
    std::vector<std::byte> marked;
};

platform::Result<Rewrite> ReadAndMark(const std::string& path, const MarkerList& markers)
{
    platform::Result<std::vector<std::byte>> file = ReadWholeFile(path, kMaxFileBytes);
    if (!file) {
        return file.error();
    }
    platform::Result<std::vector<std::byte>> marked = ComposeMarkedFile(file.value(), markers);
    if (!marked) {
        return marked.error();
    }
    return Rewrite{std::move(file.value()), std::move(marked.value())};
}

} // namespace

platform::Result<> WriteMarkers(const std::string& path, const MarkerList& markers,
                                const std::function<void()>& beforeReplace)
{
    const platform::Result<Rewrite> rewrite = ReadAndMark(path, markers);
    if (!rewrite) {
        return rewrite.error();
    }
    if (rewrite.value().marked == rewrite.value().old) {
        return {};
    }
    return platform::ReplaceFile(path, rewrite.value().marked, beforeReplace);
}

platform::Result<MarkerList> ReadMarkers(const std::string& path)
{
    std::array<std::byte, 10> head{};
    const platform::Result<std::size_t> read = platform::ReadFileStart(path, head);
    if (!read) {
        return read.error();
    }
    if (LeadingTagBytes(std::span<const std::byte>(head).first(read.value())) == 0) {
        return MarkerList();
    }
    // The whole first tag; its size is in its header.
    const std::uint64_t size = LeadingTagBytes(head);
    std::vector<std::byte> tagBytes(static_cast<std::size_t>(std::min(size, kMaxTagBytes)));
    const platform::Result<std::size_t> tagRead = platform::ReadFileStart(path, tagBytes);
    if (!tagRead) {
        return tagRead.error();
    }
    ParsedTag parsed(std::span<const std::byte>(tagBytes).first(tagRead.value()));
    TagLib::ID3v2::Tag* tag = parsed.Tag();
    if (tag == nullptr) {
        return MarkerList();
    }
    std::vector<std::uint32_t> times;
    for (TagLib::ID3v2::Frame* frame : tag->frameList("CHAP")) {
        if (const auto* chapter = dynamic_cast<TagLib::ID3v2::ChapterFrame*>(frame)) {
            times.push_back(chapter->startTime());
        }
    }
    return MarkerList(std::move(times));
}

} // namespace corvane::markers
