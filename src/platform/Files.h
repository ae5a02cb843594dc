#pragma once

#include "platform/Result.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corvane::platform {

// Files and folders named by UTF-8 paths, the form in which the program keeps every path. Each
// system's backend hands the name to the system unaltered in meaning (on Windows as UTF-16, never
// through the local code page). All functions are safe on any thread.

// Whether `c` separates folder names in a path of this system ("/"; on Windows also "\").
bool IsPathSeparator(char c);

// The separator that the program puts after a folder name ("/"; on Windows "\").
char PathSeparator();

// The program's settings folder, ending with the separator: "$HOME/Corvane/" (the home folder
// from the passwd database when HOME is unset or empty); on Windows "c:\Corvane\".
std::string ProgramSettingsFolder();

// The program's arguments as UTF-8, argv[0] first. On Windows they are taken from the wide
// command line, so that names outside the local code page arrive whole.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// std::fopen for a UTF-8 path; the stream is not inherited by programs started later.
std::FILE* OpenFile(const std::string& path, const char* mode);

// Opens a file for reading as a C runtime file descriptor (for libraries that read from one),
// not inherited by programs started later, and without waiting for a FIFO's writer or a device;
// reads from it are plain. -1 with errno set on failure. Close it with close(); judge the kind
// of file by the descriptor (fstat), not by the name.
int OpenReadDescriptor(const std::string& path);

// Deletes a file; false when it could not be deleted (or was not there).
bool RemoveFile(const std::string& path);

// Creates one folder, the last component of `path` only, so that a mistyped folder leaves no
// trail of new folders behind; false when it was not made (a missing parent, or the folder
// exists already). Callers that ignore the failure meet it when they write into the folder.
bool CreateFolder(const std::string& path);

// Whether `path` names an existing folder (a link to one included).
bool IsFolder(const std::string& path);

// Whether both paths name the same existing file (the same file reached by two names included).
bool SameFile(const std::string& a, const std::string& b);

// Flushes a stream and makes what it wrote durable on the disk; false on failure.
bool SyncFile(std::FILE* stream);

// The size of the regular file behind an open stream; nothing for a FIFO, a device, or when the
// system cannot tell.
std::optional<std::uint64_t> RegularFileSize(std::FILE* stream);

// Reads exactly `into.size()` bytes at `offset` of the file behind `stream`, without using the
// stream's buffer, so that several threads may read one file side by side; false when not all of
// them could be read.
bool ReadAt(std::FILE* stream, std::span<std::byte> into, std::uint64_t offset);

// Reads the first `into.size()` bytes of a regular file, or as many as it has; the count read.
// A folder, FIFO or device of that name is NotRegularFile and is never opened in a way that waits.
Result<std::size_t> ReadFileStart(const std::string& path, std::span<std::byte> into);

} // namespace corvane::platform
