#include "settings/Options.h"
#include "settings/qt/OptionsStrip.h"
#include "ui/qt/QtDialog.h"
#include "ui/qt/QtText.h"

#include <QCheckBox>
#include <QVBoxLayout>

// The voice options of Options, in Qt Widgets.

namespace corvane::settings {

// Three check boxes in a row below the template's controls, in the dialog's font and units; the
// pause is indented under the start, and offered only while the start is checked.
class OptionsVoiceRow final : public Options::VoiceRow {
public:
    OptionsVoiceRow(Options& options, VoiceChoice& choice, std::string path);

    void Save() override;

private:
    QCheckBox* Box(QWidget* strip, std::u16string_view text, const char* name, bool checked);

    Options& options_;
    VoiceChoice& choice_;
    std::string path_;
    QCheckBox* start_;
    QCheckBox* pause_;
    QCheckBox* noise_;
};

void Options::AddVoiceChoices(VoiceChoice& choice, std::string path)
{
    voiceRow_ = std::make_unique<OptionsVoiceRow>(*this, choice, std::move(path));
}

OptionsVoiceRow::OptionsVoiceRow(Options& options, VoiceChoice& choice, std::string path)
    : options_(options), choice_(choice), path_(std::move(path))
{
    auto* strip = new QWidget(ui::qt::Widget(options));
    strip->setFont(ui::qt::DialogFont(options));
    const ui::DialogBaseUnits& units = ui::qt::BaseUnits(options);
    auto* rows = new QVBoxLayout(strip);
    rows->setContentsMargins(ui::DluToPixelsX(units, 7), 0, ui::DluToPixelsX(units, 7),
                             ui::DluToPixelsY(units, 7));
    rows->setSpacing(ui::DluToPixelsY(units, 2));
    start_ = Box(strip, Options::kStartOnSpeech, "StartOnSpeech", choice.startOnSpeech);
    pause_ = Box(strip, Options::kPauseAfterSilence, "PauseAfterSilence", choice.pauseAfterSilence);
    noise_ = Box(strip, Options::kReduceNoise, "ReduceNoise", choice.reduceNoise);
    rows->addWidget(start_);
    rows->addWidget(pause_);
    rows->addWidget(noise_);
    pause_->setContentsMargins(ui::DluToPixelsX(units, 10), 0, 0, 0);
    pause_->setEnabled(start_->isChecked());
    QObject::connect(start_, &QCheckBox::toggled, pause_, &QWidget::setEnabled);
    AddOptionsRow(options, strip);
}

QCheckBox* OptionsVoiceRow::Box(QWidget* strip, std::u16string_view text, const char* name,
                                bool checked)
{
    auto* box = new QCheckBox(ui::qt::ToQString(text), strip);
    box->setObjectName(QString::fromLatin1(name));
    box->setFocusPolicy(Qt::StrongFocus);
    box->setChecked(checked);
    return box;
}

void OptionsVoiceRow::Save()
{
    choice_.startOnSpeech = start_->isChecked();
    choice_.pauseAfterSilence = pause_->isChecked();
    choice_.reduceNoise = noise_->isChecked();
    if (const platform::Result<> saved = SaveVoiceChoice(path_, choice_); !saved) {
        options_.Warn("the voice options", path_, saved.message(), "The new options apply");
    }
}

} // namespace corvane::settings
