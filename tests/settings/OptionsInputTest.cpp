// The Input choice of the Options dialog, over the inputs of a private sound server.
#include "ScriptedMessageBoxes.h"
#include "TestSoundServer.h"
#include "platform/PulseInputList.h"
#include "resources/ResourceIds.h"
#include "settings/Options.h"
#include "settings/SettingsStore.h"
#include "ui/qt/QtDialog.h"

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

class OptionsInputTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void choiceSitsBelowTheExistingControls();
    void listsInputsAndFollowsTheServer();
    void saveStoresAndCancelKeeps();
    void inputNotConnectedStaysChosen();
    void failedSaveWarnsAndKeepsTheChoiceForTheRun();

private:
    std::string ChoiceFile() const { return dir_->path().toStdString() + "/config/corvane/input"; }
    Options& Open();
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

Options& OptionsInputTest::Open()
{
    options_.reset();
    options_ =
        std::make_unique<Options>(*record_, *store_, listDirty_, *messages_, *choice_, *inputs_);
    options_->Create();
    if (!QTest::qWaitForWindowActive(ui::qt::Widget(*options_))) {
        qWarning("the dialog did not become active");
    }
    return *options_;
}

QStringList OptionsInputTest::Items() const
{
    QStringList items;
    QComboBox* combo = options_->InputCombo();
    for (int i = 0; i < combo->count(); ++i) {
        items << combo->itemText(i);
    }
    return items;
}

void OptionsInputTest::Choose(const QString& text)
{
    QComboBox* combo = options_->InputCombo();
    const int target = combo->findText(text);
    QVERIFY2(target >= 0, qPrintable(text));
    combo->setFocus();
    for (int step = 0; step < 20 && combo->currentIndex() != target; ++step) {
        QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    }
    QCOMPARE(combo->currentIndex(), target);
}

// Below Save and Cancel, in the dialog's font, after the folder in the tab order; the
// template's area and controls as they were.
void OptionsInputTest::choiceSitsBelowTheExistingControls()
{
    Options& dlg = Open();
    QComboBox* input = dlg.InputCombo();
    QVERIFY(input != nullptr);
    QVERIFY(!input->isEditable());
    QCOMPARE(ui::qt::ClientArea(dlg)->size(), QSize(ui::DluToPixelsX(ui::qt::BaseUnits(dlg), 186),
                                                    ui::DluToPixelsY(ui::qt::BaseUnits(dlg), 95)));
    const QPoint top = input->mapTo(ui::qt::Widget(dlg), QPoint(0, 0));
    QVERIFY(top.y() >= ui::qt::ClientArea(dlg)->geometry().bottom());
    QVERIFY(ui::qt::Widget(dlg)->rect().contains(input->geometry().translated(top - input->pos())));
    QCOMPARE(input->font().family(), ui::qt::DialogFont(dlg).family());

    auto* save = ui::qt::ControlAs<QPushButton>(dlg, res::IDC_OPTIONS_SAVE);
    QCOMPARE(QApplication::focusWidget(), save);
    const std::vector<QWidget*> order{ui::qt::Control(dlg, res::IDC_BITRATE_COMBO),
                                      ui::qt::Control(dlg, res::IDC_OPTIONS_CANCEL),
                                      ui::qt::Control(dlg, res::IDC_FOLDER_EDIT), input, save};
    for (QWidget* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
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
    auto* model = qobject_cast<QStandardItemModel*>(options_->InputCombo()->model());
    QVERIFY(model != nullptr);
    QVERIFY(!model->item(heading)->isEnabled());
    QCOMPARE(options_->InputCombo()->currentText(), QStringLiteral("Default input"));

    Choose("Desk Microphone");
    const std::optional<int> headset = server_->LoadNullSink("usb_headset", "USB Headset");
    QVERIFY(headset);
    QVERIFY(WaitFor([this] { return Items().contains("Monitor of USB Headset"); }));
    QCOMPARE(options_->InputCombo()->currentText(), QStringLiteral("Desk Microphone"));
    QVERIFY(server_->UnloadModule(*headset));
    QVERIFY(WaitFor([this] { return !Items().contains("Monitor of USB Headset"); }));
    QCOMPARE(options_->InputCombo()->currentText(), QStringLiteral("Desk Microphone"));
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
    QCOMPARE(options_->InputCombo()->currentText(), QStringLiteral("Monitor of Speakers"));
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
    QCOMPARE(options_->InputCombo()->currentText(),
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

} // namespace corvane::settings

QTEST_MAIN(corvane::settings::OptionsInputTest)
#include "OptionsInputTest.moc"
