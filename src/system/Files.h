#pragma once

#include "system/Result.h"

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

// The facts of one directory entry, as the system keeps them.
struct FileFacts {
    enum class Kind {
        Regular,
        Folder,
        Other, // a symbolic link (or on Windows another reparse point), FIFO, device or socket
    };
    Kind kind = Kind::Other;
    std::uint64_t size = 0;
    // The last modification, in seconds since 1970 and the nanoseconds of that second (on Windows
    // to a tenth of a microsecond).
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    // Which file it is: the same two numbers for the same file, whatever name reached it (the
    // device and inode; on Windows the volume's serial number and the file index).
    std::uint64_t volume = 0;
    std::uint64_t fileId = 0;
};

// The facts of the entry named exactly `path`: a symbolic link (or reparse point) is described
// itself, not followed. Nothing when there is no such entry (errno tells why).
std::optional<FileFacts> InspectPath(const std::string& path);

// Whether `path` names any entry at all (a dangling symbolic link included).
bool PathExists(const std::string& path);

// Gives the file `from` the name `to`, replacing a file of that name. False with errno set on
// failure.
bool RenameFile(const std::string& from, const std::string& to);

// Gives the file `from` the name `to` unless an entry has that name already: false with errno
// EEXIST then, and `from` keeps its name. The new name has reached the disk when this returns
// on Windows (write-through); on Linux SyncFolder makes it durable.
bool RenameNoReplace(const std::string& from, const std::string& to);

// Makes the entries of a folder (names just made, renamed or removed) durable on the disk, where
// the system offers that. False when it could not be done; a file system that cannot sync a
// folder still holds its names.
bool SyncFolder(const std::string& path);

// Descriptors: files that the program reads and writes at known places itself (the temporary
// WAV file), as C runtime descriptors on every system, not inherited by programs started later,
// and shared as files are on Linux (others may read, write, rename or delete them meanwhile).
// Every function below that fails returns false (or -1) with errno set to the nearest errno value
// of the system's reason, so that callers report it in the same words on every system.
enum class OpenFor {
    CreateOrWrite, // writing; a missing file is created (rw-r--r--), an existing one kept whole
    Read,          // reading; a symbolic link (or reparse point) is refused, never followed
    Update,        // reading and writing an existing file; a link is refused, as with Read
};

// Opens `path` for `purpose`; -1 with errno set on failure.
int OpenDescriptor(const std::string& path, OpenFor purpose);

// Closes a descriptor (releasing its lock); false when the system reported a failure (the last
// writes may not have reached the file).
bool CloseDescriptor(int fd);

// Takes the lock that marks the file as worked on by this descriptor, without waiting: false
// (errno EWOULDBLOCK) when another descriptor, in this or another running program, holds it. It
// is held until the descriptor closes (or the program ends). It keeps out only those who ask
// for it: reading and writing the file are not hindered.
bool TryLockExclusive(int fd);

// write(2) for a descriptor: writes some of `size` bytes at the file's position and returns how
// many (perhaps fewer), or -1 with errno set.
std::int64_t WriteSome(int fd, const void* data, std::size_t size);

// Writes all bytes at `offset`, whatever the file's position; false (errno set) when not all
// could be written. Where sequential writes go on afterwards is undefined (Windows moves the
// position there; Linux does not): call SeekTo before writing on at the position.
bool WriteAt(int fd, std::span<const std::byte> bytes, std::uint64_t offset);

// Cuts the file (or extends it with zero bytes) to `size` bytes; the position stays.
bool Truncate(int fd, std::uint64_t size);

// Puts the file's position at `offset` from its start.
bool SeekTo(int fd, std::uint64_t offset);

// Makes what was written through the descriptor durable on the disk: SyncData the bytes and the
// size only (fdatasync), SyncDescriptor everything about the file too (fsync). On Windows both
// flush the file whole. A file system that cannot sync the file fails with EINVAL.
bool SyncData(int fd);
bool SyncDescriptor(int fd);

// The facts of the file behind an open descriptor.
std::optional<FileFacts> InspectDescriptor(int fd);

} // namespace corvane::platform
