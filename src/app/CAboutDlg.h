#pragma once

#include "ui/Dialog.h"

namespace corvane::app {

// The About box (res::IDD_ABOUTBOX): the program's name and version, its libraries and its licence.
// Its OK button, Enter and Escape close it.
class CAboutDlg : public ui::Dialog {
public:
    explicit CAboutDlg(ui::Dialog* parent = nullptr);
};

} // namespace corvane::app
