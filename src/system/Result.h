#pragma once

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

namespace corvane::platform {

// Why an operation failed, in a form a caller can branch on. The code is for the program; the
// message is the reason in words (the system's errno text, the sound server's or the library's
// own words), which the level that knows what the user was doing puts into a sentence. Tests
// assert the code, not the wording.
enum class ErrorCode {
    NotFound,       // the file, folder or device is not there
    AccessDenied,   // it is there, but may not be read or written
    NotRegularFile, // a folder, FIFO or device stands where a file was expected
    InvalidData,    // the contents are not what they should be (a damaged or foreign file)
    ReadFailed,
    WriteFailed,  // includes a full disk
    DeviceFailed, // a sound device refused or stopped
    NoServer,     // the sound server does not answer
    Unsupported,  // a format or value that this build cannot handle
    Busy,         // held by another program or another operation
    Cancelled,
    AlreadyExists, // an entry of that name is in the way of a new one
};

struct Error {
    ErrorCode code = ErrorCode::ReadFailed;
    std::string message;
    // The errno value of a failed system call (on Windows the nearest one), for advice matched
    // to the cause; 0 when the failure was not the system's.
    int systemError = 0;
};

// The value of an operation, or the Error it ended with. Result<> stands for "done or failed".
// Cheap to move; not thread-safe beyond what its value is.
template <typename T = std::monostate> class [[nodiscard]] Result {
public:
    Result() requires std::is_same_v<T, std::monostate> : state_(std::monostate{}) {}
    Result(T value) : state_(std::move(value)) {}
    Result(Error error) : state_(std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only on ok().
    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    // Only when !ok().
    const Error& error() const { return std::get<1>(state_); }
    ErrorCode code() const { return error().code; }
    const std::string& message() const { return error().message; }

private:
    std::variant<T, Error> state_;
};

inline Error MakeError(ErrorCode code, std::string message)
{
    return Error{code, std::move(message)};
}

// The Error of a failed system call: a code for `error` (an errno value), `otherwise` where none
// fits, and the system's own text as the reason ("No such file or directory").
inline Error ErrnoError(int error, ErrorCode otherwise)
{
    ErrorCode code = otherwise;
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        code = ErrorCode::NotFound;
        break;
    case EACCES:
    case EPERM:
    case EROFS:
        code = ErrorCode::AccessDenied;
        break;
    case EISDIR:
        code = ErrorCode::NotRegularFile;
        break;
    case EBUSY:
    case EWOULDBLOCK:
        code = ErrorCode::Busy;
        break;
    case ECONNREFUSED:
        code = ErrorCode::NoServer;
        break;
    case EEXIST:
        code = ErrorCode::AlreadyExists;
        break;
    default:
        break;
    }
    return Error{code, std::generic_category().message(error), error};
}

} // namespace corvane::platform
