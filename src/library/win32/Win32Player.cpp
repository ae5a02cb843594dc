#include "library/win32/Win32Player.h"

#include "library/PlayerStrip.h"
#include "library/win32/WaveformView.h"
#include "system/Text.h"
#include "ui/Dialog.h"
#include "ui/MessageBoxes.h"
#include "ui/win32/GlyphIcon.h"
#include "ui/win32/PanelClass.h"
#include "ui/win32/WideString.h"

#include <algorithm>
#include <climits>
#include <commctrl.h>
#include <thread>

namespace corvane::library {
namespace {

constexpr wchar_t kStripClass[] = L"CorvanePlayerStrip";

// The strip's own messages: the engine changed its state, it reported errors, and a Destroy
// that had to wait for the strip's handlers to return.
constexpr UINT kStateChanged = WM_APP + 1;
constexpr UINT kErrorsPending = WM_APP + 2;
constexpr UINT kDestroyNow = WM_APP + 3;
constexpr UINT kPeaksReady = WM_APP + 4;

constexpr UINT_PTR kTickTimer = 1; // the position moves on this tick; the engine posts only changes

// Control ids inside the strip; its parent never sees them (the strip handles their commands,
// and Enter on its buttons does not reach the dialog).
constexpr int kPlayId = 0x7F01, kStopId = 0x7F02, kSliderId = 0x7F03, kTimeId = 0x7F04;

constexpr int kMargin = 3, kGap = 4;

std::wstring TimeText(std::int64_t positionMs, std::int64_t lengthMs)
{
    return ui::win32::ToWide(PlayerStrip::TimeText(positionMs, lengthMs));
}

// The waveforms of the files played lately, for every player of the program.
waveform::WaveformCache& Waveforms()
{
    static waveform::WaveformCache cache;
    return cache;
}

// The strips of this thread that take Ctrl+Left and Ctrl+Right, and the hook that gives them the
// keys before any window of theirs does.
thread_local std::vector<Win32Player*> markerKeyTakers;
thread_local HHOOK markerKeyHook = nullptr;

bool IsClass(HWND window, const wchar_t* name)
{
    wchar_t found[32] = {};
    ::GetClassNameW(window, found, 32);
    return ::lstrcmpiW(found, name) == 0;
}

std::uint32_t Milliseconds(std::int64_t ms)
{
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(ms, 0, UINT32_MAX));
}

SIZE TextSize(HDC dc, const std::wstring& text)
{
    SIZE size{};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}

} // namespace

// What the caller owns: it reaches the strip while the strip lives, and ends it when it goes.
class Win32Player::PlayerHandle final : public Player {
public:
    explicit PlayerHandle(Win32Player& player) : player_(&player), path_(player.path_)
    {
        player.handle_ = this;
    }
    ~PlayerHandle() override
    {
        if (player_ == nullptr) {
            return;
        }
        player_->handle_ = nullptr;
        if (player_->strip_ == nullptr) {
            delete player_; // it never had a window to own it
        } else {
            player_->Destroy();
        }
    }
    PlayerHandle(const PlayerHandle&) = delete;
    PlayerHandle& operator=(const PlayerHandle&) = delete;

    void Play() override
    {
        if (player_ != nullptr) {
            player_->Play();
        }
    }
    void Pause() override
    {
        if (player_ != nullptr) {
            player_->Pause();
        }
    }
    void Stop() override
    {
        if (player_ != nullptr) {
            player_->Stop();
        }
    }
    void SeekMs(std::int64_t ms) override
    {
        if (player_ != nullptr) {
            player_->SeekMs(ms);
        }
    }
    PlayerStatus Status() const override
    {
        return player_ != nullptr ? player_->Status() : PlayerStatus{};
    }
    bool AddMarker() override { return player_ != nullptr && player_->AddMarker(); }
    bool OnWindow() const override { return player_ != nullptr; }
    const std::string& Path() const override { return path_; }

private:
    friend class Win32Player;

    Win32Player* player_; // null once the strip has gone
    std::string path_;
};

std::unique_ptr<Player> Win32Player::Create(HWND parent, ui::Dialog* owner, const std::string& path,
                                            PlayerServices services, Placement placement)
{
    std::unique_ptr<platform::PlaybackDevice> device = services.makeDevice();
    auto* player = new Win32Player(owner, path, std::move(services), std::move(placement.detach));
    if (player->MakeStrip(parent) && placement.attach) {
        placement.attach(player->strip_, player->height_);
    }

    // The engine calls these on its playback thread: they only post to the strip. It makes no
    // call after Close, which runs before the strip goes.
    const HWND strip = player->strip_;
    PlayerEngine::Callbacks callbacks;
    callbacks.error = [player, strip](const std::string& message) {
        {
            std::lock_guard lock(player->errorsMutex_);
            player->errors_.push_back(message);
        }
        ::PostMessageW(strip, kErrorsPending, 0, 0);
    };
    callbacks.stateChanged = [strip] { ::PostMessageW(strip, kStateChanged, 0, 0); };
    player->engine_ = std::make_unique<PlayerEngine>(std::move(device), std::move(callbacks));
    // Like the engine's, the loader's call only posts; it makes none once it has gone.
    player->loader_ = std::make_unique<waveform::WaveformLoader>(
        Waveforms(), std::clamp(std::thread::hardware_concurrency(), 1U, 8U),
        [player, strip](const std::string& file,
                        platform::Result<waveform::WaveformLoader::Profile> peaks) {
            if (!peaks || file != player->path_) {
                return; // no waveform: the band stays empty
            }
            {
                std::lock_guard lock(player->peaksMutex_);
                player->peaks_ = peaks.value();
            }
            ::PostMessageW(strip, kPeaksReady, 0, 0);
        });

    auto handle = std::make_unique<PlayerHandle>(*player);
    ++player->depth_; // a parent that goes inside the error box leaves the object to this
    const platform::Result<> opened = player->engine_->Open(player->path_);
    if (opened) {
        player->markers_.Open(player->path_);
        player->loader_->Request(player->path_);
    }
    player->Layout();
    player->Refresh();
    if (!opened) {
        player->ReportError(opened.message());
    }
    if (--player->depth_ == 0 && player->destroying_ && player->strip_ == nullptr) {
        delete player; // its strip went meanwhile, with its parent
    }
    return handle;
}

Win32Player::Win32Player(ui::Dialog* owner, std::string path, PlayerServices services,
                         std::function<void()> detach)
    : path_(std::move(path)), owner_(owner), messages_(services.messages),
      detach_(std::move(detach))
{
}

Win32Player::~Win32Player()
{
    if (handle_ != nullptr) {
        handle_->player_ = nullptr;
    }
    loader_.reset();
    if (engine_) {
        engine_->Close();
    }
    std::erase(markerKeyTakers, this);
    if (markerKeyTakers.empty() && markerKeyHook != nullptr) {
        ::UnhookWindowsHookEx(markerKeyHook);
        markerKeyHook = nullptr;
    }
    for (const HICON glyph : glyphs_) {
        if (glyph != nullptr) {
            ::DestroyIcon(glyph);
        }
    }
}

bool Win32Player::MakeStrip(HWND parent)
{
    // The class's window procedure is replaced per window, below.
    if (parent == nullptr || !ui::win32::RegisterPanelClass(kStripClass)) {
        return false;
    }
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    strip_ = ::CreateWindowExW(WS_EX_CONTROLPARENT, kStripClass, L"Player",
                               WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0, parent, nullptr,
                               instance, nullptr);
    if (strip_ == nullptr) {
        return false;
    }
    ::SetWindowLongPtrW(strip_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::SetWindowLongPtrW(strip_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Win32Player::StripProc));

    const auto child = [&](const wchar_t* windowClass, const wchar_t* text, DWORD style, int id) {
        const HWND control = ::CreateWindowExW(
            0, windowClass, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, strip_,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        ::SetWindowSubclass(control, &Win32Player::ControlProc, 0,
                            reinterpret_cast<DWORD_PTR>(this));
        return control;
    };
    const std::wstring play = ui::win32::ToWide(PlayerStrip::kPlay);
    const std::wstring stop = ui::win32::ToWide(PlayerStrip::kStop);
    const std::wstring position = ui::win32::ToWide(PlayerStrip::kPosition);
    // The buttons show only their glyphs; their texts name them for screen readers.
    playButton_ =
        child(L"BUTTON", play.c_str(), WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON | BS_ICON, kPlayId);
    stopButton_ = child(L"BUTTON", stop.c_str(), WS_TABSTOP | BS_PUSHBUTTON | BS_ICON, kStopId);
    // Ticks only where the markers are (and at both ends, which the trackbar always marks).
    slider_ =
        child(TRACKBAR_CLASSW, position.c_str(), WS_TABSTOP | TBS_HORZ | TBS_BOTTOM, kSliderId);
    timeLabel_ = child(L"STATIC", L"", SS_RIGHT | SS_CENTERIMAGE | SS_NOPREFIX, kTimeId);
    ::SendMessageW(slider_, TBM_SETLINESIZE, 0, PlayerStrip::kLineStepMs);
    ::SendMessageW(slider_, TBM_SETPAGESIZE, 0, PlayerStrip::kPageStepMs);

    // The parent's font, and the sizes that follow from it.
    auto font = reinterpret_cast<HFONT>(::SendMessageW(parent, WM_GETFONT, 0, 0));
    if (font == nullptr) {
        font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    }
    for (const HWND control : {playButton_, stopButton_, slider_, timeLabel_}) {
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    const HDC dc = ::GetDC(strip_);
    const HGDIOBJ previous = ::SelectObject(dc, font);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    // Glyphs a little larger than the text, on buttons half as wide again as high.
    glyphSize_ = metrics.tmHeight + 2;
    buttonWidth_ = (metrics.tmHeight + 10) * 3 / 2;
    timeWidth_ = TextSize(dc, L"00:00 / 00:00").cx + metrics.tmAveCharWidth;
    longTimeWidth_ = TextSize(dc, L"0:00:00 / 0:00:00").cx + metrics.tmAveCharWidth;
    ::SelectObject(dc, previous);
    ::ReleaseDC(strip_, dc);
    rowHeight_ = metrics.tmHeight + 10;
    waveHeight_ = 2 * metrics.tmHeight;
    wave_ = WaveformView::Create(strip_, [this](std::uint32_t ms) {
        if (::IsWindowEnabled(slider_)) {
            SeekMs(ms);
        }
    });
    height_ = (wave_ != nullptr ? waveHeight_ + kGap : 0) + rowHeight_ + 2 * kMargin;

    tooltip_ =
        ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                          WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, strip_, nullptr, instance, nullptr);
    AddTip(playButton_, PlayerStrip::kPlay);
    AddTip(stopButton_, PlayerStrip::kStop);
    AddTip(slider_, PlayerStrip::kPosition);
    MakeGlyphs();
    ::SetTimer(strip_, kTickTimer, PlayerStrip::kTickMs, nullptr);
    if (markerKeyHook == nullptr) {
        markerKeyHook = ::SetWindowsHookExW(WH_GETMESSAGE, &Win32Player::KeyHook, nullptr,
                                            ::GetCurrentThreadId());
    }
    markerKeyTakers.push_back(this);
    return true;
}

void Win32Player::AddTip(HWND control, std::u16string_view text)
{
    if (tooltip_ == nullptr) {
        return;
    }
    std::wstring wide = ui::win32::ToWide(text);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = strip_;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = wide.data();
    ::SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void Win32Player::MakeGlyphs()
{
    const COLORREF colour = ::GetSysColor(COLOR_BTNTEXT);
    if (colour == glyphColour_) {
        return;
    }
    glyphColour_ = colour;
    for (const ui::MediaGlyph glyph :
         {ui::MediaGlyph::Play, ui::MediaGlyph::Pause, ui::MediaGlyph::Stop}) {
        HICON& icon = glyphs_[static_cast<int>(glyph)];
        const HICON old = icon;
        icon = ui::win32::MakeGlyphIcon(glyph, glyphSize_, colour);
        // The buttons show the new ones before the old ones go.
        for (const HWND button : {playButton_, stopButton_}) {
            if (old != nullptr && ::SendMessageW(button, BM_GETIMAGE, IMAGE_ICON, 0) ==
                                      reinterpret_cast<LRESULT>(old)) {
                ::SendMessageW(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
            }
        }
        if (old != nullptr) {
            ::DestroyIcon(old);
        }
    }
    ::SendMessageW(stopButton_, BM_SETIMAGE, IMAGE_ICON,
                   reinterpret_cast<LPARAM>(glyphs_[static_cast<int>(ui::MediaGlyph::Stop)]));
}

void Win32Player::ShowButton(HWND button, ui::MediaGlyph glyph, std::u16string_view name)
{
    const HICON icon = glyphs_[static_cast<int>(glyph)];
    if (::SendMessageW(button, BM_GETIMAGE, IMAGE_ICON, 0) != reinterpret_cast<LRESULT>(icon)) {
        ::SendMessageW(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
    }
    std::wstring wide = ui::win32::ToWide(name);
    wchar_t shown[64] = {};
    ::GetWindowTextW(button, shown, 64);
    if (wide == shown) {
        return;
    }
    ::SetWindowTextW(button, wide.c_str());
    if (tooltip_ != nullptr) {
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        tool.hwnd = strip_;
        tool.uId = reinterpret_cast<UINT_PTR>(button);
        tool.lpszText = wide.data();
        ::SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    // Screen readers hear of the new name of the button that may have the focus.
    ::NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, button, OBJID_CLIENT, CHILDID_SELF);
}

LRESULT CALLBACK Win32Player::StripProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<Win32Player*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) {
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        // The strip has gone (its parent went, or Destroy): the media is released already.
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->strip_ = self->playButton_ = self->stopButton_ = nullptr;
        self->slider_ = self->timeLabel_ = nullptr;
        self->wave_ = nullptr;
        // Whether Destroy ended it or its parent went first, the caller's player is left without
        // it.
        self->destroying_ = true;
        if (self->handle_ != nullptr) {
            self->handle_->player_ = nullptr;
            self->handle_ = nullptr;
        }
        if (self->depth_ == 0) {
            delete self;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    ++self->depth_;
    const LRESULT result = self->Handle(message, wParam, lParam);
    if (--self->depth_ == 0 && self->destroying_ && self->strip_ == nullptr) {
        delete self;
    }
    return result;
}

LRESULT CALLBACK Win32Player::ControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR, DWORD_PTR data)
{
    auto* self = reinterpret_cast<Win32Player*>(data);
    switch (message) {
    case WM_GETDLGCODE: {
        // Enter on one of the buttons clicks that button, not the dialog's default one.
        const auto* keyMessage = reinterpret_cast<const MSG*>(lParam);
        const LRESULT code = ::DefSubclassProc(control, message, wParam, lParam);
        if (keyMessage != nullptr && keyMessage->message == WM_KEYDOWN &&
            keyMessage->wParam == VK_RETURN && control != self->slider_) {
            return code | DLGC_WANTALLKEYS;
        }
        return code;
    }
    case WM_KEYDOWN:
        if (wParam == VK_SPACE) {
            if ((lParam & (1 << 30)) == 0) { // not the key's repeat
                ++self->depth_;
                self->TogglePlay();
                if (--self->depth_ == 0 && self->destroying_ && self->strip_ == nullptr) {
                    delete self;
                }
            }
            return 0;
        }
        if (wParam == VK_RETURN && control != self->slider_) {
            ::SendMessageW(control, BM_CLICK, 0, 0);
            return 0;
        }
        break;
    case WM_KEYUP:
    case WM_CHAR:
        // Space is the player's everywhere in it (a button would click on its release).
        if (wParam == VK_SPACE || (message == WM_CHAR && wParam == L'\r')) {
            return 0;
        }
        break;
    case WM_LBUTTONDOWN:
        if (control == self->slider_) {
            self->JumpTo(lParam);
        }
        break;
    case WM_NCDESTROY:
        ::RemoveWindowSubclass(control, &Win32Player::ControlProc, 0);
        break;
    default:
        break;
    }
    return ::DefSubclassProc(control, message, wParam, lParam);
}

LRESULT Win32Player::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        Layout();
        return 0;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) {
            if (LOWORD(wParam) == kPlayId) {
                TogglePlay();
            } else if (LOWORD(wParam) == kStopId) {
                Stop();
            }
        }
        return 0;
    case WM_HSCROLL:
        if (reinterpret_cast<HWND>(lParam) == slider_) {
            OnScroll(LOWORD(wParam));
        }
        return 0;
    case WM_TIMER:
        if (wParam == kTickTimer) {
            Refresh();
        }
        return 0;
    case WM_KEYDOWN:
        // Space pressed elsewhere in the window, which hands it to the strip.
        if (wParam == VK_SPACE && (lParam & (1 << 30)) == 0) {
            TogglePlay();
        }
        return 0;
    case kStateChanged:
        Refresh();
        return 0;
    case kErrorsPending:
        ShowPendingErrors();
        return 0;
    case kPeaksReady:
        ShowPeaks();
        return 0;
    case kDestroyNow:
        ::DestroyWindow(strip_);
        return 0;
    case WM_DESTROY:
        // Silent and released before the window goes, so no callback posts to it afterwards.
        loader_.reset();
        if (engine_) {
            engine_->Close();
        }
        // Its window is going too: the markers are written, but nothing is shown any more.
        SaveMarkers(true);
        wave_ = nullptr; // the band goes before the strip: nothing draws in it any more
        ::KillTimer(strip_, kTickTimer);
        // Owned by the top-level window, not by the strip, so it would outlive it.
        if (tooltip_ != nullptr) {
            ::DestroyWindow(tooltip_);
            tooltip_ = nullptr;
        }
        return 0;
    default:
        return ::DefWindowProcW(strip_, message, wParam, lParam);
    }
}

void Win32Player::OnScroll(int code)
{
    const auto position = static_cast<std::int64_t>(::SendMessageW(slider_, TBM_GETPOS, 0, 0));
    if (code == TB_THUMBTRACK) {
        // Dragging: show where it would go; the seek comes when the thumb is let go.
        dragging_ = true;
        SetText(timeLabel_, TimeText(position, Status().LengthMs()));
        return;
    }
    if (code == TB_ENDTRACK) {
        return; // follows every move below; the seek is made already
    }
    dragging_ = false;
    engine_->SeekMs(position);
    Refresh();
}

void Win32Player::JumpTo(LPARAM point)
{
    // A click on the track moves there at once (the trackbar itself would step by a page); on
    // the thumb it starts a drag as usual.
    const POINT at{static_cast<short>(LOWORD(point)), static_cast<short>(HIWORD(point))};
    RECT thumb{};
    ::SendMessageW(slider_, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    if (::PtInRect(&thumb, at) || !::IsWindowEnabled(slider_)) {
        return;
    }
    RECT channel{};
    ::SendMessageW(slider_, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    const LONG minimum = static_cast<LONG>(::SendMessageW(slider_, TBM_GETRANGEMIN, 0, 0));
    const LONG maximum = static_cast<LONG>(::SendMessageW(slider_, TBM_GETRANGEMAX, 0, 0));
    const int thumbWidth = thumb.right - thumb.left;
    const int left = channel.left + thumbWidth / 2;
    const int width = std::max(1, static_cast<int>(channel.right - channel.left) - thumbWidth);
    const double fraction = std::clamp(static_cast<double>(at.x - left) / width, 0.0, 1.0);
    const auto position =
        minimum + static_cast<LONG>(fraction * static_cast<double>(maximum - minimum) + 0.5);
    ::SendMessageW(slider_, TBM_SETPOS, TRUE, position);
    engine_->SeekMs(position);
    Refresh();
}

void Win32Player::Layout()
{
    if (strip_ == nullptr) {
        return;
    }
    RECT client{};
    ::GetClientRect(strip_, &client);
    // The waveform along the top, the controls in a row below it.
    const int top = wave_ != nullptr ? kMargin + waveHeight_ + kGap : kMargin;
    const int height = std::max(0, static_cast<int>(client.bottom) - top - kMargin);
    int x = kMargin;
    ::MoveWindow(playButton_, x, top, buttonWidth_, height, TRUE);
    x += buttonWidth_ + kGap;
    ::MoveWindow(stopButton_, x, top, buttonWidth_, height, TRUE);
    x += buttonWidth_ + kGap;
    // Room for the times of this file: hours only when it lasts an hour or more.
    const int timeWidth =
        engine_ && Status().LengthMs() >= 3600 * 1000 ? longTimeWidth_ : timeWidth_;
    const int timeLeft = std::max(x, static_cast<int>(client.right) - kMargin - timeWidth);
    ::MoveWindow(slider_, x, top, std::max(0, timeLeft - kGap - x), height, TRUE);
    ::MoveWindow(timeLabel_, timeLeft, top, static_cast<int>(client.right) - kMargin - timeLeft,
                 height, TRUE);
    if (wave_ != nullptr) {
        // Over the trackbar's track: from the thumb's centre at the start to it at the end.
        RECT channel{};
        RECT thumb{};
        ::SendMessageW(slider_, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
        ::SendMessageW(slider_, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
        const int thumbWidth = thumb.right - thumb.left;
        const int left = x + static_cast<int>(channel.left) + thumbWidth / 2;
        const int width = std::max(1, static_cast<int>(channel.right - channel.left) - thumbWidth);
        ::MoveWindow(wave_->Window(), left, kMargin, width, waveHeight_, TRUE);
    }
}

void Win32Player::Play()
{
    engine_->Play();
    Refresh();
}

void Win32Player::SeekMs(std::int64_t ms)
{
    engine_->SeekMs(ms);
    Refresh();
}

void Win32Player::Pause()
{
    engine_->Pause();
    Refresh();
}

void Win32Player::Stop()
{
    engine_->Stop();
    SaveMarkers();
    shownState_ = engine_->Status().state; // saved already: the Refresh need not again
    Refresh();
}

bool Win32Player::AddMarker()
{
    const PlayerStatus status = engine_->Status();
    if (status.state == PlayerState::NoFile) {
        return false;
    }
    markers_.Add(Milliseconds(status.PositionMs()));
    Refresh();
    return true;
}

void Win32Player::JumpToMarker(bool forward)
{
    const PlayerStatus status = engine_->Status();
    if (status.state == PlayerState::NoFile) {
        return;
    }
    engine_->SeekMs(markers_.JumpTarget(Milliseconds(status.PositionMs()),
                                        Milliseconds(status.LengthMs()), forward,
                                        status.state == PlayerState::Playing));
    Refresh();
}

// When the playback stops, the markers made meanwhile go into the file; what cannot be written
// is said in the window, and the markers are tried again at the next stop.
void Win32Player::SaveMarkers(bool quietly)
{
    if (!markers_.Unsaved()) {
        return;
    }
    // Windows replaces no file that is open: the engine lets go of it meanwhile, and takes it
    // up again where it was.
    const PlayerStatus before = engine_->Status();
    const bool reopen = before.state != PlayerState::NoFile && !destroying_;
    engine_->Close();
    const platform::Result<> saved = markers_.Save();
    if (reopen && engine_->Open(path_)) {
        engine_->Seek(before.positionFrames);
    }
    if (saved || quietly) {
        return;
    }
    const std::u16string text = platform::Utf8ToUtf16(markers_.DescribeFailedSave(saved.error()));
    if (owner_ != nullptr) {
        owner_->ShowNotice(text);
    } else {
        messages_->Warn(nullptr, text, PlayerStrip::kErrorCaption);
    }
}

bool Win32Player::TakesMarkerKey(HWND target) const
{
    // A text field keeps them for moving by words.
    return strip_ != nullptr && !destroying_ && target != nullptr && ::IsWindowVisible(strip_) &&
           ::GetAncestor(target, GA_ROOT) == ::GetAncestor(strip_, GA_ROOT) &&
           !IsClass(target, L"Edit") && engine_->Status().state != PlayerState::NoFile;
}

LRESULT CALLBACK Win32Player::KeyHook(int code, WPARAM wParam, LPARAM lParam)
{
    auto* message = reinterpret_cast<MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && message->message == WM_KEYDOWN &&
        (message->wParam == VK_LEFT || message->wParam == VK_RIGHT) &&
        (::GetKeyState(VK_CONTROL) & 0x8000) != 0 && (::GetKeyState(VK_SHIFT) & 0x8000) == 0 &&
        (::GetKeyState(VK_MENU) & 0x8000) == 0) {
        for (Win32Player* player : markerKeyTakers) {
            if (player->TakesMarkerKey(message->hwnd)) {
                player->JumpToMarker(message->wParam == VK_RIGHT);
                message->message = WM_NULL; // no window sees it as well
                break;
            }
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

void Win32Player::ShowPeaks()
{
    std::shared_ptr<const waveform::PeakProfile> peaks;
    {
        std::lock_guard lock(peaksMutex_);
        peaks = std::move(peaks_);
    }
    if (peaks && wave_ != nullptr) {
        wave_->SetPeaks(std::move(peaks));
    }
}

void Win32Player::ShowTicks()
{
    const std::vector<std::uint32_t>& times = markers_.List().Times();
    if (times == ticks_) {
        return;
    }
    ticks_ = times;
    ::SendMessageW(slider_, TBM_CLEARTICS, FALSE, 0);
    for (const std::uint32_t time : ticks_) {
        ::SendMessageW(slider_, TBM_SETTIC, 0,
                       static_cast<LPARAM>(std::min<std::uint32_t>(time, INT_MAX)));
    }
    ::InvalidateRect(slider_, nullptr, TRUE);
}

void Win32Player::TogglePlay()
{
    if (engine_->Status().state == PlayerState::Playing) {
        Pause();
    } else {
        Play();
    }
}

PlayerStatus Win32Player::Status() const
{
    return engine_->Status();
}

void Win32Player::Destroy()
{
    if (destroying_ || strip_ == nullptr) {
        return;
    }
    destroying_ = true;
    engine_->Close();
    SaveMarkers();
    if (detach_) {
        detach_();
    }
    if (depth_ > 0) {
        // Inside one of the strip's handlers (or a box it shows): the strip goes when the event
        // loop next runs, hidden and without media until then.
        ::ShowWindow(strip_, SW_HIDE);
        ::PostMessageW(strip_, kDestroyNow, 0, 0);
        return;
    }
    ::DestroyWindow(strip_); // the strip's window deletes this object on the way (WM_NCDESTROY)
}

void Win32Player::ShowPendingErrors()
{
    for (;;) {
        std::string message;
        {
            std::lock_guard lock(errorsMutex_);
            if (errors_.empty()) {
                return;
            }
            message = std::move(errors_.front());
            errors_.pop_front();
        }
        ReportError(message);
        if (destroying_) {
            return;
        }
    }
}

void Win32Player::ReportError(const std::string& text)
{
    Refresh();
    messages_->Warn(owner_, platform::Utf8ToUtf16(text), PlayerStrip::kErrorCaption);
}

void Win32Player::SetText(HWND control, const std::wstring& text)
{
    wchar_t shown[64] = {};
    ::GetWindowTextW(control, shown, 64);
    if (text != shown) {
        ::SetWindowTextW(control, text.c_str());
    }
}

void Win32Player::Refresh()
{
    if (strip_ == nullptr || !engine_) {
        return;
    }
    const PlayerStatus status = engine_->Status();
    const bool hasFile = status.state != PlayerState::NoFile;
    const bool playing = status.state == PlayerState::Playing;
    // A button that goes disabled with the focus on it would leave the keyboard nowhere.
    const HWND focus = ::GetFocus();
    if (!hasFile && (focus == playButton_ || focus == stopButton_ || focus == slider_)) {
        ::SetFocus(::GetParent(strip_));
    }
    for (const HWND control : {playButton_, stopButton_, slider_}) {
        if ((::IsWindowEnabled(control) != FALSE) != hasFile) {
            ::EnableWindow(control, hasFile);
        }
    }
    MakeGlyphs();
    ShowButton(playButton_, playing ? ui::MediaGlyph::Pause : ui::MediaGlyph::Play,
               playing ? PlayerStrip::kPause : PlayerStrip::kPlay);

    const auto length = static_cast<LPARAM>(std::min<std::int64_t>(status.LengthMs(), INT_MAX));
    const auto position = std::min<LPARAM>(static_cast<LPARAM>(status.PositionMs()), length);
    if (!dragging_) {
        if (::SendMessageW(slider_, TBM_GETRANGEMAX, 0, 0) != length) {
            ::SendMessageW(slider_, TBM_SETRANGEMIN, FALSE, 0);
            ::SendMessageW(slider_, TBM_SETRANGEMAX, TRUE, length);
        }
        if (::SendMessageW(slider_, TBM_GETPOS, 0, 0) != position) {
            ::SendMessageW(slider_, TBM_SETPOS, TRUE, position);
        }
        SetText(timeLabel_, TimeText(position, length));
    }
    ShowTicks();
    if (wave_ != nullptr) {
        const auto shown = dragging_ ? ::SendMessageW(slider_, TBM_GETPOS, 0, 0) : position;
        wave_->Show(Milliseconds(length), markers_.List().Times(), Milliseconds(shown));
        wave_->FollowColours();
    }
    // Playing through to the end stops the playback too.
    if (status.state == PlayerState::Stopped && shownState_ != PlayerState::Stopped &&
        shownState_ != PlayerState::NoFile) {
        shownState_ = status.state;
        SaveMarkers();
        return;
    }
    shownState_ = status.state;
}

} // namespace corvane::library
