#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Temporary folders and whole-file bytes for the tests and the fuzz targets. Nothing here needs
// more than the standard library, so that any test executable can link it alone.
namespace corvane::test {

// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes. Throws std::runtime_error when the folder cannot be made.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder, without and with a trailing separator (the form the program's settings hold).
    const std::string& Path() const { return path_; }
    std::string Prefix() const { return path_ + "/"; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

    // Makes (or empties) the file `name` in the folder and gives it `size` bytes, sparse, so
    // that a test can list large recordings without writing them; returns its path. Throws
    // std::runtime_error when the file cannot be made.
    std::string MakeFile(const std::string& name, std::uintmax_t size = 0) const;

private:
    std::string path_;
};

// Writes raw bytes (for files shorter than a header, odd lengths and the like). Throws
// std::runtime_error when the file cannot be written.
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
void WriteBytes(const std::string& path, const std::uint8_t* data, std::size_t size);

// Reads a whole file; empty when it does not exist.
std::vector<std::uint8_t> ReadBytes(const std::string& path);

// The same bytes as text, for files compared with string literals.
std::string ReadText(const std::string& path);

// The little-endian 32-bit number at `offset`; 0xFFFFFFFF when the bytes end before it.
std::uint32_t U32At(const std::vector<std::uint8_t>& bytes, std::size_t offset);

} // namespace corvane::test
