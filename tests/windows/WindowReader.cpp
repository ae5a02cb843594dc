/*
 * Runs the probe program under Wine for one window caption and turns the fact lines it prints into
 * a WindowView that tests can query. ReadWindow makes a single pass: controls and the facts of the
 * list box kListId are parsed at once, while values and ticks stay as raw lines that ValueOf and
 * TicksOf parse on demand. ItemsOf and CurrentOf go back to the stored output instead. A view is a
 * snapshot that does not follow the window, so WaitForWindowState takes a new one on each turn
 * until the caller's condition holds or time runs out.
 */
#include "WindowReader.h"

#include "WineRunner.h"

#include <algorithm>
#include <sstream>
#include <thread>

namespace corvane::test {
namespace {

// Cuts at most `parts` fields, and the last one keeps any further separators. With 3 parts,
// "7|4|a|b" gives "7", "4" and "a|b". Fewer separators give fewer fields, so callers check the
// size before indexing.
std::vector<std::string> Split(const std::string& text, char separator, std::size_t parts)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (fields.size() + 1 < parts) {
        const std::size_t end = text.find(separator, start);
        if (end == std::string::npos) {
            break;
        }
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    fields.push_back(text.substr(start));
    return fields;
}

// Without a bar the whole value is read as the number, and text that is no number gives 0.
int IdOf(const std::string& value)
{
    return std::atoi(value.substr(0, value.find('|')).c_str());
}

std::string AfterId(const std::string& value)
{
    const std::size_t bar = value.find('|');
    return bar == std::string::npos ? std::string() : value.substr(bar + 1);
}

} // namespace

// The pointer leads into `controls`, so it holds only while this view lives and is not assigned
// anew. Copy the control, or its id, to keep it across another read.
const Control* WindowView::Find(int id) const
{
    const auto match = std::find_if(controls.begin(), controls.end(),
                                    [id](const Control& c) { return c.id == id; });
    return match == controls.end() ? nullptr : &*match;
}

const Control* WindowView::FindText(const std::string& kind, const std::string& text) const
{
    // A shown control before a hidden one of the same text (the player's Pause button before
    // the recording's, which is hidden while nothing is recorded).
    const Control* hidden = nullptr;
    for (const Control& c : controls) {
        if (c.kind == kind && c.text == text) {
            if (c.shown) {
                return &c;
            }
            hidden = hidden != nullptr ? hidden : &c;
        }
    }
    return hidden;
}

// Takes the first control of the kind whether shown or hidden, unlike FindText; callers check
// `shown` themselves.
const Control* WindowView::FindKind(const std::string& kind) const
{
    const auto match = std::find_if(controls.begin(), controls.end(),
                                    [&](const Control& c) { return c.kind == kind; });
    return match == controls.end() ? nullptr : &*match;
}

std::string WindowView::TextOf(int id) const
{
    const Control* control = Find(id);
    return control == nullptr ? "<no control>" : control->text;
}

bool WindowView::Shown(int id) const
{
    const Control* control = Find(id);
    return control != nullptr && control->shown;
}

std::vector<std::string> WindowView::ItemsOf(int id) const
{
    std::vector<std::string> items;
    for (const std::string& item : Facts(output, "item")) {
        if (IdOf(item) == id) {
            items.push_back(AfterId(item));
        }
    }
    return items;
}

int WindowView::CurrentOf(int id) const
{
    for (const std::string& value : Facts(output, "current")) {
        if (IdOf(value) == id) {
            return std::atoi(AfterId(value).c_str());
        }
    }
    return -1;
}

std::pair<long, long> WindowView::ValueOf(int id) const
{
    for (const std::string& value : values) {
        if (IdOf(value) == id) {
            const std::vector<std::string> f = Split(value, '|', 3);
            if (f.size() == 3) {
                return {std::atol(f[1].c_str()), std::atol(f[2].c_str())};
            }
        }
    }
    return {-1, -1};
}

std::vector<long> WindowView::TicksOf(int id) const
{
    std::vector<long> positions;
    for (const std::string& line : ticks) {
        const std::vector<std::string> f = Split(line, '|', 3);
        // A count below 2 is passed over as a trackbar without ticks. "7|4|6000,8000" gives 6000
        // and 8000; "7|2|" has an empty list and adds nothing.
        if (f.size() == 3 && IdOf(line) == id && std::atol(f[1].c_str()) >= 2) {
            std::istringstream list(f[2]);
            for (std::string tick; std::getline(list, tick, ',');) {
                positions.push_back(std::atol(tick.c_str()));
            }
        }
    }
    return positions;
}

WindowView ReadWindow(const std::string& caption)
{
    WindowView view;
    view.output = RunWindows("probe/corvane-probe.exe", {"window", caption}).output;
    // A window reported in any other state counts as not found, though the rest of the output is
    // still parsed.
    view.found = Fact(view.output, "window").rfind("shown|", 0) == 0;
    view.menu = Facts(view.output, "menu");
    for (const std::string& line : Facts(view.output, "control")) {
        // The text comes last, so bars inside a caption stay part of it; an empty text still makes
        // the sixth field.
        const std::vector<std::string> f = Split(line, '|', 6);
        if (f.size() < 6) {
            continue;
        }
        Control control;
        control.id = std::atoi(f[0].c_str());
        control.kind = f[1];
        control.shown = f[2] == "shown";
        control.enabled = f[3] == "enabled";
        std::istringstream place(f[4]);
        char comma = 0;
        place >> control.x >> comma >> control.y >> comma >> control.width >> comma >>
            control.height;
        control.text = f[5];
        view.controls.push_back(control);
    }
    for (const std::string& line : Facts(view.output, "line")) {
        if (IdOf(line) == WindowView::kListId) {
            view.lines.push_back(AfterId(line));
        }
    }
    for (const std::string& value : Facts(view.output, "selected")) {
        if (IdOf(value) == WindowView::kListId) {
            view.selected = std::atoi(AfterId(value).c_str());
        }
    }
    for (const std::string& value : Facts(view.output, "item-height")) {
        if (IdOf(value) == WindowView::kListId) {
            view.itemHeight = std::atoi(AfterId(value).c_str());
        }
    }
    view.values = Facts(view.output, "value");
    view.ticks = Facts(view.output, "ticks");
    view.tooltips = Facts(view.output, "tooltip");
    return view;
}

WindowView WaitForWindowState(const std::string& caption,
                              const std::function<bool(const WindowView&)>& done,
                              std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        WindowView view = ReadWindow(caption);
        // The deadline is checked after a read, so even a timeout of zero reads once. `done` is
        // called only for a found window. At the deadline the last view comes back unmet, so
        // callers must test it again.
        if ((view.found && done(view)) || std::chrono::steady_clock::now() >= end) {
            return view;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

} // namespace corvane::test
