/*
 * Helpers with which a test makes a scratch folder and looks into the files left in it. TempFolder
 * forms the paths, ReadBytes loads a whole file, and U32At and SampleAt read little-endian values
 * out of the loaded bytes.
 */
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace corvane::recording {

// A fresh temporary folder for one test, removed at the end.
class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable
        // array.
        char pattern[] = "/tmp/corvane-recording-XXXXXX";
        path_ = mkdtemp(pattern) ? pattern : "";
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline std::vector<std::uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::uint32_t U32At(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    if (bytes.size() < offset + 4) {
        return 0xFFFFFFFF;
    }
    return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
           static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

inline std::int16_t SampleAt(const std::vector<std::uint8_t>& bytes, std::size_t index)
{
    // The samples follow a 44-byte header, two bytes each: index 3 is at offset 50.
    const std::size_t offset = 44 + 2 * index;
    return static_cast<std::int16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

} // namespace corvane::recording
