#pragma once

#include "system/DirectorySearch.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace corvane::library {

// The searches of the recordings list's rebuilds (SearchRecordings), on a thread of their own, so
// that a folder of thousands of recordings never holds the window up. Each request supersedes
// every earlier one: Take gives the listing of the latest request once it has been found, never
// that of an earlier one, and a request not yet started when a newer one comes is never searched.
//
// Threads: construction, Request, Take, Pending and destruction on the window thread. `found` is
// called on the search's thread each time a listing is ready; it should only wake the window
// thread, which then calls Take. The destructor waits for a search under way to end; `found` is
// never called after it.
class RecordingsSearch {
public:
    explicit RecordingsSearch(std::function<void()> found);
    ~RecordingsSearch();
    RecordingsSearch(const RecordingsSearch&) = delete;
    RecordingsSearch& operator=(const RecordingsSearch&) = delete;

    // Asks for a search of the storage folder text `storageFolder` (see SearchRecordings).
    void Request(std::u16string storageFolder);
    // The listing of the latest request, once, when it has been found; nothing before that, and
    // nothing for a listing that a later request superseded (it is dropped).
    std::optional<platform::DirectoryListing> Take();
    // Hands a listing taken back, to be freed on the search's thread, where it was made: the
    // memory of a large search goes back to where the next search finds it.
    void Discard(platform::DirectoryListing listing);
    // Whether the latest request's listing has not been taken yet.
    bool Pending() const { return taken_ != requested_; }

private:
    void Run();

    const std::function<void()> found_;
    std::uint64_t requested_ = 0; // the number of the latest request (window thread)
    std::uint64_t taken_ = 0;     // the number of the request whose listing was taken last
    std::mutex lock_;
    std::condition_variable asked_;
    // Guarded by lock_: the latest request not yet started, and the last listing found.
    std::optional<std::pair<std::uint64_t, std::u16string>> next_;
    std::optional<std::pair<std::uint64_t, platform::DirectoryListing>> ready_;
    std::optional<platform::DirectoryListing> spent_;
    bool stopping_ = false;
    std::thread thread_; // started at the first request
};

} // namespace corvane::library
