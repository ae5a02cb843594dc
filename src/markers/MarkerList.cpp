#include "markers/MarkerList.h"

#include <algorithm>

namespace corvane::markers {

MarkerList::MarkerList(std::vector<std::uint32_t> times) : times_(std::move(times))
{
    std::sort(times_.begin(), times_.end());
    times_.erase(std::unique(times_.begin(), times_.end()), times_.end());
}

std::size_t MarkerList::Add(std::uint32_t ms)
{
    const auto at = std::lower_bound(times_.begin(), times_.end(), ms);
    const auto index = static_cast<std::size_t>(at - times_.begin());
    if (at == times_.end() || *at != ms) {
        times_.insert(at, ms);
    }
    return index;
}

std::string MarkerList::Name(std::size_t index)
{
    return "Marker " + std::to_string(index + 1);
}

std::uint32_t MarkerList::Next(std::uint32_t ms, std::uint32_t endMs, std::uint32_t slackMs) const
{
    const std::uint64_t after = std::uint64_t{ms} + slackMs;
    const auto next =
        std::find_if(times_.begin(), times_.end(), [&](std::uint32_t t) { return t > after; });
    return next == times_.end() ? endMs : *next;
}

std::uint32_t MarkerList::Previous(std::uint32_t ms, std::uint32_t slackMs) const
{
    const auto previous = std::find_if(times_.rbegin(), times_.rend(), [&](std::uint32_t t) {
        return std::uint64_t{t} + slackMs < ms;
    });
    return previous == times_.rend() ? 0 : *previous;
}

} // namespace corvane::markers
