#include "settings/Options.h"

#include "platform/Text.h"
#include "resources/ResourceIds.h"
#include "settings/BitrateText.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStandardItemModel>
#include <string>

namespace corvane::settings {
namespace {

// What the field texts are read into: 200 units with the terminator.
constexpr int kFieldUnits = 200;
constexpr int kInputTimer = 1;

QString Q(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QString Q(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

} // namespace

Options::Options(SettingsRecord& settings, SettingsStore& store, int& listDirty,
                 ui::MessageBoxes& messages, QWidget* parent)
    : ui::Dialog(res::IDD_OPTIONS, parent), settings_(settings), store_(store),
      listDirty_(listDirty), messages_(messages)
{
    setObjectName(QStringLiteral("Options"));
    OnCommand(res::IDC_OPTIONS_SAVE, [this] { SaveOptions(); });
    OnCommand(res::IDC_OPTIONS_CANCEL, [this] { CloseOptions(); });
    OnCommand(res::IDCANCEL, [this] { CloseOptions(); });
}

Options::Options(SettingsRecord& settings, SettingsStore& store, int& listDirty,
                 ui::MessageBoxes& messages, InputChoiceStore& inputChoice,
                 platform::InputList& inputs, QWidget* parent)
    : Options(settings, store, listDirty, messages, parent)
{
    inputChoice_ = &inputChoice;
    inputs_ = &inputs;
    selected_ = inputChoice.Choice();
    BuildInputChoice();
}

// A row below the template's controls, in the dialog's font and units, like the folder row.
void Options::BuildInputChoice()
{
    auto* strip = new QWidget(this);
    strip->setFont(DialogFont());
    const ui::DialogBaseUnits& units = BaseUnits();
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(ui::DluToPixelsX(units, 7), 0, ui::DluToPixelsX(units, 7),
                            ui::DluToPixelsY(units, 7));
    row->setSpacing(ui::DluToPixelsX(units, 5));
    auto* label = new QLabel(Q(kInputLabel), strip);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setMargin(1);
    inputCombo_ = new QComboBox(strip);
    inputCombo_->setObjectName(QStringLiteral("Input"));
    inputCombo_->setFocusPolicy(Qt::StrongFocus);
    inputCombo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    label->setBuddy(inputCombo_);
    row->addWidget(label);
    row->addWidget(inputCombo_, 1);
    connect(inputCombo_, &QComboBox::activated, this, [this](int) { selected_ = SelectedInput(); });
    SetBottomStrip(strip);
}

void Options::FillInputs()
{
    inputsRevision_ = inputs_->Revision();
    const std::vector<platform::SoundInput> inputs = inputs_->Inputs();
    QComboBox* combo = inputCombo_;
    const QSignalBlocker quiet(combo);
    combo->clear();
    combo->addItem(Q(kDefaultInput), QString());
    int selected = 0;
    bool found = selected_.IsDefault();
    bool headed = false;
    for (const platform::SoundInput& input : inputs) {
        if (input.monitor && !headed) {
            combo->insertSeparator(combo->count());
            combo->addItem(Q(kMonitorsHeading));
            if (auto* model = qobject_cast<QStandardItemModel*>(combo->model())) {
                model->item(combo->count() - 1)->setEnabled(false);
            }
            headed = true;
        }
        combo->addItem(Q(input.description), Q(input.name));
        if (input.name == selected_.name) {
            selected = combo->count() - 1;
            found = true;
        }
    }
    if (!found) {
        // Unplugged since it was chosen: it stays the choice for when it returns.
        const std::string& shown =
            selected_.description.empty() ? selected_.name : selected_.description;
        combo->addItem(Q(shown) + Q(kNotConnected), Q(selected_.name));
        selected = combo->count() - 1;
    }
    combo->setCurrentIndex(selected);
}

InputChoice Options::SelectedInput() const
{
    const int index = inputCombo_->currentIndex();
    const std::string name = inputCombo_->itemData(index).toString().toStdString();
    if (name.empty()) {
        return {};
    }
    if (name == selected_.name) {
        return selected_; // keeps the description of one not connected
    }
    return {name, inputCombo_->itemText(index).toStdString()};
}

void Options::Warn(const std::string& what, const std::string& file, const std::string& reason,
                   const std::string& applies)
{
    messages_.Warn(this,
                   platform::Utf8ToUtf16("Could not save " + what + " to \"" + file +
                                         "\": " + reason + ". " + applies +
                                         " until the program ends. Check that the folder exists, "
                                         "can be written to and has free space, then save again."),
                   u"Options");
}

void Options::DoDataExchange()
{
    for (std::u16string_view choice : BitrateChoices) {
        ComboAddString(res::IDC_BITRATE_COMBO, choice);
    }
    const std::string bitrate = std::to_string(settings_.bitrateKbps);
    SetText(res::IDC_BITRATE_COMBO, std::u16string(bitrate.begin(), bitrate.end()));
    SetText(res::IDC_FOLDER_EDIT, settings_.StorageFolder());
    if (inputCombo_ != nullptr) {
        inputs_->Follow();
        FillInputs();
        SetTimer(kInputTimer, kInputRefreshMs, [this] {
            // A server that has come (back) since is looked for now and then, not at each tick.
            if (++inputTicks_ % 8 == 0) {
                inputs_->Follow();
            }
            if (inputs_->Revision() != inputsRevision_) {
                FillInputs();
            }
        });
    }
}

void Options::SaveOptions()
{
    settings_.bitrateKbps = BitrateFromText(GetText(res::IDC_BITRATE_COMBO, kFieldUnits));
    settings_.SetStorageFolder(GetText(res::IDC_FOLDER_EDIT, kFieldUnits));
    const platform::Result<> saved = store_.SaveSettings();
    listDirty_ = 1;
    if (!saved) {
        Warn("the settings", store_.SettingsFilePath(), saved.message(), "The new settings apply");
    }
    if (inputCombo_ != nullptr) {
        const platform::Result<> input = inputChoice_->Save(SelectedInput());
        if (!input) {
            Warn("the choice of input", inputChoice_->Path(), input.message(),
                 "The new choice applies");
        }
    }
    OnOK();
}

void Options::CloseOptions()
{
    OnCancel();
}

} // namespace corvane::settings
