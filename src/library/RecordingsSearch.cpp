#include "library/RecordingsSearch.h"

#include "library/RecordingsList.h"
#include "system/FreeMemory.h"

#include <utility>

namespace corvane::library {

RecordingsSearch::RecordingsSearch(std::function<void()> found) : found_(std::move(found)) {}

RecordingsSearch::~RecordingsSearch()
{
    {
        const std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
        next_.reset();
    }
    asked_.notify_one();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void RecordingsSearch::Request(std::u16string storageFolder)
{
    ++requested_;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        next_.emplace(requested_, std::move(storageFolder));
    }
    if (!thread_.joinable()) {
        thread_ = std::thread([this] { Run(); });
    }
    asked_.notify_one();
}

std::optional<platform::DirectoryListing> RecordingsSearch::Take()
{
    std::optional<std::pair<std::uint64_t, platform::DirectoryListing>> ready;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        ready.swap(ready_);
    }
    if (!ready || ready->first != requested_) {
        return std::nullopt;
    }
    taken_ = requested_;
    return std::move(ready->second);
}

void RecordingsSearch::Discard(platform::DirectoryListing listing)
{
    if (!thread_.joinable()) {
        return;
    }
    {
        const std::lock_guard<std::mutex> hold(lock_);
        spent_.emplace(std::move(listing));
    }
    asked_.notify_one();
}

void RecordingsSearch::Run()
{
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        asked_.wait(hold, [this] { return stopping_ || next_.has_value() || spent_.has_value(); });
        if (stopping_) {
            return;
        }
        if (spent_) {
            std::optional<platform::DirectoryListing> spent;
            spent.swap(spent_);
            hold.unlock();
            spent.reset();
            platform::ReturnFreeMemory();
            hold.lock();
            continue;
        }
        std::pair<std::uint64_t, std::u16string> request = std::move(*next_);
        next_.reset();
        hold.unlock();
        platform::DirectoryListing found = SearchRecordings(request.second);
        hold.lock();
        if (stopping_) {
            return;
        }
        // A listing not yet taken is replaced: it answers an earlier request.
        ready_.emplace(request.first, std::move(found));
        hold.unlock();
        found_();
        hold.lock();
    }
}

} // namespace corvane::library
