#include "settings/Options.h"

#include "platform/Text.h"
#include "resources/ResourceIds.h"
#include "settings/BitrateText.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStandardItemModel>
#include <string>

namespace corvane {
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
    : ui::Dialog(res::IDD_OPTIONS, parent), m_settings(settings), m_store(store),
      m_listDirty(listDirty), m_messages(messages)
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
    m_inputChoice = &inputChoice;
    m_inputs = &inputs;
    m_selected = inputChoice.Choice();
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
    m_inputCombo = new QComboBox(strip);
    m_inputCombo->setObjectName(QStringLiteral("Input"));
    m_inputCombo->setFocusPolicy(Qt::StrongFocus);
    m_inputCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    label->setBuddy(m_inputCombo);
    row->addWidget(label);
    row->addWidget(m_inputCombo, 1);
    connect(m_inputCombo, &QComboBox::activated, this,
            [this](int) { m_selected = SelectedInput(); });
    SetBottomStrip(strip);
}

void Options::FillInputs()
{
    m_inputsRevision = m_inputs->Revision();
    const std::vector<platform::SoundInput> inputs = m_inputs->Inputs();
    QComboBox* combo = m_inputCombo;
    const QSignalBlocker quiet(combo);
    combo->clear();
    combo->addItem(Q(kDefaultInput), QString());
    int selected = 0;
    bool found = m_selected.IsDefault();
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
        if (input.name == m_selected.name) {
            selected = combo->count() - 1;
            found = true;
        }
    }
    if (!found) {
        // Unplugged since it was chosen: it stays the choice for when it returns.
        const std::string& shown =
            m_selected.description.empty() ? m_selected.name : m_selected.description;
        combo->addItem(Q(shown) + Q(kNotConnected), Q(m_selected.name));
        selected = combo->count() - 1;
    }
    combo->setCurrentIndex(selected);
}

InputChoice Options::SelectedInput() const
{
    const int index = m_inputCombo->currentIndex();
    const std::string name = m_inputCombo->itemData(index).toString().toStdString();
    if (name.empty()) {
        return {};
    }
    if (name == m_selected.name) {
        return m_selected; // keeps the description of one not connected
    }
    return {name, m_inputCombo->itemText(index).toStdString()};
}

void Options::DoDataExchange()
{
    for (std::u16string_view choice : BitrateChoices) {
        ComboAddString(res::IDC_BITRATE_COMBO, choice);
    }
    const std::string bitrate = std::to_string(m_settings.bitrateKbps);
    SetText(res::IDC_BITRATE_COMBO, std::u16string(bitrate.begin(), bitrate.end()));
    SetText(res::IDC_FOLDER_EDIT, m_settings.StorageFolder());
    if (m_inputCombo != nullptr) {
        m_inputs->Follow();
        FillInputs();
        SetTimer(kInputTimer, kInputRefreshMs, [this] {
            // A server that has come (back) since is looked for now and then, not at each tick.
            if (++m_inputTicks % 8 == 0) {
                m_inputs->Follow();
            }
            if (m_inputs->Revision() != m_inputsRevision) {
                FillInputs();
            }
        });
    }
}

void Options::SaveOptions()
{
    m_settings.bitrateKbps = BitrateFromText(GetText(res::IDC_BITRATE_COMBO, kFieldUnits));
    m_settings.SetStorageFolder(GetText(res::IDC_FOLDER_EDIT, kFieldUnits));
    const SettingsSaveResult result = m_store.SaveSettings();
    m_listDirty = 1;
    if (!result.saved) {
        m_messages.Warn(this, platform::Utf8ToUtf16(result.message), u"Options");
    }
    if (m_inputCombo != nullptr) {
        const SettingsSaveResult input = m_inputChoice->Save(SelectedInput());
        if (!input.saved) {
            m_messages.Warn(this, platform::Utf8ToUtf16(input.message), u"Options");
        }
    }
    OnOK();
}

void Options::CloseOptions()
{
    OnCancel();
}

} // namespace corvane
