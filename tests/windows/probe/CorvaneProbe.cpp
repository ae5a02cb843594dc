// corvane-probe COMMAND ARGS...: runs one operation of the Windows backends and prints what came
// of it on standard output, one "key=value" line per fact, for the Windows tests to judge:
//   settings-save FOLDER KBPS STORAGE   writes FOLDER\Settings.dat for these values
//   settings-load FOLDER                loads FOLDER\Settings.dat (or the defaults)
//   settings-default                    loads from the program's own settings folder
//   search PATTERN                      lists a folder as the recordings list does
//   name FOLDER SECONDS                 the recording name for the local time of a moment
//                                       (seconds since 1970), and the clock's present time
//   icon EXE                            the size of icon 128 in a program's resources, whether
//                                       it has a manifest, its file version
//   delete PATH                         deletes a file as the Delete command does
//   record WAV SECONDS [ENDPOINT]       captures from the wave-in device (the wave mapper, or the
//                                       device of that capture endpoint) in one-second blocks
//                                       into a 16-bit mono 44,100 Hz WAV file, then stops
//   inputs                              the capture devices as Options lists them: "input=" the
//                                       endpoint's id and its name, "default=" the default's id
//   play-mp3 MP3                        plays an MP3 file through the player engine and wave-out
//   play WAV [INTERRUPT-MS]             plays a 16-bit mono 44,100 Hz WAV file through wave-out
//                                       (interrupted from another thread after INTERRUPT-MS)
//   window CAPTION                      reads another program's top-level window of that caption
//                                       back: its place, its menu bar and each control (id,
//                                       class, shown, enabled, text, place), a list box's lines
//                                       and selection, a combo box's items and selection, a
//                                       trackbar's and a progress bar's values, a trackbar's
//                                       ticks, and the texts of the tooltips its thread shows
//   player MP3 SECONDS [dark]           the player strip in a window of its own ("Corvane probe
//                                       player") for SECONDS, for input from outside; a line
//                                       for each change of its state, and with it one for each
//                                       of its buttons: its text (its name for screen readers),
//                                       its tooltip and the colour of its glyph, and the
//                                       system's button text colour; a line for each change of
//                                       the waveform drawn (the height of the sound in each
//                                       pixel column); Ctrl+M adds a marker, as the program's
//                                       menu does; with "dark" after SECONDS, the button face
//                                       and text colours become dark blue and yellow once the
//                                       waveform shows, and are given back at the end
//   end-session                         tells the program's windows that the user's session ends,
//                                       as Windows does at a log-off (the question, then the end)
//   watch FOLDER SECONDS                watches a folder as the recordings list does, from a
//                                       message loop, until it is no longer watched or for
//                                       SECONDS at most; a line for each change
// Exit status 0 when the command ran (its outcome is in the output), 2 on wrong usage.
#include "conversion/RecordingName.h"
#include "library/FolderWatch.h"
#include "library/PlayerEngine.h"
#include "library/win32/Win32Player.h"
#include "settings/SettingsStore.h"
#include "sound/winmm/MmDeviceInputList.h"
#include "sound/winmm/WinMmCaptureDevice.h"
#include "sound/winmm/WinMmPlaybackDevice.h"
#include "system/Clock.h"
#include "system/DirectorySearch.h"
#include "system/Files.h"
#include "system/Text.h"
#include "system/win32/WideText.h"
#include "ui/MessageBoxes.h"
#include "ui/win32/WideString.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>
// Needs windows.h before it.
#include <commctrl.h>

namespace {

using corvane::settings::SettingsRecord;
using corvane::settings::SettingsStore;

void Print(const std::string& key, const std::string& value)
{
    const std::string line = key + "=" + value + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
}

void PrintRecord(const SettingsRecord& record)
{
    Print("bitrate", std::to_string(record.bitrateKbps));
    Print("folder", record.StorageFolderUtf8());
}

int Load(const std::string& folder)
{
    SettingsRecord record;
    SettingsStore store(folder, record);
    store.LoadSettings();
    Print("file", store.SettingsFilePath());
    PrintRecord(record);
    return 0;
}

int Save(const std::string& folder, const std::string& kbps, const std::string& storage)
{
    SettingsRecord record;
    record.bitrateKbps = static_cast<std::int32_t>(std::strtol(kbps.c_str(), nullptr, 10));
    record.SetStorageFolder(corvane::platform::Utf8ToUtf16(storage));
    SettingsStore store(folder, record);
    const corvane::platform::Result<> saved = store.SaveSettings();
    Print("saved", saved ? "yes" : "no");
    if (!saved) {
        Print("message", saved.message());
    }
    return 0;
}

// "ok", or the number of the error code.
std::string Outcome(const corvane::platform::Result<>& result)
{
    return result ? "ok" : std::to_string(static_cast<int>(result.code()));
}

int Search(const std::string& pattern)
{
    const corvane::platform::Result<corvane::platform::DirectoryListing> found =
        corvane::platform::SearchDirectory(pattern);
    if (!found) {
        Print("status", std::to_string(static_cast<int>(found.code())));
        return 0;
    }
    Print("status", "ok");
    Print("folder", found.value().folder);
    for (const corvane::platform::DirectoryEntry& entry : found.value().entries) {
        Print(entry.isFolder ? "dir" : "file", entry.name + "|" + std::to_string(entry.size));
    }
    return 0;
}

// The sound of the blocks handed back, queued again until `seconds` whole ones arrived.
struct Recording {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::byte> memory = std::vector<std::byte>(88200);
    corvane::platform::CaptureBlock block{memory.data(), 88200, 0, 0, 0, 0};
    std::vector<std::byte> sound;
    std::vector<std::uint32_t> filled;
    int errors = 0;
    std::size_t wanted = 0;

    static void Callback(corvane::platform::CaptureDevice& device,
                         corvane::platform::CaptureMessage message, std::uintptr_t instance,
                         corvane::platform::CaptureBlock* block, std::uint32_t bytesFilled)
    {
        auto* self = reinterpret_cast<Recording*>(instance);
        std::lock_guard lock(self->mutex);
        if (message == corvane::platform::CaptureMessage::Error) {
            ++self->errors;
        }
        if (message == corvane::platform::CaptureMessage::Data) {
            self->sound.insert(self->sound.end(), block->data, block->data + bytesFilled);
            self->filled.push_back(bytesFilled);
            if (self->filled.size() < self->wanted) {
                (void)device.AddBuffer(*block);
            }
        }
        self->changed.notify_all();
    }
};

std::array<std::uint8_t, 44> WavHeader(std::uint32_t dataSize)
{
    std::array<std::uint8_t, 44> header{};
    const auto put32 = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            header[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    };
    std::memcpy(header.data(), "RIFF", 4);
    put32(4, dataSize + 36);
    std::memcpy(header.data() + 8, "WAVEfmt ", 8);
    put32(16, 16);
    header[20] = 1; // PCM
    header[22] = 1; // mono
    put32(24, 44100);
    put32(28, 88200);
    header[32] = 2;
    header[34] = 16;
    std::memcpy(header.data() + 36, "data", 4);
    put32(40, dataSize);
    return header;
}

int Record(const std::string& wav, const std::string& seconds, const std::string& endpoint)
{
    corvane::platform::WinMmCaptureDevice device;
    device.SetSource(endpoint);
    Recording recording;
    recording.wanted = static_cast<std::size_t>(std::strtoul(seconds.c_str(), nullptr, 10));
    const corvane::platform::Result<> opened =
        device.Open(corvane::platform::CaptureFormat{}, &Recording::Callback,
                    reinterpret_cast<std::uintptr_t>(&recording));
    Print("open", Outcome(opened));
    if (!opened) {
        Print("error", opened.message());
        return 0;
    }
    const bool started = device.Prepare(recording.block).ok() &&
                         device.AddBuffer(recording.block).ok() && device.Start().ok();
    Print("started", started ? "yes" : "no");
    {
        std::unique_lock lock(recording.mutex);
        recording.changed.wait_for(lock, std::chrono::seconds(recording.wanted * 3 + 10), [&] {
            return recording.filled.size() >= recording.wanted || recording.errors > 0;
        });
    }
    // A part of one more second, which Stop hands back.
    {
        std::lock_guard lock(recording.mutex);
        if (recording.filled.size() >= recording.wanted) {
            (void)device.AddBuffer(recording.block);
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    (void)device.Stop();
    (void)device.Close();
    std::lock_guard lock(recording.mutex);
    for (const std::uint32_t filled : recording.filled) {
        Print("block", std::to_string(filled));
    }
    Print("errors", std::to_string(recording.errors));
    if (const std::optional<corvane::platform::Error> failure = device.Failure()) {
        Print("failure", failure->message);
    }
    const auto wavFile = corvane::platform::OpenFile(wav, "wb");
    std::FILE* file = wavFile ? wavFile.value().get() : nullptr;
    const auto header = WavHeader(static_cast<std::uint32_t>(recording.sound.size()));
    const bool written = file != nullptr &&
                         std::fwrite(header.data(), 1, header.size(), file) == header.size() &&
                         std::fwrite(recording.sound.data(), 1, recording.sound.size(), file) ==
                             recording.sound.size();
    Print("written", written ? "yes" : "no");
    return 0;
}

// The sizes of the images in icon group 128 of a program, and whether the system loads it.
int Icon(const std::string& program)
{
    const HMODULE module =
        ::LoadLibraryExW(corvane::platform::win32::Wide(program).c_str(), nullptr,
                         LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    const HRSRC group =
        module == nullptr ? nullptr : ::FindResourceW(module, MAKEINTRESOURCEW(128), RT_GROUP_ICON);
    const HGLOBAL loaded = group == nullptr ? nullptr : ::LoadResource(module, group);
    const auto* bytes = static_cast<const std::uint8_t*>(::LockResource(loaded));
    if (bytes == nullptr || ::SizeofResource(module, group) < 6) {
        Print("icon", "none");
        return 0;
    }
    // A group directory: 6 bytes of header, then 14 bytes for each image (width, height first).
    const int count = bytes[4] | (bytes[5] << 8);
    for (int i = 0; i < count && 6u + 14u * (i + 1) <= ::SizeofResource(module, group); ++i) {
        const int width = bytes[6 + 14 * i] == 0 ? 256 : bytes[6 + 14 * i];
        const int height = bytes[7 + 14 * i] == 0 ? 256 : bytes[7 + 14 * i];
        Print("icon", std::to_string(width) + "x" + std::to_string(height));
    }
    const HANDLE image =
        ::LoadImageW(module, MAKEINTRESOURCEW(128), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE);
    Print("loads", image != nullptr ? "yes" : "no");
    // The manifest (resource 1 of type RT_MANIFEST) and the version's file version text.
    Print("manifest", ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)) != nullptr
                          ? "yes"
                          : "no");
    const HRSRC version = ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(16));
    const auto* info =
        version == nullptr
            ? nullptr
            : static_cast<const char*>(::LockResource(::LoadResource(module, version)));
    // VS_FIXEDFILEINFO follows the L"VS_VERSION_INFO" key: its signature, then the version.
    const DWORD size = version == nullptr ? 0 : ::SizeofResource(module, version);
    for (DWORD at = 0; info != nullptr && at + 16 <= size; at += 4) {
        DWORD word = 0;
        std::memcpy(&word, info + at, 4);
        if (word == 0xFEEF04BD) {
            DWORD high = 0, low = 0;
            std::memcpy(&high, info + at + 8, 4);
            std::memcpy(&low, info + at + 12, 4);
            Print("version", std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) +
                                 "." + std::to_string(HIWORD(low)));
            break;
        }
    }
    return 0;
}

int PlayMp3(const std::string& mp3)
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> errors;
    corvane::library::PlayerEngine::Callbacks callbacks;
    callbacks.error = [&](const std::string& message) {
        std::lock_guard lock(mutex);
        errors.push_back(message);
    };
    callbacks.stateChanged = [&] { changed.notify_all(); };
    corvane::library::PlayerEngine engine(
        std::make_unique<corvane::platform::WinMmPlaybackDevice>(), callbacks);
    const corvane::platform::Result<> opened = engine.Open(mp3);
    Print("open", Outcome(opened));
    if (!opened) {
        Print("error", opened.message());
        return 0;
    }
    Print("length-ms", std::to_string(engine.Status().LengthMs()));
    engine.Play();
    // Until it has played to the end by itself (bounded).
    {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(30), [&] {
            return engine.Status().state != corvane::library::PlayerState::Playing;
        });
    }
    const corvane::library::PlayerStatus status = engine.Status();
    Print("state", status.state == corvane::library::PlayerState::Stopped ? "stopped" : "other");
    engine.Close();
    std::lock_guard lock(mutex);
    for (const std::string& error : errors) {
        Print("error", error);
    }
    return 0;
}

int Play(const std::string& wav, long interruptMs)
{
    std::vector<std::int16_t> samples;
    if (const auto opened = corvane::platform::OpenFile(wav, "rb")) {
        std::FILE* file = opened.value().get();
        std::fseek(file, 44, SEEK_SET);
        std::int16_t buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 2, 4096, file)) > 0;) {
            samples.insert(samples.end(), buffer, buffer + got);
        }
    }
    Print("samples", std::to_string(samples.size()));
    corvane::platform::WinMmPlaybackDevice device;
    const corvane::platform::Result<> opened = device.Open({44100, 1});
    Print("open", Outcome(opened));
    if (!opened) {
        Print("error", opened.message());
        return 0;
    }
    std::jthread interrupter;
    if (interruptMs >= 0) {
        interrupter = std::jthread([&device, interruptMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(interruptMs));
            device.Interrupt();
        });
    }
    const corvane::platform::Result<> written = device.Write(samples);
    Print("write", Outcome(written));
    // Until the output has played what is queued (bounded).
    for (int i = 0; i < 200 && written && device.PendingFrames() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Print("pending", std::to_string(device.PendingFrames()));
    device.Close();
    return 0;
}

std::string Rectangle(HWND window)
{
    RECT rect{};
    ::GetWindowRect(window, &rect);
    return std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
           std::to_string(rect.right - rect.left) + "," + std::to_string(rect.bottom - rect.top);
}

// WM_GETTEXT itself: GetWindowText would give only the caption of another program's window,
// not what an edit field holds.
std::string WindowText(HWND window)
{
    DWORD_PTR length = 0;
    ::SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    DWORD_PTR copied = 0;
    ::SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                          SMTO_ABORTIFHUNG, 2000, &copied);
    text.resize(std::min<std::size_t>(copied, text.size() - 1));
    return corvane::platform::win32::Utf8(text);
}

std::string ClassOf(HWND window)
{
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return corvane::platform::win32::Utf8(name);
}

// One line per control of another program's window, read through the messages that the
// system carries between processes.
BOOL CALLBACK PrintControl(HWND control, LPARAM)
{
    const int id = ::GetDlgCtrlID(control);
    const std::string kind = ClassOf(control);
    Print("control", std::to_string(id) + "|" + kind + "|" +
                         (::IsWindowVisible(control) ? "shown" : "hidden") + "|" +
                         (::IsWindowEnabled(control) ? "enabled" : "disabled") + "|" +
                         Rectangle(control) + "|" + WindowText(control));
    const std::string prefix = std::to_string(id) + "|";
    if (kind == "ListBox") {
        const auto count = ::SendMessageW(control, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            std::wstring line(
                static_cast<std::size_t>(::SendMessageW(control, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
            line.resize(static_cast<std::size_t>(
                ::SendMessageW(control, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line.data()))));
            Print("line", prefix + corvane::platform::win32::Utf8(line));
        }
        Print("selected", prefix + std::to_string(::SendMessageW(control, LB_GETCURSEL, 0, 0)));
        Print("item-height",
              prefix + std::to_string(::SendMessageW(control, LB_GETITEMHEIGHT, 0, 0)));
    } else if (kind == "ComboBox") {
        const auto count = ::SendMessageW(control, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            std::wstring item(
                static_cast<std::size_t>(::SendMessageW(control, CB_GETLBTEXTLEN, i, 0)) + 1,
                L'\0');
            item.resize(static_cast<std::size_t>(
                ::SendMessageW(control, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()))));
            Print("item", prefix + corvane::platform::win32::Utf8(item));
        }
        Print("current", prefix + std::to_string(::SendMessageW(control, CB_GETCURSEL, 0, 0)));
    } else if (kind == "msctls_trackbar32") {
        Print("value", prefix + std::to_string(::SendMessageW(control, TBM_GETPOS, 0, 0)) + "|" +
                           std::to_string(::SendMessageW(control, TBM_GETRANGEMAX, 0, 0)));
        // The count includes the two ends, which a trackbar always marks; then those between.
        const auto ticks = ::SendMessageW(control, TBM_GETNUMTICS, 0, 0);
        std::string between;
        for (LRESULT i = 0; i + 2 < ticks; ++i) {
            between +=
                (i > 0 ? "," : "") + std::to_string(::SendMessageW(control, TBM_GETTIC, i, 0));
        }
        Print("ticks", prefix + std::to_string(ticks) + "|" + between);
    } else if (kind == "msctls_progress32") {
        Print("value", prefix + std::to_string(::SendMessageW(control, PBM_GETPOS, 0, 0)) + "|" +
                           std::to_string(::SendMessageW(control, PBM_GETRANGE, FALSE, 0)));
    }
    return TRUE;
}

// A tooltip that the window's thread shows, its text on one line ("\n" for a line break).
BOOL CALLBACK PrintShownTip(HWND window, LPARAM)
{
    if (ClassOf(window) == "tooltips_class32" && ::IsWindowVisible(window)) {
        std::string text;
        for (const char c : WindowText(window)) {
            text += c == '\n' ? std::string("\\n") : std::string(1, c);
        }
        Print("tooltip", text);
    }
    return TRUE;
}

int ReadWindow(const std::string& caption)
{
    const HWND window = ::FindWindowW(nullptr, corvane::platform::win32::Wide(caption).c_str());
    if (window == nullptr) {
        Print("window", "none");
        return 0;
    }
    Print("window",
          std::string(::IsWindowVisible(window) ? "shown" : "hidden") + "|" + Rectangle(window));
    if (const HMENU menu = ::GetMenu(window)) {
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
            wchar_t text[128] = {};
            ::GetMenuStringW(menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
            Print("menu", corvane::platform::win32::Utf8(text));
        }
    }
    ::EnumChildWindows(window, &PrintControl, 0);
    ::EnumThreadWindows(::GetWindowThreadProcessId(window, nullptr), &PrintShownTip, 0);
    return 0;
}

const char* StateName(corvane::library::PlayerState state)
{
    switch (state) {
    case corvane::library::PlayerState::NoFile:
        return "no-file";
    case corvane::library::PlayerState::Stopped:
        return "stopped";
    case corvane::library::PlayerState::Playing:
        return "playing";
    case corvane::library::PlayerState::Paused:
        return "paused";
    }
    return "?";
}

// The player's warnings in the system's own box, owned by the probe's window.
class ProbeMessageBoxes final : public corvane::ui::MessageBoxes {
public:
    explicit ProbeMessageBoxes(HWND owner) : owner_(owner) {}
    corvane::ui::Answer AskYesNo(corvane::ui::Dialog*, std::u16string_view, std::u16string_view,
                                 corvane::ui::Answer defaultButton) override
    {
        return defaultButton;
    }
    void Inform(corvane::ui::Dialog*, std::u16string_view text,
                std::u16string_view caption) override
    {
        Show(text, caption, MB_ICONINFORMATION);
    }
    void Warn(corvane::ui::Dialog*, std::u16string_view text, std::u16string_view caption) override
    {
        Show(text, caption, MB_ICONWARNING);
    }

private:
    void Show(std::u16string_view text, std::u16string_view caption, UINT icon)
    {
        ::MessageBoxW(owner_, corvane::ui::win32::ToWide(text).c_str(),
                      corvane::ui::win32::ToWide(caption).c_str(), MB_OK | icon);
    }

    HWND owner_;
};

std::string Hex(COLORREF colour)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", GetRValue(colour), GetGValue(colour),
                  GetBValue(colour));
    return text;
}

// The colour of the opaque pixels of a button's icon, or "none".
std::string GlyphColour(HWND button)
{
    const auto icon = reinterpret_cast<HICON>(::SendMessageW(button, BM_GETIMAGE, IMAGE_ICON, 0));
    ICONINFO info{};
    if (icon == nullptr || !::GetIconInfo(icon, &info) || info.hbmColor == nullptr) {
        return "none";
    }
    BITMAP bitmap{};
    ::GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof(format.bmiHeader);
    format.bmiHeader.biWidth = bitmap.bmWidth;
    format.bmiHeader.biHeight = bitmap.bmHeight;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(bitmap.bmWidth) * bitmap.bmHeight);
    const HDC dc = ::GetDC(nullptr);
    ::GetDIBits(dc, info.hbmColor, 0, static_cast<UINT>(bitmap.bmHeight), pixels.data(), &format,
                DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, dc);
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    for (const std::uint32_t pixel : pixels) {
        if ((pixel >> 24) == 0xFF) {
            return Hex(RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF));
        }
    }
    return "none";
}

// The tooltips' texts of this thread's tooltip windows, by the control they belong to.
BOOL CALLBACK CollectTips(HWND window, LPARAM tips)
{
    if (ClassOf(window) != "tooltips_class32") {
        return TRUE;
    }
    auto& found = *reinterpret_cast<std::vector<std::pair<HWND, std::string>>*>(tips);
    const auto count = ::SendMessageW(window, TTM_GETTOOLCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        wchar_t text[80] = {};
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        tool.lpszText = text;
        if (::SendMessageW(window, TTM_ENUMTOOLSW, static_cast<WPARAM>(i),
                           reinterpret_cast<LPARAM>(&tool))) {
            found.emplace_back(reinterpret_cast<HWND>(tool.uId),
                               corvane::platform::win32::Utf8(text));
        }
    }
    return TRUE;
}

BOOL CALLBACK PrintStripButton(HWND control, LPARAM tips)
{
    if (ClassOf(control) != "Button") {
        return TRUE;
    }
    std::string tip = "<none>";
    for (const auto& [tool, text] :
         *reinterpret_cast<const std::vector<std::pair<HWND, std::string>>*>(tips)) {
        if (tool == control) {
            tip = text;
        }
    }
    // The text is the button's name for screen readers (Windows' button proxy gives it).
    Print("button", WindowText(control) + "|" + tip + "|" + GlyphColour(control));
    return TRUE;
}

void PrintStrip(HWND host)
{
    std::vector<std::pair<HWND, std::string>> tips;
    ::EnumThreadWindows(::GetCurrentThreadId(), &CollectTips, reinterpret_cast<LPARAM>(&tips));
    ::EnumChildWindows(host, &PrintStripButton, reinterpret_cast<LPARAM>(&tips));
    Print("button-text-colour", Hex(::GetSysColor(COLOR_BTNTEXT)));
}

// The height of the sound drawn in each pixel column of the strip's waveform band, as the band
// shows on the screen: its pixels of the sound's colour (the button text colour blended halfway
// into the button face). Empty without the band.
std::string WaveformHeights(HWND host)
{
    const HWND strip = ::FindWindowExW(host, nullptr, L"CorvanePlayerStrip", nullptr);
    const HWND band = ::FindWindowExW(strip, nullptr, L"CorvaneWaveform", nullptr);
    RECT client{};
    if (band == nullptr || !::GetClientRect(band, &client) || client.right <= 0 ||
        client.bottom <= 0) {
        return {};
    }
    const int width = client.right, height = client.bottom;
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof(format.bmiHeader);
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height; // top row first
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    const HDC screen = ::GetDC(nullptr);
    const HDC dc = ::CreateCompatibleDC(screen);
    const HBITMAP bitmap = ::CreateDIBSection(dc, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ previous = ::SelectObject(dc, bitmap);
    const HDC shown = ::GetDC(band);
    ::BitBlt(dc, 0, 0, width, height, shown, 0, 0, SRCCOPY);
    ::ReleaseDC(band, shown);
    ::GdiFlush();
    const COLORREF text = ::GetSysColor(COLOR_BTNTEXT), face = ::GetSysColor(COLOR_BTNFACE);
    const std::uint32_t sound = (((GetRValue(text) + GetRValue(face)) / 2) << 16) |
                                (((GetGValue(text) + GetGValue(face)) / 2) << 8) |
                                ((GetBValue(text) + GetBValue(face)) / 2);
    std::string heights = std::to_string(height) + "|";
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    for (int x = 0; x < width; ++x) {
        int count = 0;
        for (int y = 0; y < height; ++y) {
            count += (pixels[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF) == sound;
        }
        heights += (x > 0 ? "," : "") + std::to_string(count);
    }
    ::SelectObject(dc, previous);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
    return heights;
}

// Gives the button face and text `colours`; returns those they had.
std::array<COLORREF, 2> SetButtonColours(const std::array<COLORREF, 2>& colours)
{
    const std::array<COLORREF, 2> old{::GetSysColor(COLOR_BTNFACE), ::GetSysColor(COLOR_BTNTEXT)};
    const int elements[] = {COLOR_BTNFACE, COLOR_BTNTEXT};
    ::SetSysColors(2, elements, colours.data());
    return old;
}

// Whether a column of WaveformHeights shows more than the middle line.
bool ShowsSound(const std::string& heights)
{
    std::istringstream columns(heights.substr(heights.find('|') + 1));
    for (std::string column; std::getline(columns, column, ',');) {
        if (std::atoi(column.c_str()) > 1) {
            return true;
        }
    }
    return false;
}

int PlayerWindow(const std::string& mp3, const std::string& seconds, bool darken)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ::DefWindowProcW;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = L"CorvaneProbeHost";
    ::RegisterClassW(&windowClass);
    const HWND host = ::CreateWindowExW(0, windowClass.lpszClassName, L"Corvane probe player",
                                        WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 160, nullptr,
                                        nullptr, windowClass.hInstance, nullptr);
    corvane::library::Win32Player::Placement placement;
    placement.attach = [host](HWND strip, int height) {
        RECT client{};
        ::GetClientRect(host, &client);
        ::MoveWindow(strip, 0, client.bottom - height, client.right, height, TRUE);
    };
    ProbeMessageBoxes messages(host);
    corvane::library::PlayerServices services;
    services.messages = &messages;
    services.makeDevice = [] { return std::make_unique<corvane::platform::WinMmPlaybackDevice>(); };
    std::unique_ptr<corvane::library::Player> player = corvane::library::Win32Player::Create(
        host, nullptr, mp3, std::move(services), std::move(placement));
    Print("length-ms", std::to_string(player->Status().LengthMs()));
    std::string shown;
    std::string drawn;
    bool swapped = false;
    std::array<COLORREF, 2> oldColours{};
    const ULONGLONG end = ::GetTickCount64() + 1000 * std::strtoull(seconds.c_str(), nullptr, 10);
    while (::GetTickCount64() < end && ::IsWindow(host)) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_KEYDOWN && message.wParam == 'M' &&
                (::GetKeyState(VK_CONTROL) & 0x8000) != 0) {
                Print("marker", player->AddMarker() ? "added" : "refused");
                continue;
            }
            if (!::IsDialogMessageW(host, &message)) {
                ::TranslateMessage(&message);
                ::DispatchMessageW(&message);
            }
        }
        const corvane::library::PlayerStatus status = player->Status();
        const std::string now = StateName(status.state);
        if (now != shown) {
            PrintStrip(host);
            Print("state", now);
            shown = now;
        }
        Print("position-ms", std::to_string(status.PositionMs()));
        if (std::string heights = WaveformHeights(host); heights != drawn) {
            Print("waveform", heights);
            drawn = std::move(heights);
            // Once the sound shows, the colours change under it, and back at the end.
            if (darken && !swapped && ShowsSound(drawn)) {
                // A dark scheme: a dark blue face and yellow text.
                oldColours = SetButtonColours({RGB(0, 0, 64), RGB(255, 255, 0)});
                Print("colours", "dark");
                swapped = true;
                drawn.clear(); // told again as the band shows it now
            }
        }
    }
    player.reset();
    ::DestroyWindow(host);
    if (swapped) {
        SetButtonColours(oldColours);
    }
    return 0;
}

int EndSession()
{
    const HWND window = ::FindWindowW(L"CorvaneSessionEnd", nullptr);
    Print("window", window != nullptr ? "found" : "none");
    if (window == nullptr) {
        return 0;
    }
    DWORD_PTR answer = 0;
    ::SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 30000,
                          &answer);
    Print("query", answer != 0 ? "yes" : "no");
    // The program finishes its work before it answers this one.
    const LRESULT sent = ::SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF,
                                               SMTO_ABORTIFHUNG, 60000, nullptr);
    Print("ended", sent != 0 ? "yes" : "no");
    return 0;
}

int Watch(const std::string& folder, const std::string& seconds)
{
    int changes = 0;
    corvane::library::FolderWatch* watching = nullptr;
    corvane::library::FolderWatch watch([&] {
        Print("changed", std::to_string(++changes));
        Print("watching", watching->IsWatching() ? "yes" : "no");
    });
    watching = &watch;
    Print("watching", watch.Watch(folder) ? "yes" : "no");
    const ULONGLONG end = ::GetTickCount64() + 1000 * std::strtoull(seconds.c_str(), nullptr, 10);
    // The program's own loop is a dialog's; any loop that dispatches serves the watch.
    while (watch.IsWatching() && ::GetTickCount64() < end) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::DispatchMessageW(&message);
        }
    }
    Print("watching", watch.IsWatching() ? "yes" : "no");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Byte for byte: no "\r" before each "\n"; unbuffered, so that every fact printed is there
    // even if the process crashes later (Wine now and then does at exit).
    _setmode(_fileno(stdout), _O_BINARY);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const std::vector<std::string> args = corvane::platform::CommandLineArguments(argc, argv);
    const std::string command = args.size() > 1 ? args[1] : std::string();
    int status = 2;
    if (command == "settings-save" && args.size() == 5) {
        status = Save(args[2], args[3], args[4]);
    } else if (command == "settings-load" && args.size() == 3) {
        status = Load(args[2]);
    } else if (command == "settings-default" && args.size() == 2) {
        status = Load(corvane::settings::DefaultSettingsFolder());
    } else if (command == "search" && args.size() == 3) {
        status = Search(args[2]);
    } else if (command == "name" && args.size() == 4) {
        const auto moment = static_cast<std::time_t>(std::strtoll(args[3].c_str(), nullptr, 10));
        Print("name", corvane::conversion::MakeRecordingNameUtf8(
                          corvane::platform::LocalTimeOf(moment), args[2]));
        Print("now", corvane::conversion::MakeRecordingNameUtf8(
                         corvane::platform::SystemClock().LocalTime(), ""));
        status = 0;
    } else if (command == "icon" && args.size() == 3) {
        status = Icon(args[2]);
    } else if (command == "delete" && args.size() == 3) {
        Print("deleted", corvane::platform::RemoveFile(args[2]).ok() ? "yes" : "no");
        status = 0;
    } else if (command == "play-mp3" && args.size() == 3) {
        status = PlayMp3(args[2]);
    } else if (command == "play" && (args.size() == 3 || args.size() == 4)) {
        status = Play(args[2], args.size() == 4 ? std::strtol(args[3].c_str(), nullptr, 10) : -1);
    } else if (command == "record" && (args.size() == 4 || args.size() == 5)) {
        status = Record(args[2], args[3], args.size() == 5 ? args[4] : std::string());
    } else if (command == "inputs" && args.size() == 2) {
        corvane::platform::MmDeviceInputList inputs;
        inputs.Follow();
        for (const corvane::platform::SoundInput& input : inputs.Inputs()) {
            Print("input", input.name + "|" + input.description);
        }
        Print("default", inputs.DefaultName());
        status = 0;
    } else if (command == "window" && args.size() == 3) {
        status = ReadWindow(args[2]);
    } else if (command == "player" && (args.size() == 4 || args.size() == 5)) {
        status = PlayerWindow(args[2], args[3], args.size() == 5 && args[4] == "dark");
    } else if (command == "end-session" && args.size() == 2) {
        status = EndSession();
    } else if (command == "watch" && args.size() == 4) {
        status = Watch(args[2], args[3]);
    } else {
        std::fprintf(
            stderr,
            "usage: corvane-probe "
            "settings-save|settings-load|settings-default|name|icon|search|delete|record|inputs|"
            "play|play-mp3|player|watch|window|end-session ...\n");
    }
    Print("done", command);
    std::fflush(stdout);
    return status;
}
