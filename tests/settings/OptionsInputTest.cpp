// The Input choice of the Options dialog, over the inputs of a private sound server.
#include "ScriptedMessageBoxes.h"
#include "TestSoundServer.h"
#include "platform/PulseInputList.h"
#include "resources/ResourceIds.h"
#include "settings/Options.h"
#include "settings/SettingsStore.h"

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

using namespace corvane;
namespace fs = std::filesystem;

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
    std::string ChoiceFile() const { return m_dir->path().toStdString() + "/config/corvane/input"; }
    Options& Open();
    QStringList Items() const;
    // Chooses the item shown as `text` the way a user does, with the keyboard.
    void Choose(const QString& text);
    void ClickSave()
    {
        QTest::mouseClick(m_options->Control(res::IDC_OPTIONS_SAVE), Qt::LeftButton);
    }
    // Processes events until `done` holds, at most `ms`.
    template <typename Done> bool WaitFor(Done done, int ms = 3000)
    {
        for (int waited = 0; waited < ms && !done(); waited += 20) {
            QTest::qWait(20);
        }
        return done();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<test::TestSoundServer> m_server;
    std::unique_ptr<platform::PulseInputList> m_inputs;
    std::unique_ptr<SettingsRecord> m_record;
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<InputChoiceStore> m_choice;
    int m_listDirty = 0;
    std::unique_ptr<test::ScriptedMessageBoxes> m_messages;
    std::unique_ptr<Options> m_options;
};

void OptionsInputTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_server = std::make_unique<test::TestSoundServer>();
    QVERIFY2(m_server->IsRunning(), m_server->Error().c_str());
    QVERIFY(m_server->LoadModule("module-sine-source",
                                 {"source_name=desk_mic", "frequency=440",
                                  "source_properties=\"device.description='Desk Microphone'\""}));
    QVERIFY(m_server->LoadNullSink("speakers", "Speakers"));
    m_inputs = std::make_unique<platform::PulseInputList>();
    m_record = std::make_unique<SettingsRecord>();
    m_store = std::make_unique<SettingsStore>(m_dir->path().toStdString() + "/Corvane/", *m_record);
    m_store->LoadSettings();
    m_choice = std::make_unique<InputChoiceStore>(ChoiceFile());
    m_choice->Load();
    m_messages = std::make_unique<test::ScriptedMessageBoxes>();
}

void OptionsInputTest::cleanup()
{
    m_options.reset();
    m_inputs.reset();
    m_server.reset();
    m_dir.reset();
}

Options& OptionsInputTest::Open()
{
    m_options.reset();
    m_options = std::make_unique<Options>(*m_record, *m_store, m_listDirty, *m_messages, *m_choice,
                                          *m_inputs);
    m_options->Create();
    if (!QTest::qWaitForWindowActive(m_options.get())) {
        qWarning("the dialog did not become active");
    }
    return *m_options;
}

QStringList OptionsInputTest::Items() const
{
    QStringList items;
    QComboBox* combo = m_options->InputCombo();
    for (int i = 0; i < combo->count(); ++i) {
        items << combo->itemText(i);
    }
    return items;
}

void OptionsInputTest::Choose(const QString& text)
{
    QComboBox* combo = m_options->InputCombo();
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
    QCOMPARE(dlg.ClientArea()->size(),
             QSize(ui::DluToPixelsX(dlg.BaseUnits(), 186), ui::DluToPixelsY(dlg.BaseUnits(), 95)));
    const QPoint top = input->mapTo(&dlg, QPoint(0, 0));
    QVERIFY(top.y() >= dlg.ClientArea()->geometry().bottom());
    QVERIFY(dlg.rect().contains(input->geometry().translated(top - input->pos())));
    QCOMPARE(input->font().family(), dlg.DialogFont().family());

    auto* save = dlg.ControlAs<QPushButton>(res::IDC_OPTIONS_SAVE);
    QCOMPARE(QApplication::focusWidget(), save);
    const std::vector<QWidget*> order{dlg.Control(res::IDC_BITRATE_COMBO),
                                      dlg.Control(res::IDC_OPTIONS_CANCEL),
                                      dlg.Control(res::IDC_FOLDER_EDIT), input, save};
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
    auto* model = qobject_cast<QStandardItemModel*>(m_options->InputCombo()->model());
    QVERIFY(model != nullptr);
    QVERIFY(!model->item(heading)->isEnabled());
    QCOMPARE(m_options->InputCombo()->currentText(), QStringLiteral("Default input"));

    Choose("Desk Microphone");
    const std::optional<int> headset = m_server->LoadNullSink("usb_headset", "USB Headset");
    QVERIFY(headset);
    QVERIFY(WaitFor([this] { return Items().contains("Monitor of USB Headset"); }));
    QCOMPARE(m_options->InputCombo()->currentText(), QStringLiteral("Desk Microphone"));
    QVERIFY(m_server->UnloadModule(*headset));
    QVERIFY(WaitFor([this] { return !Items().contains("Monitor of USB Headset"); }));
    QCOMPARE(m_options->InputCombo()->currentText(), QStringLiteral("Desk Microphone"));
}

// Save writes the choice, which the next opening and the next start show; Cancel leaves it.
void OptionsInputTest::saveStoresAndCancelKeeps()
{
    Open();
    QVERIFY(WaitFor([this] { return Items().contains("Monitor of Speakers"); }));
    Choose("Monitor of Speakers");
    ClickSave();
    QVERIFY(!m_options->IsOpen());
    QCOMPARE(m_choice->Choice(), (InputChoice{"speakers.monitor", "Monitor of Speakers"}));
    QCOMPARE(LoadInputChoice(ChoiceFile()), m_choice->Choice());
    QVERIFY(m_messages->shown().empty());

    Open();
    QCOMPARE(m_options->InputCombo()->currentText(), QStringLiteral("Monitor of Speakers"));
    Choose("Default input");
    QTest::mouseClick(m_options->Control(res::IDC_OPTIONS_CANCEL), Qt::LeftButton);
    QVERIFY(!m_options->IsOpen());
    QCOMPARE(m_choice->Choice().name, std::string("speakers.monitor"));
    InputChoiceStore nextStart(ChoiceFile());
    nextStart.Load();
    QCOMPARE(nextStart.Choice().name, std::string("speakers.monitor"));
}

// An input chosen before and unplugged since stays the choice, named as it was.
void OptionsInputTest::inputNotConnectedStaysChosen()
{
    QVERIFY(m_choice->Save({"old_mic", "Old Microphone"}).saved);
    Open();
    QCOMPARE(m_options->InputCombo()->currentText(),
             QStringLiteral("Old Microphone (not connected)"));
    ClickSave();
    QCOMPARE(LoadInputChoice(ChoiceFile()), (InputChoice{"old_mic", "Old Microphone"}));
}

// A choice file that cannot be written: the user is told, naming the file; the choice holds for
// the run; Settings.dat is saved all the same.
void OptionsInputTest::failedSaveWarnsAndKeepsTheChoiceForTheRun()
{
    // A file where the configuration folder should be.
    std::ofstream(m_dir->path().toStdString() + "/config") << "x";
    Open();
    Choose("Desk Microphone");
    ClickSave();
    QVERIFY(!m_options->IsOpen());
    QCOMPARE(m_messages->shown().size(), std::size_t{1});
    const QString text = QString::fromStdU16String(m_messages->shown().front().text);
    QVERIFY2(text.contains("Could not save the choice of input"), qPrintable(text));
    QVERIFY2(text.contains(QString::fromStdString(ChoiceFile())), qPrintable(text));
    QCOMPARE(m_choice->Choice().name, std::string("desk_mic"));
    QVERIFY(fs::exists(m_store->SettingsFilePath()));
}

QTEST_MAIN(OptionsInputTest)
#include "OptionsInputTest.moc"
