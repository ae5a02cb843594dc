#include "app/CAboutDlg.h"

#include "resources/ResourceIds.h"

namespace corvane::app {

CAboutDlg::CAboutDlg(ui::Dialog* parent) : ui::Dialog(res::IDD_ABOUTBOX, parent) {}

} // namespace corvane::app
