/*
 * Gives a test an X screen to work on, drives it with xdotool and reads it back with xwd. The
 * constructor settles which server is used and sets DISPLAY before the first xdotool call, since
 * the tools find their server through it. Input methods and the window search all go through one
 * helper that runs xdotool as a separate process. A capture is dumped to a temporary file and
 * decoded to plain RGB values, which a screenshot then packs into a PNG with zlib.
 */
#include "TestDisplay.h"

#include "TestFiles.h"

#include <array>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <zlib.h>

namespace corvane::test {
namespace {

constexpr auto kStartTimeout = std::chrono::seconds(10);
constexpr auto kToolTimeout = std::chrono::seconds(10);

bool Exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// The caller makes sure that four bytes exist from `at`. Each of the upper bytes is widened before
// its shift, because a byte of 0x80 or more shifted by 24 as a plain int would reach the sign bit.
std::uint32_t BigEndian32(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes[at]) << 24 |
           static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

// Highest byte first: 1280 (0x500) is appended as 00 00 05 00.
void PutBigEndian32(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>(value >> shift));
    }
}

// A PNG chunk is length, type, data and checksum. The length counts the data alone, while the
// checksum covers type and data, so an empty IEND has length 0 but still a checksum of its four
// letters.
void PngChunk(std::string& png, const char* type, const std::string& data)
{
    PutBigEndian32(png, static_cast<std::uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    png += typed;
    PutBigEndian32(
        png, static_cast<std::uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                                static_cast<uInt>(typed.size()))));
}

// The pixels of an X window dump of a 24-bit screen (what Xvfb -screen 0 WxHx24 gives).
std::optional<ScreenImage> DecodeXwd(const std::vector<std::uint8_t>& xwd)
{
    // The fixed part of the dump's header is 100 bytes; the fields read below end at byte 80, so
    // this check covers them.
    if (xwd.size() < 100) {
        return std::nullopt;
    }
    const std::uint32_t headerSize = BigEndian32(xwd, 0);
    const std::uint32_t width = BigEndian32(xwd, 16), height = BigEndian32(xwd, 20);
    const std::uint32_t byteOrder = BigEndian32(xwd, 28);
    const std::uint32_t bitsPerPixel = BigEndian32(xwd, 44), bytesPerLine = BigEndian32(xwd, 48);
    const std::uint32_t colours = BigEndian32(xwd, 76);
    // The pixels follow the header and a colour table of 12 bytes an entry: a header of 107 bytes
    // and 256 colours put them at 107 + 3072 = 3179.
    const std::size_t start = headerSize + 12u * colours;
    // Pixels of 4 bytes, or (once Wine has changed the screen's colour map) of 3.
    const std::uint32_t pixelBytes = bitsPerPixel / 8;
    // A line may be longer than its pixels because of padding, but not shorter. That is why rows
    // are stepped by `bytesPerLine` and not by the width.
    if ((pixelBytes != 4 && pixelBytes != 3) || bytesPerLine < pixelBytes * width ||
        xwd.size() < start + std::size_t{bytesPerLine} * height) {
        return std::nullopt;
    }
    ScreenImage image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.pixels.reserve(std::size_t{width} * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t* pixel = xwd.data() + start + y * bytesPerLine + x * pixelBytes;
            // 0x00RRGGBB in the byte order the dump names (0: least significant byte first).
            const std::uint8_t* last = pixel + pixelBytes - 1;
            // For the colour 0x112233, order 0 stores 33 22 11 (00) and is read from the front;
            // the other order stores (00) 11 22 33 and is read back from the last byte. Either way
            // the unused fourth byte is skipped, so both pixel sizes work.
            image.pixels.push_back(byteOrder == 0 ? pixel[0] | pixel[1] << 8 | pixel[2] << 16
                                                  : last[0] | last[-1] << 8 | last[-2] << 16);
        }
    }
    return image;
}

// A screen's pixels as an RGB PNG file.
bool WritePng(const ScreenImage& image, const std::string& pngPath)
{
    std::string raw;
    // Each row takes three bytes a pixel and one leading filter byte: 3841 bytes for a width of
    // 1280.
    raw.reserve((std::size_t(image.width) * 3 + 1) * image.height);
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0); // no filter
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t value = image.At(x, y);
            raw.push_back(static_cast<char>(value >> 16));
            raw.push_back(static_cast<char>(value >> 8));
            raw.push_back(static_cast<char>(value));
        }
    }
    // `packedSize` goes in as the room available, here zlib's upper bound for this input, and
    // comes out as the bytes really written; the buffer is cut to that afterwards.
    uLongf packedSize = ::compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (::compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                    reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                    6) != Z_OK) {
        return false;
    }
    packed.resize(packedSize);
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    PutBigEndian32(header, static_cast<std::uint32_t>(image.width));
    PutBigEndian32(header, static_cast<std::uint32_t>(image.height));
    // The length is given because the text contains zero bytes, which would otherwise end it after
    // two characters.
    header +=
        std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, no filter, no interlace
    PngChunk(png, "IHDR", header);
    PngChunk(png, "IDAT", packed);
    PngChunk(png, "IEND", "");
    std::ofstream(pngPath, std::ios::binary) << png;
    return Exists(pngPath);
}

} // namespace

TestDisplay::TestDisplay()
{
    if (const char* old = std::getenv("DISPLAY")) {
        savedDisplay_ = old;
    }
    // With a shared server this object starts nothing and leaves `log_` empty, so the destructor
    // neither stops that server nor removes a file.
    const char* shared = std::getenv("CORVANE_TEST_DISPLAY");
    if (shared != nullptr && *shared != '\0') {
        name_ = shared;
        ::setenv("DISPLAY", name_.c_str(), 1);
        if (!Xdotool({"getdisplaygeometry"})) {
            error_ = "the test run's X server " + name_ + " does not answer";
        }
        return;
    }
    log_ = std::filesystem::temp_directory_path().string() + "/corvane-display-" +
           std::to_string(::getpid()) + ".log";
    // A display number that no other server holds, starting from one of this process's own.
    int number = 200 + ::getpid() % 500;
    // X servers mark their number with this lock file. Process 12345 starts at 200 + 345 = 545 and
    // moves up one for each number taken, at most 100 times.
    for (int tries = 0; tries < 100 && Exists("/tmp/.X" + std::to_string(number) + "-lock");
         ++tries) {
        ++number;
    }
    name_ = ":" + std::to_string(number);
    // Without -noreset the server would reset whenever its last client leaves, which could be
    // after any single xdotool call.
    if (!server_.Start(
            {"Xvfb", name_, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"},
            log_)) {
        error_ = "Xvfb could not be started";
        return;
    }
    ::setenv("DISPLAY", name_.c_str(), 1);
    const auto end = std::chrono::steady_clock::now() + kStartTimeout;
    // A started process may not accept connections yet, so a harmless query is repeated until it
    // succeeds, the time is up or the server process has ended.
    while (!Xdotool({"getdisplaygeometry"})) {
        if (std::chrono::steady_clock::now() >= end ||
            server_.WaitFor(std::chrono::milliseconds(0))) {
            error_ = "Xvfb " + name_ + " did not answer (see " + log_ + ")";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

TestDisplay::~TestDisplay()
{
    if (server_.IsStarted()) {
        server_.Signal(SIGTERM, std::chrono::seconds(5));
    }
    if (savedDisplay_) {
        ::setenv("DISPLAY", savedDisplay_->c_str(), 1);
    } else {
        ::unsetenv("DISPLAY");
    }
    if (!log_.empty()) {
        std::filesystem::remove(log_);
    }
}

// Succeeds only on exit status 0; a run that yields no status compares unequal and counts as
// failed. `output` is filled in either case.
bool TestDisplay::Xdotool(const std::vector<std::string>& arguments, std::string* output)
{
    const TempFolder folder;
    const std::string out = folder.File("xdotool.txt");
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const std::optional<int> status = RunProgram(argv, out, kToolTimeout);
    if (output != nullptr) {
        const std::vector<std::uint8_t> bytes = ReadBytes(out);
        output->assign(bytes.begin(), bytes.end());
    }
    return status == 0;
}

bool TestDisplay::MovePointer(int x, int y)
{
    // (Not --sync: it waits for a motion that never comes when the pointer is there already.)
    const bool moved = Xdotool({"mousemove", std::to_string(x), std::to_string(y)});
    // Gives the window under the pointer time to handle the motion before a click or key follows.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return moved;
}

bool TestDisplay::Click(int x, int y)
{
    return MovePointer(x, y) && Xdotool({"click", "1"});
}

bool TestDisplay::Drag(int x, int y, int toX, int toY)
{
    if (!MovePointer(x, y) || !Xdotool({"mousedown", "1"})) {
        return false;
    }
    constexpr int kSteps = 8;
    for (int step = 1; step <= kSteps; ++step) {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        // Multiplying before dividing makes the last step land exactly on the target: a distance
        // of 10 gives offsets 1, 2, 3, 5, 6, 7, 8 and 10.
        if (!MovePointer(x + (toX - x) * step / kSteps, y + (toY - y) * step / kSteps)) {
            return false;
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return Xdotool({"mouseup", "1"});
}

bool TestDisplay::Keys(const std::vector<std::string>& keys)
{
    for (const std::string& key : keys) {
        if (!Xdotool({"key", "--delay", "50", key})) {
            return false;
        }
        // Each key is handled before the next arrives (a menu opens before its item is chosen).
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    return true;
}

bool TestDisplay::Type(const std::string& text)
{
    return Xdotool({"type", "--delay", "30", text});
}

std::vector<std::string> TestDisplay::WaitForWindow(const std::string& pattern,
                                                    std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        std::string output;
        // The result is ignored on purpose: the ids in the output decide, and an empty output just
        // means another try.
        Xdotool({"search", "--onlyvisible", "--name", pattern}, &output);
        std::vector<std::string> ids;
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty()) {
                ids.push_back(line);
            }
        }
        // The time is checked after a search, so even a timeout of zero looks once; when it runs
        // out, the empty list is returned.
        if (!ids.empty() || std::chrono::steady_clock::now() >= end) {
            return ids;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

std::optional<ScreenImage> TestDisplay::Capture()
{
    const TempFolder folder;
    const std::string dump = folder.File("screen.xwd");
    const std::optional<int> status =
        RunProgram({"xwd", "-root", "-silent", "-out", dump}, folder.File("xwd.txt"), kToolTimeout);
    std::optional<ScreenImage> image =
        status == 0 ? DecodeXwd(ReadBytes(dump)) : std::optional<ScreenImage>();
    // The reason goes to stderr, since the caller only gets an empty result; -1 stands for a run
    // without an exit status.
    if (!image) {
        const std::vector<std::uint8_t> said = ReadBytes(folder.File("xwd.txt"));
        std::fprintf(stderr, "xwd ended with %d, %zu bytes dumped: %s\n", status.value_or(-1),
                     ReadBytes(dump).size(), std::string(said.begin(), said.end()).c_str());
    }
    return image;
}

bool TestDisplay::Screenshot(const std::string& pngPath)
{
    const std::optional<ScreenImage> image = Capture();
    return image && WritePng(*image, pngPath);
}

} // namespace corvane::test
