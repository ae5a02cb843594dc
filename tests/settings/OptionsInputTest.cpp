// The Input choice of the Options dialog, over the inputs of a private sound server.
#include "ScriptedMessageBoxes.h"
#include "TestSoundServer.h"
#include "resources/ResourceIds.h"
#include "settings/Options.h"
#include "settings/SettingsStore.h"
#include "settings/qt/OptionsInputRow.h"
#include "sound/pulse/PulseInputList.h"
#include "ui/qt/QtDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace corvane::settings {
namespace {

// Inputs that change only when the test says so. Counts how often the dialog has compared its
// list with them, so that a test can let it look a few times.
class ScriptedInputList final : public platform::InputList {
public:
    void Follow() override {}
    std::vector<platform::SoundInput> Inputs() const override { return inputs_; }
    std::string DefaultName() const override { return {}; }
    std::uint64_t Revision() const override
    {
        ++looks_;
        return revision_;
    }

    void Set(std::vector<platform::SoundInput> inputs)
    {
        inputs_ = std::move(inputs);
        ++revision_;
    }
    int Looks() const { return looks_; }

private:
    std::vector<platform::SoundInput> inputs_;
    std::uint64_t revision_ = 0;
    mutable int looks_ = 0;
};

const platform::SoundInput kDeskMic{"desk_mic", "Desk Microphone", false};
const platform::SoundInput kUsbMic{"usb_mic", "USB Microphone", false};
const platform::SoundInput kSpeakers{"speakers.monitor", "Monitor of Speakers", true};

} // namespace

class OptionsInputTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void choiceSitsAboveSaveAndCancel();
    void listsInputsAndFollowsTheServer();
    void inputsOfOneDescriptionAreToldApart();
    void saveStoresAndCancelKeeps();
    void inputNotConnectedStaysChosen();
    void failedSaveWarnsAndKeepsTheChoiceForTheRun();
    void openPopupStandsStillWhileTheInputsChange();
    void choiceFromTheOpenPopupHoldsWhenItsInputIsGone();

private:
    std::string ChoiceFile() const { return dir_->path().toStdString() + "/config/corvane/input"; }
    // Over the private server's inputs, or over `inputs`.
    Options& Open(platform::InputList* inputs = nullptr);
    // Opens the Input list's popup, as a click on it does.
    void OpenPopup();
    bool PopupOpen() const { return InputCombo(*options_)->view()->isVisible(); }
    QString Highlighted() const
    {
        return InputCombo(*options_)->view()->currentIndex().data().toString();
    }
    // Moves the popup's highlight to `text` with the keyboard.
    void Highlight(const QString& text);
    // Lets the dialog compare its list with `inputs` a few times (at most 3 s).
    void LetItLook(const ScriptedInputList& inputs)
    {
        const int looks = inputs.Looks();
        WaitFor([&] { return inputs.Looks() >= looks + 3; });
    }
    QStringList Items() const;
    // Chooses the item shown as `text` the way a user does, with the keyboard.
    void Choose(const QString& text);
    void ClickSave()
    {
        QTest::mouseClick(ui::qt::Control(*options_, res::IDC_OPTIONS_SAVE), Qt::LeftButton);
    }
    // Processes events until `done` holds, at most `ms`.
    template <typename Done> bool WaitFor(Done done, int ms = 3000)
    {
        for (int waited = 0; waited < ms && !done(); waited += 20) {
            QTest::qWait(20);
        }
        return done();
    }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<test::TestSoundServer> server_;
    std::unique_ptr<platform::PulseInputList> inputs_;
    std::unique_ptr<SettingsRecord> record_;
    std::unique_ptr<SettingsStore> store_;
    std::unique_ptr<InputChoiceStore> choice_;
    int listDirty_ = 0;
    std::unique_ptr<test::ScriptedMessageBoxes> messages_;
    std::unique_ptr<Options> options_;
};

void OptionsInputTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    server_ = std::make_unique<test::TestSoundServer>();
    QVERIFY2(server_->IsRunning(), server_->Error().c_str());
    QVERIFY(server_->LoadModule("module-sine-source",
                                {"source_name=desk_mic", "frequency=440",
                                 "source_properties=\"device.description='Desk Microphone'\""}));
    QVERIFY(server_->LoadNullSink("speakers", "Speakers"));
    inputs_ = std::make_unique<platform::PulseInputList>();
    record_ = std::make_unique<SettingsRecord>();
    store_ = std::make_unique<SettingsStore>(dir_->path().toStdString() + "/Corvane/", *record_);
    store_->LoadSettings();
    choice_ = std::make_unique<InputChoiceStore>(ChoiceFile());
    choice_->Load();
    messages_ = std::make_unique<test::ScriptedMessageBoxes>();
}

void OptionsInputTest::cleanup()
{
    options_.reset();
    inputs_.reset();
    server_.reset();
    dir_.reset();
}

Options& OptionsInputTest::Open(platform::InputList* inputs)
{
    options_.reset();
    options_ =
        std::make_unique<Options>(*record_, *store_, ui::RefreshRequest(listDirty_), *messages_,
                                  *choice_, inputs != nullptr ? *inputs : *inputs_);
    options_->Create();
    if (!QTest::qWaitForWindowActive(ui::qt::Widget(*options_))) {
        qWarning("the dialog did not become active");
    }
    return *options_;
}

QStringList OptionsInputTest::Items() const
{
    QStringList items;
    QComboBox* combo = InputCombo(*options_);
    for (int i = 0; i < combo->count(); ++i) {
        items << combo->itemText(i);
    }
    return items;
}

void OptionsInputTest::Choose(const QString& text)
{
    QComboBox* combo = InputCombo(*options_);
    const int target = combo->findText(text);
    QVERIFY2(target >= 0, qPrintable(text));
    combo->setFocus();
    for (int step = 0; step < 20 && combo->currentIndex() != target; ++step) {
        QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    }
    QCOMPARE(combo->currentIndex(), target);
}

void OptionsInputTest::OpenPopup()
{
    QComboBox* combo = InputCombo(*options_);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
    QVERIFY(WaitFor([this] { return PopupOpen(); }));
}

void OptionsInputTest::Highlight(const QString& text)
{
    QAbstractItemView* view = InputCombo(*options_)->view();
    const int target = InputCombo(*options_)->findText(text);
    QVERIFY2(target >= 0, qPrintable(text));
    for (int step = 0; step < 20 && view->currentIndex().row() != target; ++step) {
        QTest::keyClick(view, view->currentIndex().row() < target ? Qt::Key_Down : Qt::Key_Up);
    }
    QCOMPARE(Highlighted(), text);
}

// Between the Time limit row and Save and Cancel, in the dialog's font and within its width,
// and there in the tab order too; the controls above it stay where the template puts them.
void OptionsInputTest::choiceSitsAboveSaveAndCancel()
{
    Options& dlg = Open();
    QComboBox* input = InputCombo(dlg);
    QVERIFY(input != nullptr);
    QVERIFY(!input->isEditable());
    const auto area = [&dlg](const QWidget* w) {
        return QRect(w->mapTo(ui::qt::Widget(dlg), QPoint(0, 0)), w->size());
    };
    auto* save = ui::qt::ControlAs<QPushButton>(dlg, res::IDC_OPTIONS_SAVE);
    auto* cancel = ui::qt::ControlAs<QPushButton>(dlg, res::IDC_OPTIONS_CANCEL);
    QWidget* limit = ui::qt::Control(dlg, res::IDC_TIME_LIMIT_COMBO);
    QCOMPARE(area(limit).top(), ui::qt::ClientArea(dlg)->y() +
                                    ui::DluToPixelsY(ui::qt::BaseUnits(dlg), 60));
    QVERIFY(area(input).top() > area(limit).bottom());
    QVERIFY(area(input).bottom() < area(save).top() && area(input).bottom() < area(cancel).top());
    QVERIFY(ui::qt::Widget(dlg)->rect().contains(area(input)));
    QVERIFY(ui::qt::Widget(dlg)->rect().contains(area(save)));
    QCOMPARE(input->font().family(), ui::qt::DialogFont(dlg).family());

    QCOMPARE(QApplication::focusWidget(), ui::qt::Control(dlg, res::IDC_BITRATE_COMBO));
    const std::vector<QWidget*> order{ui::qt::Control(dlg, res::IDC_FOLDER_EDIT),
                                      ui::qt::Control(dlg, res::IDC_FOLDER_BROWSE),
                                      limit,
                                      input,
                                      save,
                                      cancel,
                                      ui::qt::Control(dlg, res::IDC_BITRATE_COMBO)};
    for (QWidget* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    // Its label's mnemonic, Alt+I, goes to the list.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_I, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), input);
}

// "Default input" first, the server's sources by their descriptions, the monitors apart under
// their heading (which cannot be chosen); an output added or removed while the dialog is open
// comes and goes within moments, and the choice shown stays.
void OptionsInputTest::listsInputsAndFollowsTheServer()
{
    Open();
    QVERIFY(WaitFor([this] { return Items().contains("Monitor of Speakers"); }));
    const QStringList items = Items();
    QCOMPARE(items.front(), QStringLiteral("Default input"));
    const int heading = static_cast<int>(items.indexOf("What the computer plays"));
    QVERIFY(heading > 0);
    QVERIFY(items.indexOf("Desk Microphone") > 0 && items.indexOf("Desk Microphone") < heading);
    QVERIFY(items.indexOf("Monitor of Speakers") > heading);
    auto* model = qobject_cast<QStandardItemModel*>(InputCombo(*options_)->model());
    QVERIFY(model != nullptr);
    QVERIFY(!model->item(heading)->isEnabled());
    QCOMPARE(InputCombo(*options_)->currentText(), QStringLiteral("Default input"));

    Choose("Desk Microphone");
    const std::optional<int> headset = server_->LoadNullSink("usb_headset", "USB Headset");
    QVERIFY(headset);
    QVERIFY(WaitFor([this] { return Items().contains("Monitor of USB Headset"); }));
    QCOMPARE(InputCombo(*options_)->currentText(), QStringLiteral("Desk Microphone"));
    QVERIFY(server_->UnloadModule(*headset));
    QVERIFY(WaitFor([this] { return !Items().contains("Monitor of USB Headset"); }));
    QCOMPARE(InputCombo(*options_)->currentText(), QStringLiteral("Desk Microphone"));
}

// Two inputs of one description show their names beside it; the choice keeps the description.
void OptionsInputTest::inputsOfOneDescriptionAreToldApart()
{
    QVERIFY(server_->LoadModule("module-sine-source",
                                {"source_name=desk_mic_2", "frequency=880",
                                 "source_properties=\"device.description='Desk Microphone'\""}));
    Open();
    QVERIFY(WaitFor([this] { return Items().contains("Desk Microphone (desk_mic_2)"); }));
    QVERIFY(Items().contains("Desk Microphone (desk_mic)"));
    QVERIFY(!Items().contains("Desk Microphone"));
    QVERIFY(Items().contains("Monitor of Speakers")); // alone with its description: as it is
    Choose("Desk Microphone (desk_mic_2)");
    ClickSave();
    QCOMPARE(choice_->Choice(), (InputChoice{"desk_mic_2", "Desk Microphone"}));
}

// Save writes the choice, which the next opening and the next start show; Cancel leaves it.
void OptionsInputTest::saveStoresAndCancelKeeps()
{
    Open();
    QVERIFY(WaitFor([this] { return Items().contains("Monitor of Speakers"); }));
    Choose("Monitor of Speakers");
    ClickSave();
    QVERIFY(!options_->IsOpen());
    QCOMPARE(choice_->Choice(), (InputChoice{"speakers.monitor", "Monitor of Speakers"}));
    QCOMPARE(LoadInputChoice(ChoiceFile()), choice_->Choice());
    QVERIFY(messages_->shown().empty());

    Open();
    QCOMPARE(InputCombo(*options_)->currentText(), QStringLiteral("Monitor of Speakers"));
    Choose("Default input");
    QTest::mouseClick(ui::qt::Control(*options_, res::IDC_OPTIONS_CANCEL), Qt::LeftButton);
    QVERIFY(!options_->IsOpen());
    QCOMPARE(choice_->Choice().name, std::string("speakers.monitor"));
    InputChoiceStore nextStart(ChoiceFile());
    nextStart.Load();
    QCOMPARE(nextStart.Choice().name, std::string("speakers.monitor"));
}

// An input chosen before and unplugged since stays the choice, named as it was.
void OptionsInputTest::inputNotConnectedStaysChosen()
{
    QVERIFY(choice_->Save({"old_mic", "Old Microphone"}).ok());
    Open();
    QCOMPARE(InputCombo(*options_)->currentText(),
             QStringLiteral("Old Microphone (not connected)"));
    ClickSave();
    QCOMPARE(LoadInputChoice(ChoiceFile()), (InputChoice{"old_mic", "Old Microphone"}));
}

// A choice file that cannot be written: the user is told, naming the file; the choice holds for
// the run; Settings.dat is saved all the same.
void OptionsInputTest::failedSaveWarnsAndKeepsTheChoiceForTheRun()
{
    // A file where the configuration folder should be.
    std::ofstream(dir_->path().toStdString() + "/config") << "x";
    Open();
    Choose("Desk Microphone");
    ClickSave();
    QVERIFY(!options_->IsOpen());
    QCOMPARE(messages_->shown().size(), std::size_t{1});
    const QString text = QString::fromStdU16String(messages_->shown().front().text);
    QVERIFY2(text.contains("Could not save the choice of input"), qPrintable(text));
    QVERIFY2(text.contains(QString::fromStdString(ChoiceFile())), qPrintable(text));
    QCOMPARE(choice_->Choice().name, std::string("desk_mic"));
    QVERIFY(fs::exists(store_->SettingsFilePath()));
}

// While the user looks through the open popup, inputs that come and go change nothing under the
// pointer: the popup stays open with the same items and highlight. When it closes the list takes
// the change in, and the choice stays, told as not connected once its input has gone.
void OptionsInputTest::openPopupStandsStillWhileTheInputsChange()
{
    ScriptedInputList inputs;
    inputs.Set({kDeskMic, kSpeakers});
    Open(&inputs);
    Choose("Desk Microphone");
    const QStringList before = Items();
    OpenPopup();
    Highlight("Monitor of Speakers");

    inputs.Set({kUsbMic, kSpeakers});
    LetItLook(inputs);
    QVERIFY(PopupOpen());
    QCOMPARE(Items(), before);
    QCOMPARE(Highlighted(), QStringLiteral("Monitor of Speakers"));
    QCOMPARE(InputCombo(*options_)->currentText(), QStringLiteral("Desk Microphone"));

    QTest::keyClick(InputCombo(*options_)->view(), Qt::Key_Escape);
    QVERIFY(WaitFor([this] { return !PopupOpen(); }));
    QVERIFY(WaitFor([this] { return Items().contains("USB Microphone"); }));
    QVERIFY(!Items().contains("Desk Microphone"));
    QCOMPARE(InputCombo(*options_)->currentText(),
             QStringLiteral("Desk Microphone (not connected)"));
}

// An input chosen from the open popup after it went away is the choice all the same, shown as
// not connected once the popup has closed, and saved by its name.
void OptionsInputTest::choiceFromTheOpenPopupHoldsWhenItsInputIsGone()
{
    ScriptedInputList inputs;
    inputs.Set({kDeskMic, kSpeakers});
    Open(&inputs);
    OpenPopup();
    inputs.Set({kDeskMic});
    LetItLook(inputs);
    QVERIFY(PopupOpen());
    Highlight("Monitor of Speakers");
    QTest::keyClick(InputCombo(*options_)->view(), Qt::Key_Return);
    QVERIFY(WaitFor([this] { return !Items().contains("Monitor of Speakers"); }));
    QCOMPARE(InputCombo(*options_)->currentText(),
             QStringLiteral("Monitor of Speakers (not connected)"));
    ClickSave();
    QCOMPARE(LoadInputChoice(ChoiceFile()),
             (InputChoice{"speakers.monitor", "Monitor of Speakers"}));
}

} // namespace corvane::settings

QTEST_MAIN(corvane::settings::OptionsInputTest)
#include "OptionsInputTest.moc"
