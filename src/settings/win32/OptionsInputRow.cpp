#include "settings/InputItems.h"
#include "settings/Options.h"
#include "system/Text.h"
#include "ui/win32/PanelClass.h"
#include "ui/win32/WideString.h"
#include "ui/win32/Win32Dialog.h"

#include <algorithm>
#include <windows.h>
// Needs windows.h before it.
#include <commctrl.h>

// The Input choice of Options, in Win32: a strip above Save and Cancel holding the label and
// a drop-down list.

namespace corvane::settings {
namespace {

constexpr int kInputTimer = 1;
constexpr wchar_t kStripClass[] = L"CorvaneOptionsInput";
// In dialog units, as the template's controls: the margins, the gap, the list's height closed
// and open.
constexpr int kMargin = 7, kGap = 5, kRowHeight = 12, kDropHeight = 120;

} // namespace

class OptionsInputRow final : public Options::InputRow {
public:
    OptionsInputRow(Options& options, InputChoiceStore& inputChoice, platform::InputList& inputs);
    ~OptionsInputRow() override;
    OptionsInputRow(const OptionsInputRow&) = delete;
    OptionsInputRow& operator=(const OptionsInputRow&) = delete;

    void Show() override;
    void Save() override;

private:
    void Fill();
    InputChoice SelectedInput() const;

    Options& options_;
    InputChoiceStore& inputChoice_;
    platform::InputList& inputs_;
    HWND strip_ = nullptr; // a child of the dialog's window, which ends it
    HWND combo_ = nullptr;
    std::vector<InputItem> items_; // shown, by their index in the list
    InputChoice selected_;         // what the list shows chosen
    std::uint64_t inputsRevision_ = ~0u;
};

std::unique_ptr<Options::InputRow> Options::MakeInputRow(InputChoiceStore& inputChoice,
                                                         platform::InputList& inputs)
{
    return std::make_unique<OptionsInputRow>(*this, inputChoice, inputs);
}

OptionsInputRow::OptionsInputRow(Options& options, InputChoiceStore& inputChoice,
                                 platform::InputList& inputs)
    : options_(options), inputChoice_(inputChoice), inputs_(inputs), selected_(inputChoice.Choice())
{
    const HWND dialog = ui::win32::DialogHandle(options);
    if (dialog == nullptr || !ui::win32::RegisterPanelClass(kStripClass)) {
        return;
    }
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    RECT client{};
    ::GetClientRect(dialog, &client);
    const RECT row = ui::win32::DialogUnitsToPixels(options, kMargin, kMargin, kGap, kRowHeight);
    const RECT drop = ui::win32::DialogUnitsToPixels(options, 0, 0, 0, kDropHeight);
    const int margin = row.left, gap = row.right - row.left;
    const int rowHeight = row.bottom - row.top, dropHeight = drop.bottom - drop.top;
    const int width = client.right;
    strip_ = ::CreateWindowExW(WS_EX_CONTROLPARENT, kStripClass, L"", WS_CHILD | WS_VISIBLE, 0, 0,
                               width, rowHeight + margin, dialog, nullptr, instance, nullptr);
    if (strip_ == nullptr) {
        return;
    }
    const HFONT font = ui::win32::DialogFont(options);
    const std::wstring labelText = ui::win32::ToWide(Options::kInputLabel);
    const HDC dc = ::GetDC(strip_);
    const HGDIOBJ previous = ::SelectObject(dc, font);
    SIZE labelSize{};
    ::GetTextExtentPoint32W(dc, labelText.c_str(), static_cast<int>(labelText.size()), &labelSize);
    ::SelectObject(dc, previous);
    ::ReleaseDC(strip_, dc);
    const int labelWidth = labelSize.cx + gap;
    const HWND label = ::CreateWindowExW(
        0, L"STATIC", labelText.c_str(), WS_CHILD | WS_VISIBLE | SS_SUNKEN | SS_CENTERIMAGE, margin,
        0, labelWidth, rowHeight, strip_, nullptr, instance, nullptr);
    // The list's height includes its open part.
    combo_ = ::CreateWindowExW(
        0, WC_COMBOBOXW, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST,
        margin + labelWidth + gap, 0, std::max(0, width - 2 * margin - labelWidth - gap),
        rowHeight + dropHeight, strip_, nullptr, instance, nullptr);
    for (const HWND control : {label, combo_}) {
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    RECT comboRect{};
    ::GetWindowRect(combo_, &comboRect); // closed, as the font made it
    const int height = std::max<int>(rowHeight, comboRect.bottom - comboRect.top);
    ::MoveWindow(label, margin, 0, labelWidth, height, FALSE);
    ::MoveWindow(strip_, 0, 0, width, height + margin, FALSE);
    ui::win32::SetBottomStrip(options, strip_, height + margin);
}

// The row goes before the dialog's window, which ends the strip with it.
OptionsInputRow::~OptionsInputRow()
{
    options_.KillTimer(kInputTimer);
}

void OptionsInputRow::Show()
{
    if (combo_ == nullptr) {
        return;
    }
    inputs_.Follow();
    Fill();
    options_.SetTimer(kInputTimer, Options::kInputRefreshMs, [this] {
        inputs_.Follow();
        // A list rebuilt under the open drop-down would move its items under the user's pointer;
        // the change waits until it closes.
        if (inputs_.Revision() != inputsRevision_ &&
            ::SendMessageW(combo_, CB_GETDROPPEDSTATE, 0, 0) == FALSE) {
            Fill();
        }
    });
}

void OptionsInputRow::Save()
{
    if (combo_ == nullptr) {
        return;
    }
    const platform::Result<> input = inputChoice_.Save(SelectedInput());
    if (!input) {
        options_.Warn("the choice of input", inputChoice_.Path(), input.message(),
                      "The new choice applies");
    }
}

void OptionsInputRow::Fill()
{
    if (!items_.empty()) {
        selected_ = SelectedInput(); // what the user chose since
    }
    inputsRevision_ = inputs_.Revision();
    InputItems list = MakeInputItems(inputs_.Inputs(), selected_);
    ::SendMessageW(combo_, CB_RESETCONTENT, 0, 0);
    // The system lists capture devices only, so there is no heading of monitors to set apart.
    for (const InputItem& item : list.items) {
        ::SendMessageW(
            combo_, CB_ADDSTRING, 0,
            reinterpret_cast<LPARAM>(ui::win32::ToWide(platform::Utf8ToUtf16(item.text)).c_str()));
    }
    items_ = std::move(list.items);
    ::SendMessageW(combo_, CB_SETCURSEL, list.selected, 0);
}

InputChoice OptionsInputRow::SelectedInput() const
{
    const auto index = ::SendMessageW(combo_, CB_GETCURSEL, 0, 0);
    if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) {
        return selected_;
    }
    return ChoiceOf(items_[static_cast<std::size_t>(index)], selected_);
}

} // namespace corvane::settings
