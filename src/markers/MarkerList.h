#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane::markers {

// The markers of one recording: moments in milliseconds from the start of its sound, kept in
// time order without repeats. The n-th marker in that order is called "Marker n" (from 1), so
// names follow the times, not the order in which the markers were made. A plain value; not
// shared between threads without a lock.
class MarkerList {
public:
    MarkerList() = default;
    explicit MarkerList(std::vector<std::uint32_t> times);

    // Adds a marker at `ms`; one already at that moment is not doubled. Returns its index.
    std::size_t Add(std::uint32_t ms);

    bool Empty() const { return times_.empty(); }
    std::size_t Count() const { return times_.size(); }
    const std::vector<std::uint32_t>& Times() const { return times_; }

    // "Marker 1", "Marker 2", ... for index 0, 1, ...
    static std::string Name(std::size_t index);

    // Where Ctrl+Right goes from `ms`: the first marker later than `ms` by more than `slackMs`,
    // or `endMs` past the last. Ctrl+Left: the last marker earlier than `ms` by more than
    // `slackMs`, or 0 before the first. The slack lets a second press while playing pass over the
    // marker that the first one reached.
    std::uint32_t Next(std::uint32_t ms, std::uint32_t endMs, std::uint32_t slackMs = 0) const;
    std::uint32_t Previous(std::uint32_t ms, std::uint32_t slackMs = 0) const;

    friend bool operator==(const MarkerList&, const MarkerList&) = default;

private:
    std::vector<std::uint32_t> times_;
};

} // namespace corvane::markers
