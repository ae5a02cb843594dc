#include "ui/FolderChooser.h"

#include "ui/qt/QtDialog.h"
#include "ui/qt/QtText.h"

#include <QFileDialog>

namespace corvane::ui {
namespace {

class QtFolderChooser final : public FolderChooser {
public:
    std::optional<std::u16string> ChooseFolder(Dialog* owner, std::u16string_view start,
                                               std::u16string_view caption) override
    {
        const QString chosen = QFileDialog::getExistingDirectory(
            owner != nullptr ? qt::Widget(*owner) : nullptr, qt::ToQString(caption),
            qt::ToQString(start), QFileDialog::ShowDirsOnly);
        if (chosen.isEmpty()) {
            return std::nullopt;
        }
        return chosen.toStdU16String();
    }
};

} // namespace

FolderChooser& SystemFolderChooser()
{
    static QtFolderChooser chooser;
    return chooser;
}

} // namespace corvane::ui
