#include "app/CAboutDlg.h"

#include "resources/ResourceIds.h"

namespace corvane::app {

CAboutDlg::CAboutDlg(QWidget* parent) : ui::Dialog(res::IDD_ABOUTBOX, parent) {}

} // namespace corvane::app
