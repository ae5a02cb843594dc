#include "settings/qt/OptionsInputRow.h"

#include "settings/Options.h"
#include "settings/qt/OptionsStrip.h"
#include "ui/qt/QtDialog.h"
#include "ui/qt/QtText.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStandardItemModel>
#include <map>

// The Input choice of Options, in Qt Widgets.

namespace corvane::settings {
namespace {

constexpr int kInputTimer = 1;
// Where an item keeps the input's own description (its text may add the input's name).
constexpr int kDescriptionRole = Qt::UserRole + 1;

QString Q(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

} // namespace

// A row below the template's controls, in the dialog's font and units, like the folder row.
class OptionsInputRow final : public Options::InputRow {
public:
    OptionsInputRow(Options& options, InputChoiceStore& inputChoice, platform::InputList& inputs);
    ~OptionsInputRow() override;
    OptionsInputRow(const OptionsInputRow&) = delete;
    OptionsInputRow& operator=(const OptionsInputRow&) = delete;

    void Show() override;
    void Save() override;
    QComboBox* Combo() const { return combo_; }

private:
    void Fill();
    InputChoice SelectedInput() const;
    bool PopupOpen() const;

    Options& options_;
    InputChoiceStore& inputChoice_;
    platform::InputList& inputs_;
    QComboBox* combo_ = nullptr; // belongs to the dialog's window
    QMetaObject::Connection chosen_;
    InputChoice selected_;               // what the list shows chosen
    std::uint64_t inputsRevision_ = ~0u; // of the inputs shown
    int inputTicks_ = 0;
};

QComboBox* InputCombo(const Options& options)
{
    // The only Input row of this build.
    const auto* row = static_cast<const OptionsInputRow*>(options.InputChoiceRow());
    return row != nullptr ? row->Combo() : nullptr;
}

Options::Options(SettingsRecord& settings, SettingsStore& store, ui::RefreshRequest listRefresh,
                 ui::MessageBoxes& messages, InputChoiceStore& inputChoice,
                 platform::InputList& inputs, ui::Dialog* parent)
    : Options(settings, store, listRefresh, messages, parent)
{
    inputRow_ = std::make_unique<OptionsInputRow>(*this, inputChoice, inputs);
}

OptionsInputRow::OptionsInputRow(Options& options, InputChoiceStore& inputChoice,
                                 platform::InputList& inputs)
    : options_(options), inputChoice_(inputChoice), inputs_(inputs), selected_(inputChoice.Choice())
{
    auto* strip = new QWidget(ui::qt::Widget(options));
    strip->setFont(ui::qt::DialogFont(options));
    const ui::DialogBaseUnits& units = ui::qt::BaseUnits(options);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(ui::DluToPixelsX(units, 7), 0, ui::DluToPixelsX(units, 7),
                            ui::DluToPixelsY(units, 7));
    row->setSpacing(ui::DluToPixelsX(units, 5));
    auto* label = new QLabel(ui::qt::ToQString(Options::kInputLabel), strip);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setMargin(1);
    combo_ = new QComboBox(strip);
    combo_->setObjectName(QStringLiteral("Input"));
    combo_->setFocusPolicy(Qt::StrongFocus);
    combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    label->setBuddy(combo_);
    row->addWidget(label);
    row->addWidget(combo_, 1);
    chosen_ = QObject::connect(combo_, &QComboBox::activated, combo_,
                               [this](int) { selected_ = SelectedInput(); });
    AddOptionsRow(options, strip);
}

// The row goes before the dialog's window, which keeps the widgets and the timer a moment longer.
OptionsInputRow::~OptionsInputRow()
{
    QObject::disconnect(chosen_);
    options_.KillTimer(kInputTimer);
}

void OptionsInputRow::Show()
{
    inputs_.Follow();
    Fill();
    options_.SetTimer(kInputTimer, Options::kInputRefreshMs, [this] {
        // A server that has come (back) since is looked for now and then, not at each tick.
        if (++inputTicks_ % 8 == 0) {
            inputs_.Follow();
        }
        // A list rebuilt under the open popup would move its items under the user's pointer
        // and lose the highlight; the change waits until the popup closes.
        if (inputs_.Revision() != inputsRevision_ && !PopupOpen()) {
            Fill();
        }
    });
}

void OptionsInputRow::Save()
{
    const platform::Result<> input = inputChoice_.Save(SelectedInput());
    if (!input) {
        options_.Warn("the choice of input", inputChoice_.Path(), input.message(),
                      "The new choice applies");
    }
}

void OptionsInputRow::Fill()
{
    inputsRevision_ = inputs_.Revision();
    const std::vector<platform::SoundInput> inputs = inputs_.Inputs();
    QComboBox* combo = combo_;
    const QSignalBlocker quiet(combo);
    combo->clear();
    combo->addItem(ui::qt::ToQString(Options::kDefaultInput), QString());
    int selected = 0;
    bool found = selected_.IsDefault();
    bool headed = false;
    // Two inputs of one description (two of the same microphone) are told apart by their names.
    std::map<std::string, int> sameDescription;
    for (const platform::SoundInput& input : inputs) {
        ++sameDescription[input.description];
    }
    for (const platform::SoundInput& input : inputs) {
        if (input.monitor && !headed) {
            combo->insertSeparator(combo->count());
            combo->addItem(ui::qt::ToQString(Options::kMonitorsHeading));
            if (auto* model = qobject_cast<QStandardItemModel*>(combo->model())) {
                model->item(combo->count() - 1)->setEnabled(false);
            }
            headed = true;
        }
        const std::string shown = sameDescription[input.description] > 1
                                      ? input.description + " (" + input.name + ")"
                                      : input.description;
        combo->addItem(Q(shown), Q(input.name));
        combo->setItemData(combo->count() - 1, Q(input.description), kDescriptionRole);
        if (input.name == selected_.name) {
            selected = combo->count() - 1;
            found = true;
        }
    }
    if (!found) {
        // Unplugged since it was chosen: it stays the choice for when it returns.
        const std::string& shown =
            selected_.description.empty() ? selected_.name : selected_.description;
        combo->addItem(Q(shown) + ui::qt::ToQString(Options::kNotConnected), Q(selected_.name));
        selected = combo->count() - 1;
    }
    combo->setCurrentIndex(selected);
}

bool OptionsInputRow::PopupOpen() const
{
    return combo_->view()->isVisible();
}

InputChoice OptionsInputRow::SelectedInput() const
{
    const int index = combo_->currentIndex();
    const std::string name = combo_->itemData(index).toString().toStdString();
    if (name.empty()) {
        return {};
    }
    if (name == selected_.name) {
        return selected_; // keeps the description of one not connected
    }
    return {name, combo_->itemData(index, kDescriptionRole).toString().toStdString()};
}

} // namespace corvane::settings
