#include "ui/Dialog.h"

#include "resources/ResourceIds.h"
#include "ui/DialogWindow.h"

#include <algorithm>

// What does not depend on the window system; the rest goes to the window's side.

namespace corvane::ui {
namespace {

res::DialogTemplate TemplateOrEmpty(int templateId)
{
    if (const res::DialogTemplate* t = res::FindDialogTemplate(templateId)) {
        return *t;
    }
    res::DialogTemplate empty;
    empty.id = templateId;
    empty.fontFace = u"Courier New";
    empty.cx = 100;
    empty.cy = 50;
    return empty;
}

} // namespace

Dialog::Dialog(int templateId, Dialog* parent) : Dialog(TemplateOrEmpty(templateId), parent) {}

Dialog::Dialog(const res::DialogTemplate& dialogTemplate, Dialog* parent)
    : parent_(parent), window_(std::make_unique<DialogWindow>(
                           *this, dialogTemplate, parent != nullptr ? &parent->Window() : nullptr))
{
}

Dialog::~Dialog() = default;

int Dialog::DoModal()
{
    return window_->DoModal();
}

void Dialog::Create()
{
    window_->Create();
}

void Dialog::EndDialog(int result)
{
    window_->EndDialog(result);
}

int Dialog::Result() const
{
    return window_->Result();
}

bool Dialog::IsOpen() const
{
    return window_->IsOpen();
}

void Dialog::OnOK()
{
    EndDialog(res::IDOK);
}

void Dialog::OnCancel()
{
    EndDialog(res::IDCANCEL);
}

bool Dialog::OnInitDialog()
{
    DoDataExchange();
    return true;
}

namespace {

// A copy runs: the handler may register another one for the same id while it runs.
bool RunHandler(const std::map<int, Dialog::Handler>& table, int id)
{
    const auto it = table.find(id);
    if (it == table.end() || !it->second) {
        return false;
    }
    const Dialog::Handler handler = it->second;
    handler();
    return true;
}

} // namespace

void Dialog::SendCommand(int id)
{
    if (RunHandler(commandHandlers_, id)) {
        return;
    }
    if (id == res::IDOK) {
        OnOK();
    } else if (id == res::IDCANCEL) {
        OnCancel();
    }
}

void Dialog::OnCommand(int id, Handler handler)
{
    commandHandlers_[id] = std::move(handler);
}

void Dialog::OnSelChange(int id, Handler handler)
{
    selChangeHandlers_[id] = std::move(handler);
}

void Dialog::OnEditChange(int id, Handler handler)
{
    editChangeHandlers_[id] = std::move(handler);
}

void Dialog::NotifySelChange(int id)
{
    RunHandler(selChangeHandlers_, id);
}

void Dialog::NotifyEditChange(int id)
{
    RunHandler(editChangeHandlers_, id);
}

bool Dialog::HasControl(int id) const
{
    return window_->HasControl(id);
}

void Dialog::SetText(int id, std::u16string_view text)
{
    window_->SetText(id, text);
}

std::u16string Dialog::GetText(int id) const
{
    return window_->GetText(id);
}

std::u16string Dialog::GetText(int id, int maxCount) const
{
    if (maxCount <= 0) {
        return {};
    }
    std::u16string text = GetText(id);
    std::size_t n = std::min(text.size(), static_cast<std::size_t>(maxCount) - 1);
    if (n < text.size() && n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) {
        --n; // keep a character whole rather than cut its surrogate pair
    }
    text.resize(n);
    return text;
}

void Dialog::ShowControl(int id, bool show)
{
    window_->ShowControl(id, show);
}

bool Dialog::IsControlShown(int id) const
{
    return window_->IsControlShown(id);
}

void Dialog::EnableControl(int id, bool enabled)
{
    window_->EnableControl(id, enabled);
}

bool Dialog::IsControlEnabled(int id) const
{
    return window_->IsControlEnabled(id);
}

void Dialog::SetMenuItem(int command, std::u16string_view text, bool enabled)
{
    window_->SetMenuItem(command, text, enabled);
}

void Dialog::ListResetContent(int id)
{
    window_->ListResetContent(id);
}

int Dialog::ListAddString(int id, std::u16string_view line)
{
    return window_->ListAddString(id, line);
}

void Dialog::ListSetLines(int id, int count, LineSource lineAt)
{
    window_->ListSetLines(id, count, std::move(lineAt));
}

int Dialog::ListGetCount(int id) const
{
    return window_->ListGetCount(id);
}

int Dialog::ListGetCurSel(int id) const
{
    return window_->ListGetCurSel(id);
}

std::u16string Dialog::ListGetText(int id, int index) const
{
    return window_->ListGetText(id, index);
}

void Dialog::ListSetCurSel(int id, int index)
{
    window_->ListSetCurSel(id, index);
}

void Dialog::ListFreeze(int id, bool frozen)
{
    window_->ListFreeze(id, frozen);
}

void Dialog::ListOnToolTip(int id, ToolTipSource tip)
{
    window_->ListOnToolTip(id, std::move(tip));
}

bool Dialog::ListEditLine(int id, int index, std::u16string_view text, EditDone done)
{
    return window_->ListEditLine(id, index, text, std::move(done));
}

bool Dialog::ListIsEditing(int id) const
{
    return window_->ListIsEditing(id);
}

int Dialog::ComboAddString(int id, std::u16string_view item)
{
    return window_->ComboAddString(id, item);
}

int Dialog::ComboGetCount(int id) const
{
    return window_->ComboGetCount(id);
}

std::u16string Dialog::ComboGetItem(int id, int index) const
{
    return window_->ComboGetItem(id, index);
}

void Dialog::SetTimer(int timerId, int periodMs, Handler handler)
{
    window_->SetTimer(timerId, periodMs, std::move(handler));
}

void Dialog::KillTimer(int timerId)
{
    window_->KillTimer(timerId);
}

bool Dialog::HasTimer(int timerId) const
{
    return window_->HasTimer(timerId);
}

void Dialog::Post(Handler task)
{
    window_->Post(std::move(task));
}

bool Dialog::SetMenu(int menuId)
{
    return window_->SetMenu(menuId);
}

int Dialog::MenuId() const
{
    return window_->MenuId();
}

void Dialog::SetCaption(std::u16string_view caption)
{
    window_->SetCaption(caption);
}

std::u16string Dialog::Caption() const
{
    return window_->Caption();
}

void Dialog::SetIcon(int iconId)
{
    window_->SetIcon(iconId);
}

int Dialog::IconId() const
{
    return window_->IconId();
}

void Dialog::ShowNotice(std::u16string_view text)
{
    window_->ShowNotice(text, {}, {});
}

void Dialog::ShowNotice(std::u16string_view text, std::u16string_view actionText, Handler action)
{
    window_->ShowNotice(text, actionText, std::move(action));
}

bool Dialog::ClickNoticeAction()
{
    return window_->ClickNoticeAction();
}

std::u16string Dialog::Notice() const
{
    return window_->Notice();
}

void Dialog::OnLayout(Handler listener)
{
    window_->OnLayout(std::move(listener));
}

} // namespace corvane::ui
