/*
 * Works the Options dialog with keys and mouse clicks and checks what saving, cancelling and
 * failing leave behind in the record in memory, in the files on disk, in the refresh counter and
 * in the warnings shown. For each run init() makes a folder of its own and calls Start(), which
 * loads a new record; a test may change that record before Open() builds the dialog on it. The
 * helpers that find controls go through options_, so a dialog must exist before they are used.
 * LoadedAtNextStart() reads the settings back through a second store, which keeps a value held
 * just in memory from passing for a saved one. Message boxes are scripted, so a warning is counted
 * and inspected afterwards.
 */
#include "settings/Options.h"

#include "FileSizeLimit.h"
#include "ModalAnswerer.h"
#include "ScriptedMessageBoxes.h"
#include "TestFiles.h"
#include "resources/ResourceIds.h"
#include "settings/SettingsStore.h"
#include "settings/TimeLimit.h"
#include "system/Text.h"
#include "ui/qt/QtDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace fs = std::filesystem;
using Kind = corvane::test::ScriptedMessageBoxes::Kind;

namespace corvane::settings {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

QString Q(std::u16string_view text)
{
    // The length is passed on explicitly because a view need not end in a zero unit; without it
    // fromUtf16 would read on until it met one.
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// Stands in for the desktop's folder chooser: notes where it was asked to open and answers as
// scripted.
class ScriptedFolderChooser final : public ui::FolderChooser {
public:
    // Returns at once, so a click on Browse runs through to the end without a window. Each call
    // adds one entry to each of the three lists, which keeps equal indexes describing the same
    // call.
    std::optional<std::u16string> ChooseFolder(ui::Dialog* owner, std::u16string_view start,
                                               std::u16string_view caption) override
    {
        owners.push_back(owner);
        // The view is copied into a string of its own, since the text it points to need not
        // outlive the call, and the tests look at it afterwards.
        starts.emplace_back(start);
        captions.emplace_back(caption);
        return answer;
    }

    // Left empty it plays a chooser that was cancelled; a test that wants a folder chosen fills it
    // before clicking Browse.
    std::optional<std::u16string> answer;
    std::vector<ui::Dialog*> owners;
    std::vector<std::u16string> starts;
    std::vector<std::u16string> captions;
};

// Each test starts the program afresh in a private folder: the settings folder is
// <tmp>/Corvane/, loaded as at start-up, and <tmp> is the working folder.
class OptionsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() before and cleanup() after each test function, once per data row where
    // there are rows. One OptionsTest object serves the whole run, so whatever a test leaves in
    // the members is still there until these two replace it.
    void init();
    void cleanup();

    void templateFontGeometryAndTabOrder();
    void voiceOptionsAreSavedInTheirOwnFile();
    // Qt Test pairs a slot ending in _data with the slot of the same name without it: the first
    // fills the table, the second runs once per row and fetches its columns by name.
    void opensWithTheCurrentValues_data();
    void opensWithTheCurrentValues();
    void saveWithoutChangeCreatesTheFile();
    void chosenBitrateHoldsOnReopenAndNextStart();
    void typedBitrateIsReadAsANumber_data();
    void typedBitrateIsReadAsANumber();
    void folderIsStoredAsTyped_data();
    void folderIsStoredAsTyped();
    void enterInEitherFieldSaves_data();
    void enterInEitherFieldSaves();
    void closingWithoutSaveChangesNothing_data();
    void closingWithoutSaveChangesNothing();
    void failedSaveWarnsAndKeepsTheValues_data();
    void failedSaveWarnsAndKeepsTheValues();
    void refusedFolderKeepsOptionsOpenAndStoresNothing_data();
    void refusedFolderKeepsOptionsOpenAndStoresNothing();
    void runsModally();
    void timeLimitIsKeptBesideTheSettings();
    void browseOpensAtTheTypedFolderAndTakesTheChosenOne_data();
    void browseOpensAtTheTypedFolderAndTakesTheChosenOne();
    void browseShowsQtsFolderChooser();

private:
    std::string Root() const { return dir_->Path(); }
    std::string SettingsFolder() const { return Root() + "/Corvane/"; }
    std::string SettingsFile() const { return SettingsFolder() + "Settings.dat"; }

    // The program's state after start-up: a record loaded by a new store.
    void Start();
    // Opens a new dialog on the current state, shown and active; with the voice options `voice`
    // kept in VoiceFile() when given.
    Options& Open(VoiceChoice* voice = nullptr);
    // Lies under config/, apart from Settings.dat in Corvane/, so a test can compare one file
    // while the other is written.
    std::string VoiceFile() const { return Root() + "/config/corvane/voice"; }
    QCheckBox* Box(const char* name)
    {
        // The voice boxes are looked up by object name, not by a resource id. The result is null
        // when there is no such box, as in a dialog opened without voice options, so check it
        // before use.
        return ui::qt::Widget(*options_)->findChild<QCheckBox*>(QString::fromLatin1(name));
    }
    QComboBox* Bitrate() { return ui::qt::ControlAs<QComboBox>(*options_, res::IDC_BITRATE_COMBO); }
    QLineEdit* Folder() { return ui::qt::ControlAs<QLineEdit>(*options_, res::IDC_FOLDER_EDIT); }
    QComboBox* TimeLimit()
    {
        return ui::qt::ControlAs<QComboBox>(*options_, res::IDC_TIME_LIMIT_COMBO);
    }
    std::string PreferencesFile() const { return Root() + "/config/corvane/preferences"; }
    // Replaces a field's text the way a user does: focus, select all, type.
    void Type(QWidget* field, const QString& text);
    void ClickSave()
    {
        // Saving closes the dialog but does not destroy it: options_ keeps the object until the
        // next Open(), Start() or cleanup(). That is why tests may still ask a reference from
        // Open() for IsOpen() and Result() afterwards.
        QTest::mouseClick(ui::qt::Control(*options_, res::IDC_OPTIONS_SAVE), Qt::LeftButton);
    }
    // What the next start of the program loads.
    SettingsRecord LoadedAtNextStart();

    std::unique_ptr<test::TempFolder> dir_;
    // The working folder belongs to the whole process, so it has to be put back before the next
    // test takes its own.
    QString previousCwd_;
    // Filled before a test points HOME elsewhere. While it is null, cleanup() leaves HOME as it
    // is.
    QByteArray previousHome_;
    std::unique_ptr<SettingsRecord> record_;
    std::unique_ptr<SettingsStore> store_;
    std::unique_ptr<Preferences> preferences_;
    // Raised through the RefreshRequest handed to the dialog. The tests expect 1 after a save,
    // even one whose file could not be written, and 0 after a cancelled or refused one.
    int listDirty_ = 0;
    std::unique_ptr<test::ScriptedMessageBoxes> messages_;
    // Declared after the record, store, preferences and message boxes it is built on. Members are
    // destroyed in reverse order, so the dialog goes first even if cleanup() has not run.
    std::unique_ptr<Options> options_;
};

void OptionsTest::init()
{
    dir_ = std::make_unique<test::TempFolder>();
    previousCwd_ = QDir::currentPath();
    // Entering the folder makes relative paths typed in a test, such as "rel/", land inside it. A
    // failed check here returns from init() before Start(), and Qt Test then skips the test
    // function.
    QVERIFY(QDir::setCurrent(QString::fromStdString(dir_->Path())));
    messages_ = std::make_unique<test::ScriptedMessageBoxes>();
    Start();
}

void OptionsTest::cleanup()
{
    // Done here and not at the end of the test, because a failed QCOMPARE returns from the test
    // function at once, while cleanup() still runs. Clearing the saved value stops later cleanups
    // from setting HOME again.
    if (!previousHome_.isNull()) {
        qputenv("HOME", previousHome_);
        previousHome_.clear();
    }
    // The dialog goes before the store and the store before the record, each ahead of what it was
    // built on.
    options_.reset();
    store_.reset();
    record_.reset();
    // The process leaves the folder before the object that owns the folder is destroyed.
    QDir::setCurrent(previousCwd_);
    dir_.reset();
}

void OptionsTest::Start()
{
    // An open dialog refers to the record and store that are about to be replaced, so it has to go
    // first. References a test still holds from an earlier Open() end here.
    options_.reset();
    record_ = std::make_unique<SettingsRecord>();
    store_ = std::make_unique<SettingsStore>(SettingsFolder(), *record_);
    // The store was given the record when it was made, and loading fills that same record. Where
    // there is no file yet, the record ends up with the first-start values: bitrate 32 and the
    // settings folder as storage folder.
    store_->LoadSettings();
    preferences_ = std::make_unique<Preferences>(PreferencesFile());
    preferences_->Load();
    listDirty_ = 0;
}

Options& OptionsTest::Open(VoiceChoice* voice)
{
    // The old dialog is destroyed before the new one is built, so two never work on the same
    // record. This also ends any Options reference from an earlier call.
    options_.reset();
    options_ =
        std::make_unique<Options>(*record_, *store_, ui::RefreshRequest(listDirty_), *messages_);
    // Preferences and voice options are handed over before Create(), which makes the controls that
    // show them.
    options_->SetPreferences(preferences_.get());
    if (voice != nullptr) {
        options_->AddVoiceChoices(*voice, VoiceFile());
    }
    options_->Create();
    // Key events are sent to the widget with the focus, and there is none in a window that is not
    // active. A timeout gives just a warning, as this helper returns a reference and cannot use
    // QVERIFY; the steps that need the focus then fail in the test itself.
    if (!QTest::qWaitForWindowActive(ui::qt::Widget(*options_))) {
        qWarning("the Options dialog did not become active");
    }
    return *options_;
}

void OptionsTest::Type(QWidget* field, const QString& text)
{
    field->setFocus();
    QLineEdit* edit = qobject_cast<QLineEdit*>(field);
    // An editable combo box is not a line edit but holds one, so its text is selected and read
    // there. For a combo that cannot be edited lineEdit() is null, which the next check reports.
    if (auto* combo = qobject_cast<QComboBox*>(field)) {
        edit = combo->lineEdit();
    }
    // A failed check in this helper returns from the helper alone. The test is marked as failed,
    // but the caller goes on with its next line.
    QVERIFY(edit != nullptr);
    edit->selectAll();
    // keyClicks with an empty string sends no key and would leave the old text selected but in
    // place; Delete removes the selection.
    if (text.isEmpty()) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    } else {
        QTest::keyClicks(QApplication::focusWidget(), text);
    }
    // Catches a field that dropped, cut or completed the keys, so that later checks compare what
    // was really typed.
    QCOMPARE(edit->text(), text);
}

SettingsRecord OptionsTest::LoadedAtNextStart()
{
    // A record and store of their own keep record_ untouched, and nothing but the files on disk
    // can supply the values returned.
    SettingsRecord record;
    SettingsStore store(SettingsFolder(), record);
    store.LoadSettings();
    return record;
}

void OptionsTest::templateFontGeometryAndTabOrder()
{
    Options& dlg = Open();
    QCOMPARE(ui::qt::Widget(dlg)->windowTitle(), QStringLiteral("Options"));
    QCOMPARE(ui::qt::Widget(dlg)->objectName(), QStringLiteral("Options"));
    const QFont& font = ui::qt::DialogFont(dlg);
    QCOMPARE(font.family(), QStringLiteral("Courier New"));
    QCOMPARE(font.pointSize(), 10);
    QVERIFY(font.bold());
    // QFont holds what was asked for, QFontInfo what the system found for it. Both are checked,
    // since a missing bold face would otherwise go unnoticed.
    QVERIFY(QFontInfo(font).bold());

    // Courier New 10 bold is drawn as Liberation Mono 13 pixels high: 7.8-pixel glyphs give an
    // average width of 8, ascent 11 plus descent 4 a height of 15. 186 x 105 dialog units:
    // 372 x 196.875 pixels.
    QCOMPARE(ui::qt::BaseUnits(dlg).avgCharWidth, 8);
    QCOMPARE(ui::qt::BaseUnits(dlg).charHeight, 15);
    QCOMPARE(ui::qt::ClientArea(dlg)->size(), QSize(372, 197));
    struct Expected {
        int id;
        QRect pixels; // from the template's dialog units, rounded half away from zero
    };
    // A horizontal unit is 8/4 = 2 pixels, a vertical one 15/8 = 1.875. The bitrate combo's 95, 7,
    // 84, 19 gives 190, 13.125, 168 and 35.625, so 190, 13, 168, 36. The halves show the rounding:
    // the folder field's height 12 is 22.5 and becomes 23, the time limit's top 60 is 112.5 and
    // becomes 113. Position and size are each rounded on their own.
    for (const Expected& e :
         {Expected{res::IDC_BITRATE_COMBO, QRect(190, 13, 168, 36)},       // 95, 7, 84, 19
          Expected{res::IDC_FOLDER_EDIT, QRect(14, 77, 236, 23)},          // 7, 41, 118, 12
          Expected{res::IDC_FOLDER_BROWSE, QRect(258, 75, 100, 26)},       // 129, 40, 50, 14
          Expected{res::IDC_TIME_LIMIT_COMBO, QRect(190, 113, 168, 0)},    // 95, 60, 84, -
          Expected{res::IDC_OPTIONS_SAVE, QRect(14, 148, 164, 36)},        // 7, 79, 82, 19
          Expected{res::IDC_OPTIONS_CANCEL, QRect(196, 150, 162, 34)}}) { // 98, 80, 81, 18
        const QRect got = ui::qt::Control(dlg, e.id)->geometry();
        QCOMPARE(got.topLeft(), e.pixels.topLeft());
        QCOMPARE(got.width(), e.pixels.width());
        // A combo's height in the template includes its dropped list.
        if (e.id != res::IDC_BITRATE_COMBO && e.id != res::IDC_TIME_LIMIT_COMBO) {
            QCOMPARE(got.height(), e.pixels.height());
        }
        QCOMPARE(ui::qt::Control(dlg, e.id)->font().family(), font.family());
    }

    auto* save = ui::qt::ControlAs<QPushButton>(dlg, res::IDC_OPTIONS_SAVE);
    auto* cancel = ui::qt::ControlAs<QPushButton>(dlg, res::IDC_OPTIONS_CANCEL);
    QVERIFY(save->isDefault());
    QVERIFY(!cancel->isDefault());
    QCOMPARE(save->text(), QStringLiteral("Save"));
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    QVERIFY(Bitrate()->isEditable());
    // With any other policy, Enter in the field could add the typed number to the list, which is
    // meant to keep its fixed entries.
    QCOMPARE(Bitrate()->insertPolicy(), QComboBox::NoInsert);

    auto* browse = ui::qt::ControlAs<QPushButton>(dlg, res::IDC_FOLDER_BROWSE);
    QCOMPARE(browse->text(), QStringLiteral("&Browse\u2026"));

    // The first tab stop has the focus; Tab walks the controls in the order they are seen and
    // comes round.
    QCOMPARE(QApplication::focusWidget(), Bitrate());
    // Starts with the control after the bitrate field, which has the focus already, and ends with
    // that field to show that Tab wraps round.
    const std::vector<QWidget*> order{Folder(), browse, TimeLimit(), save, cancel, Bitrate()};
    for (QWidget* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

// The voice options sit above Save and Cancel, the pause offered only with the start, and Tab
// reaches them where they stand;
// Save keeps them in their own file (Settings.dat keeps its size), Cancel changes nothing.
void OptionsTest::voiceOptionsAreSavedInTheirOwnFile()
{
    // The values are, in order, start on speech, pause after silence and reduce noise, as the
    // checks on the three boxes below show. The object outlives the dialog and is changed by Save.
    VoiceChoice voice{false, false, true};
    Options& dlg = Open(&voice);
    QCheckBox* start = Box("StartOnSpeech");
    QCheckBox* pause = Box("PauseAfterSilence");
    QCheckBox* noise = Box("ReduceNoise");
    QVERIFY(start != nullptr && pause != nullptr && noise != nullptr);
    QCOMPARE(start->text(), Q(Options::kStartOnSpeech));
    QCOMPARE(pause->text(), Q(Options::kPauseAfterSilence));
    QCOMPARE(noise->text(), Q(Options::kReduceNoise));
    QWidget* save = ui::qt::Control(dlg, res::IDC_OPTIONS_SAVE);
    QWidget* limit = TimeLimit();
    // geometry() is relative to a widget's parent, and the parents may differ. Mapping to the
    // window gives tops that can be compared.
    const auto top = [](const QWidget* w) { return w->mapTo(w->window(), QPoint(0, 0)).y(); };
    QVERIFY(top(start) >= top(limit) + limit->height());
    QVERIFY(top(start) < top(pause) && top(pause) < top(noise));
    QVERIFY(top(noise) + noise->height() <= top(save));
    QVERIFY(noise->isVisible() && top(save) + save->height() <= ui::qt::Widget(dlg)->height());
    limit->setFocus();
    for (QWidget* next : std::vector<QWidget*>{start, noise, save}) { // the pause is disabled
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    QVERIFY(!start->isChecked() && !pause->isChecked() && noise->isChecked());
    QVERIFY(!pause->isEnabled());

    // The start comes first: until it is ticked the pause is disabled and would ignore the click.
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(pause->isEnabled());
    QTest::mouseClick(pause, Qt::LeftButton);
    QTest::mouseClick(noise, Qt::LeftButton);
    ClickSave();
    QVERIFY(!dlg.IsOpen());
    QCOMPARE(voice, (VoiceChoice{true, true, false}));
    QCOMPARE(LoadVoiceChoice(VoiceFile()), (VoiceChoice{true, true, false}));
    QCOMPARE(fs::file_size(SettingsFile()), std::uintmax_t{404});

    Open(&voice);
    QVERIFY(Box("StartOnSpeech")->isChecked() && Box("PauseAfterSilence")->isChecked());
    // Unticking the start disables the pause. Cancel then has a real change to discard, and both
    // the object and the file must still read true, true, false.
    QTest::mouseClick(Box("StartOnSpeech"), Qt::LeftButton);
    QVERIFY(!Box("PauseAfterSilence")->isEnabled());
    QTest::mouseClick(ui::qt::Control(*options_, res::IDC_OPTIONS_CANCEL), Qt::LeftButton);
    QCOMPARE(voice, (VoiceChoice{true, true, false}));
    QCOMPARE(LoadVoiceChoice(VoiceFile()), (VoiceChoice{true, true, false}));
    QVERIFY(messages_->shown().empty());
}

void OptionsTest::opensWithTheCurrentValues_data()
{
    QTest::addColumn<bool>("firstStart");
    QTest::addColumn<int>("bitrate");
    QTest::addColumn<QString>("shown");
    // This row's 32 is not set by the test but compared with what loading without a file gave, so
    // it pins the default.
    QTest::newRow("first start") << true << 32 << "32";
    QTest::newRow("a list entry is shown, not selected") << false << 128 << "128";
    QTest::newRow("outside the list") << false << -5 << "-5";
    QTest::newRow("lowest value") << false << kMin << "-2147483648";
}

void OptionsTest::opensWithTheCurrentValues()
{
    QFETCH(bool, firstStart);
    QFETCH(int, bitrate);
    QFETCH(QString, shown);
    std::u16string folder = platform::Utf8ToUtf16(SettingsFolder());
    if (!firstStart) {
        record_->bitrateKbps = bitrate;
        // The name holds a letter outside ASCII and a character that takes two UTF-16 units, so a
        // conversion that works unit by unit would show up in the field.
        folder = platform::Utf8ToUtf16(Root()) + u"/Aufnahmen \u00e4\U0001F3A4/";
        record_->SetStorageFolder(folder);
    }
    QCOMPARE(record_->bitrateKbps, bitrate);

    Options& dlg = Open();
    QCOMPARE(Bitrate()->currentText(), shown);
    // No entry is selected even when the number is in the list, as 128 is; the value stands as
    // text in the field. Keyboard choices therefore start before the first entry.
    QCOMPARE(Bitrate()->currentIndex(), -1);
    QStringList items;
    for (int i = 0; i < Bitrate()->count(); ++i) {
        items << Bitrate()->itemText(i);
    }
    QCOMPARE(items, QStringList({"32", "40", "48", "56", "64", "80", "96", "112", "128", "160",
                                 "192", "224", "256"}));
    QCOMPARE(Folder()->text(), Q(folder));
    QVERIFY(dlg.IsOpen());
    // Opening the dialog alone must not write anything. In this test no row has saved, so the file
    // cannot be there yet.
    QVERIFY(!fs::exists(SettingsFile()));
}

void OptionsTest::saveWithoutChangeCreatesTheFile()
{
    QVERIFY(!fs::exists(SettingsFile()));
    Options& dlg = Open();
    ClickSave();
    QVERIFY(!dlg.IsOpen());
    QCOMPARE(dlg.Result(), res::IDOK);
    // Save asks for a refresh of the list even though no value was changed.
    QCOMPARE(listDirty_, 1);
    QVERIFY(messages_->shown().empty());

    const std::string bytes = test::ReadText(SettingsFile());
    QCOMPARE(bytes.size(), std::size_t{404});
    // The first four bytes are the bitrate 32, lowest byte first, and the fifth begins the storage
    // folder, an absolute path. The length 5 is given because the string would otherwise end at
    // the first zero byte, after one character.
    QCOMPARE(bytes.substr(0, 5), std::string("\x20\0\0\0/", 5));
    const SettingsRecord next = LoadedAtNextStart();
    QCOMPARE(next.bitrateKbps, 32);
    QVERIFY(next.StorageFolder() == platform::Utf8ToUtf16(SettingsFolder()));
}

void OptionsTest::chosenBitrateHoldsOnReopenAndNextStart()
{
    Open();
    // Choose from the list with the keyboard: Down walks the entries from the first.
    Bitrate()->setFocus();
    // With nothing selected, the first Down lands on "32" at index 0 and the ninth on index 8,
    // which is "128".
    for (int i = 0; i < 9; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    }
    QCOMPARE(Bitrate()->currentText(), QStringLiteral("128"));
    ClickSave();
    QCOMPARE(record_->bitrateKbps, 128);

    Open();
    QCOMPARE(Bitrate()->currentText(), QStringLiteral("128"));
    QCOMPARE(Bitrate()->currentIndex(), -1);
    // Closed without saving, so the 128 found after Start() comes from the earlier save.
    options_->CloseOptions();

    Start();
    QCOMPARE(record_->bitrateKbps, 128);
    Open();
    QCOMPARE(Bitrate()->currentText(), QStringLiteral("128"));
}

void OptionsTest::typedBitrateIsReadAsANumber_data()
{
    // The rows describe reading a leading number: spaces are skipped and reading stops at the
    // first character that does not fit, so " 42abc" gives 42, while "abc" and an empty field give
    // 0. Numbers beyond 32 bits stop at the nearest end, so 99999999999 becomes 2147483647.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored");
    QTest::newRow("letters") << "abc" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("space, number, letters") << " 42abc" << 42;
    QTest::newRow("a number the list lacks") << "320" << 320;
    QTest::newRow("negative") << "-7" << -7;
    QTest::newRow("huge clamps") << "99999999999" << kMax;
    QTest::newRow("huge negative clamps") << "-99999999999" << kMin;
}

void OptionsTest::typedBitrateIsReadAsANumber()
{
    QFETCH(QString, typed);
    QFETCH(int, stored);
    Open();
    Type(Bitrate(), typed);
    ClickSave();
    QCOMPARE(record_->bitrateKbps, stored);
    // Checked in memory and from disk, since a number could be clamped in one and not survive the
    // other.
    QCOMPARE(LoadedAtNextStart().bitrateKbps, stored);
    // The field shows the number the next time, not what was typed.
    Open();
    QCOMPARE(Bitrate()->currentText(), QString::number(stored));
}

void OptionsTest::folderIsStoredAsTyped_data()
{
    // "<root>" stands for the test's own folder, known only once the test runs.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("keep"); // units stored; -1: all of them
    QTest::addColumn<bool>("created");
    QTest::newRow("new folder") << "<root>/new/" << -1 << true;
    QTest::newRow("no trailing separator") << "<root>/plain" << -1 << true;
    QTest::newRow("relative") << "rel/" << -1 << true;
    // An empty field is accepted: the empty text is stored, no folder is made and the save still
    // counts as done.
    QTest::newRow("empty") << "" << -1 << false;
    QTest::newRow("nested levels are made") << "<root>/a/b/c/" << -1 << true;
}

void OptionsTest::folderIsStoredAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(int, keep);
    QFETCH(bool, created);
    const QString root = QString::fromStdString(dir_->Path());
    typed.replace("<root>", root);
    typed.replace("<long>", QString(250 - root.size() - 1, u'x'));
    const QString stored = keep < 0 ? typed : typed.left(keep);
    Open();
    Type(Folder(), typed);
    ClickSave();
    QCOMPARE(Q(record_->StorageFolder()), stored);
    // The character array must be closed right behind the stored text; leftovers of a longer
    // earlier path would otherwise become part of the folder.
    QCOMPARE(record_->storageFolder[static_cast<std::size_t>(stored.size())], u'\0');
    QCOMPARE(Q(LoadedAtNextStart().StorageFolder()), stored);
    // Save makes the folder, with missing levels, whether or not a separator ends the path. A
    // relative one is found here because init() made the test's folder the working folder.
    QCOMPARE(fs::is_directory(stored.toStdString()), created);
    QCOMPARE(listDirty_, 1);
    // Settings.dat stays in the settings folder whatever the storage folder.
    QVERIFY(fs::is_regular_file(SettingsFile()));
}

void OptionsTest::refusedFolderKeepsOptionsOpenAndStoresNothing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("told");
    QTest::newRow("260 characters") << "<root>/<long>"
                                    << "at most 199";
    QTest::newRow("a file in the way") << "<root>/file/sub/"
                                       << "is a file, not a folder";
    QTest::newRow("not writable") << "/proc/self/"
                                  << "cannot be written to";
}

void OptionsTest::refusedFolderKeepsOptionsOpenAndStoresNothing()
{
    QFETCH(QString, typed);
    QFETCH(QString, told);
    const QString root = QString::fromStdString(dir_->Path());
    typed.replace("<root>", root);
    // Fills the path up to 260 characters whatever the length of the test's folder: with a root of
    // 20, the root, one slash and 239 letters make 20 + 1 + 239 = 260.
    typed.replace("<long>", QString(260 - root.size() - 1, u'x'));
    // Puts a plain file where the row "a file in the way" needs a folder, so <root>/file/sub/
    // cannot be made.
    test::WriteBytes(Root() + "/file", {'f'});
    record_->bitrateKbps = 48;
    // Writes a file to compare with. Without it, an unwanted write and an untouched old file could
    // not be told apart by content.
    QVERIFY(store_->SaveSettings().ok());
    const SettingsRecord before = *record_;
    const std::string oldFile = test::ReadText(SettingsFile());

    Options& dlg = Open();
    // A valid new bitrate is typed along with the bad folder, to show that a refusal holds back
    // both values and not just the folder.
    Type(Bitrate(), "128");
    Type(Folder(), typed);
    ClickSave();
    QVERIFY(dlg.IsOpen());
    QCOMPARE(messages_->shown().size(), std::size_t{1});
    const auto& box = messages_->shown().front();
    QVERIFY(box.kind == Kind::Warning);
    QCOMPARE(box.owner, static_cast<ui::Dialog*>(&dlg));
    QVERIFY2(Q(box.text).contains(told), qPrintable(Q(box.text)));
    // Never cut, never stored: the record, the file and the list are as they were, and the
    // field still holds what was typed, to be mended.
    QCOMPARE(record_->bitrateKbps, 48);
    QVERIFY(record_->StorageFolder() == before.StorageFolder());
    QCOMPARE(test::ReadText(SettingsFile()), oldFile);
    QCOMPARE(listDirty_, 0);
    QCOMPARE(Folder()->text(), typed);
    // No folder may have been made for a refused path. /proc/self is left out because it exists
    // before the test.
    QVERIFY(!fs::exists(typed.toStdString()) || typed.startsWith("/proc"));
}

void OptionsTest::enterInEitherFieldSaves_data()
{
    QTest::addColumn<int>("field");
    QTest::newRow("bitrate field") << res::IDC_BITRATE_COMBO;
    QTest::newRow("folder field") << res::IDC_FOLDER_EDIT;
}

void OptionsTest::enterInEitherFieldSaves()
{
    QFETCH(int, field);
    Options& dlg = Open();
    const QString folder = QString::fromStdString(dir_->Path()) + "/entered/";
    Type(Bitrate(), "64");
    Type(Folder(), folder);
    // Typing the folder left the focus there, so it is moved to the field under test. Both fields
    // hold new values, and Enter in either must save both.
    ui::qt::Control(dlg, field)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!dlg.IsOpen());
    QCOMPARE(dlg.Result(), res::IDOK);
    QCOMPARE(record_->bitrateKbps, 64);
    QCOMPARE(Q(record_->StorageFolder()), folder);
    QCOMPARE(LoadedAtNextStart().bitrateKbps, 64);
    QCOMPARE(listDirty_, 1);
    QCOMPARE(Bitrate()->count(), 13); // Enter added nothing to the list
}

void OptionsTest::closingWithoutSaveChangesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("close button") << "close";
}

void OptionsTest::closingWithoutSaveChangesNothing()
{
    QFETCH(QString, how);
    const std::u16string oldFolder = platform::Utf8ToUtf16(Root()) + u"/old/";
    record_->bitrateKbps = 48;
    record_->SetStorageFolder(oldFolder);
    // The old values are saved first, so that the file as well as the record can be shown to be
    // unchanged.
    QVERIFY(store_->SaveSettings().ok());
    const std::string oldFile = test::ReadText(SettingsFile());

    Options& dlg = Open();
    const QString typedFolder = QString::fromStdString(dir_->Path()) + "/typed/";
    Type(Bitrate(), "256");
    Type(Folder(), typedFolder);
    if (how == "cancel") {
        QTest::mouseClick(ui::qt::Control(dlg, res::IDC_OPTIONS_CANCEL), Qt::LeftButton);
    } else if (how == "escape") {
        // The key goes to the focused field and has to reach the dialog from there, as it would
        // for a user who is still typing.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    } else {
        ui::qt::Widget(dlg)->close();
    }
    QVERIFY(!dlg.IsOpen());
    QCOMPARE(dlg.Result(), res::IDCANCEL);
    QCOMPARE(record_->bitrateKbps, 48);
    QVERIFY(record_->StorageFolder() == oldFolder);
    QCOMPARE(test::ReadText(SettingsFile()), oldFile);
    QCOMPARE(listDirty_, 0);
    // The storage folder is made on saving, not while it is typed, so a cancelled dialog leaves no
    // folder behind.
    QVERIFY(!fs::exists(typedFolder.toStdString()));
    QVERIFY(messages_->shown().empty());
}

void OptionsTest::failedSaveWarnsAndKeepsTheValues_data()
{
    QTest::addColumn<bool>("removeFolder");
    QTest::newRow("settings folder removed") << true;
    QTest::newRow("file cannot be written whole") << false;
}

void OptionsTest::failedSaveWarnsAndKeepsTheValues()
{
    QFETCH(bool, removeFolder);
    record_->bitrateKbps = 48;
    record_->SetStorageFolder(platform::Utf8ToUtf16(Root()) + u"/old/");
    QVERIFY(store_->SaveSettings().ok());
    std::string oldFile = test::ReadText(SettingsFile());

    Options& dlg = Open();
    const QString folder = QString::fromStdString(dir_->Path()) + "/new/";
    Type(Bitrate(), "160");
    Type(Folder(), folder);
    if (removeFolder) {
        // Removed after Open(), so the dialog meets the missing folder when it saves and not when
        // it loads.
        fs::remove_all(SettingsFolder());
        oldFile.clear(); // nothing to keep, and nothing may come into being
        ClickSave();
    } else {
        // The limit of 100 bytes is less than the 404 the file needs, so the write must break off
        // partway. The limit lasts until the end of this block, which leaves the checks below free
        // of it.
        test::FileSizeLimit limit(100);
        ClickSave();
    }

    // Unlike a refused folder, a failed write does not keep the dialog open: it warns once, closes
    // with IDOK and leaves the new values in force.
    QVERIFY(!dlg.IsOpen());
    QCOMPARE(dlg.Result(), res::IDOK);
    QCOMPARE(messages_->shown().size(), std::size_t{1});
    const auto& box = messages_->shown().front();
    QVERIFY(box.kind == Kind::Warning);
    QCOMPARE(box.owner, static_cast<ui::Dialog*>(&dlg));
    QVERIFY(!box.caption.empty());
    QVERIFY2(Q(box.text).contains("Could not save the settings"), qPrintable(Q(box.text)));
    QVERIFY2(Q(box.text).contains(QString::fromStdString(SettingsFile())), qPrintable(Q(box.text)));

    // The old file (or none) is what the next start finds; the new values hold for this run.
    QCOMPARE(test::ReadText(SettingsFile()), oldFile);
    QCOMPARE(record_->bitrateKbps, 160);
    QCOMPARE(Q(record_->StorageFolder()), folder);
    QCOMPARE(listDirty_, 1);
    QVERIFY(fs::is_directory(folder.toStdString()));
    // Destroys the dialog behind dlg, so the checks on it and on the warning's owner have to come
    // before this line.
    Open();
    QCOMPARE(Bitrate()->currentText(), QStringLiteral("160"));
    QCOMPARE(Folder()->text(), folder);
}

void OptionsTest::runsModally()
{
    // Built here and not through Open(), which shows the dialog without blocking. It gets no
    // preferences, so this also covers a dialog that has none.
    Options dlg(*record_, *store_, ui::RefreshRequest(listDirty_), *messages_);
    test::ModalAnswerer answerer;
    // Set up before DoModal(), which does not return until the dialog is closed; after it there
    // would be nobody to press Save.
    answerer.Act([](QWidget* window) {
        auto* options = static_cast<Options*>(ui::qt::DialogOf(window));
        auto* combo = ui::qt::ControlAs<QComboBox>(*options, res::IDC_BITRATE_COMBO);
        combo->lineEdit()->setText(QStringLiteral("96"));
        QTest::mouseClick(ui::qt::Control(*options, res::IDC_OPTIONS_SAVE), Qt::LeftButton);
    });
    QCOMPARE(dlg.DoModal(), res::IDOK);
    QVERIFY(answerer.answered());
    QCOMPARE(answerer.window, ui::qt::Widget(dlg));
    QCOMPARE(record_->bitrateKbps, 96);
    QCOMPARE(LoadedAtNextStart().bitrateKbps, 96);
}

} // namespace corvane::settings

// The generated code included next needs the complete class, so it comes after the class
// declaration. Tests defined further down still run: Qt Test takes the slots, and their order,
// from the declaration.
QTEST_MAIN(corvane::settings::OptionsTest)
#include "OptionsTest.moc"

namespace corvane::settings {

void OptionsTest::timeLimitIsKeptBesideTheSettings()
{
    Open();
    QVERIFY(!TimeLimit()->isEditable());
    QCOMPARE(TimeLimit()->currentText(), QStringLiteral("5 minutes"));
    QStringList items;
    for (int i = 0; i < TimeLimit()->count(); ++i) {
        items << TimeLimit()->itemText(i);
    }
    QCOMPARE(items, QStringList({"5 minutes", "15 minutes", "30 minutes", "1 hour", "3 hours",
                                 "No limit"}));
    TimeLimit()->setFocus();
    // The first entry is selected on opening, so three steps down reach index 3, "1 hour".
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    }
    QCOMPARE(TimeLimit()->currentText(), QStringLiteral("1 hour"));
    ClickSave();
    QVERIFY(messages_->shown().empty());
    // The limit goes into the preferences file as 3600 seconds, and Settings.dat keeps its size.
    QCOMPARE(test::ReadText(SettingsFile()).size(), std::size_t{404});
    QCOMPARE(test::ReadText(PreferencesFile()),
             std::string("# Corvane: preferences\ntime-limit=3600\n"));

    // Cancel keeps the stored limit; the next start shows it.
    Start();
    QCOMPARE(StoredTimeLimit(*preferences_), 3600);
    Open();
    QCOMPARE(TimeLimit()->currentText(), QStringLiteral("1 hour"));
    TimeLimit()->setFocus();
    // End jumps to the last entry, which changes the choice without saving it; the value after the
    // next Start() must still be 3600.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QCOMPARE(TimeLimit()->currentText(), QStringLiteral("No limit"));
    options_->CloseOptions();
    Start();
    QCOMPARE(StoredTimeLimit(*preferences_), 3600);

    // A preferences file that cannot be written is told of; the choice holds for the run.
    fs::remove_all(Root() + "/config");
    test::WriteBytes(Root() + "/config", {'x'}); // a file where the folder should be
    Open();
    TimeLimit()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    ClickSave();
    // One warning in all: the settings themselves lie in another folder and are still saved
    // without a message.
    QCOMPARE(messages_->shown().size(), std::size_t{1});
    QVERIFY(messages_->shown()[0].text.find(u"Could not save the time limit to \"") == 0);
    QCOMPARE(StoredTimeLimit(*preferences_), kNoTimeLimit);
}

// "<root>" is the test's folder, which is also the home folder; <root>/Music exists.
void OptionsTest::browseOpensAtTheTypedFolderAndTakesTheChosenOne_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("chosen");
    // The starting folder is the nearest one that exists: for <root>/Music/new/sub/ the levels sub
    // and new are missing, which leaves <root>/Music. The relative "elsewhere/new" has no existing
    // level, so the home folder is used.
    QTest::newRow("a folder that exists") << "<root>/Music" << "<root>/Music" << true;
    QTest::newRow("\"~\" for the home folder") << "~/Music" << "<root>/Music" << true;
    QTest::newRow("missing levels: the nearest above") << "<root>/Music/new/sub/" << "<root>/Music"
                                                        << true;
    QTest::newRow("nothing above exists: home") << "elsewhere/new" << "<root>" << true;
    QTest::newRow("cancelled") << "<root>/Music" << "<root>/Music" << false;
}

// Browse asks the chooser for the dialog, from the folder typed; the folder chosen goes into the
// field, where Save stores it, and a cancelled chooser leaves the field and the record alone.
void OptionsTest::browseOpensAtTheTypedFolderAndTakesTheChosenOne()
{
    QFETCH(QString, typed);
    QFETCH(QString, start);
    QFETCH(bool, chosen);
    const QString root = QString::fromStdString(Root());
    typed.replace("<root>", root);
    start.replace("<root>", root);
    // Kept before HOME is changed, so that cleanup() can put it back even if a check below ends
    // the test early.
    previousHome_ = qgetenv("HOME");
    qputenv("HOME", Root().c_str());
    fs::create_directories(Root() + "/Music");
    const std::u16string picked = platform::Utf8ToUtf16(Root()) + u"/Aufnahmen \u00e4";
    fs::create_directories(platform::Utf16ToUtf8(picked));
    const std::u16string before = record_->StorageFolder();

    ScriptedFolderChooser chooser;
    if (chosen) {
        chooser.answer = picked;
    }
    // Repeats the steps of Open(), which has no way to pass in a chooser, and sets the chooser
    // before the controls are created.
    options_ =
        std::make_unique<Options>(*record_, *store_, ui::RefreshRequest(listDirty_), *messages_);
    options_->SetFolderChooser(chooser);
    options_->Create();
    QVERIFY(QTest::qWaitForWindowActive(ui::qt::Widget(*options_)));
    Type(Folder(), typed);
    QTest::mouseClick(ui::qt::Control(*options_, res::IDC_FOLDER_BROWSE), Qt::LeftButton);
    QCOMPARE(chooser.starts.size(), std::size_t{1});
    QCOMPARE(Q(chooser.starts.front()), start);
    QCOMPARE(chooser.owners.front(), static_cast<ui::Dialog*>(options_.get()));
    QCOMPARE(Q(chooser.captions.front()), QStringLiteral("Storage Folder"));
    QCOMPARE(Folder()->text(), chosen ? Q(picked) : typed);
    QVERIFY(options_->IsOpen());
    QCOMPARE(record_->StorageFolder(), before); // nothing stored before Save

    if (chosen) {
        ClickSave();
        QVERIFY(!options_->IsOpen());
        QCOMPARE(Q(LoadedAtNextStart().StorageFolder()), Q(picked));
    }
}

// Without a stand-in, Browse shows Qt's chooser of folders (no files), modal to Options and
// opened at the folder typed; the folder accepted there goes into the field.
void OptionsTest::browseShowsQtsFolderChooser()
{
    const QString root = QString::fromStdString(Root());
    fs::create_directories(Root() + "/Music/Chosen");
    Open();
    Type(Folder(), root + "/Music/");
    test::ModalAnswerer answerer;
    QString shownAt;
    bool foldersOnly = false;
    // Runs while the chooser is open, so what the test wants to know is copied out here. A failed
    // check inside leaves just this function; the results are therefore checked again after the
    // click.
    answerer.Act([&](QWidget* w) {
        auto* chooser = qobject_cast<QFileDialog*>(w);
        QVERIFY(chooser != nullptr);
        shownAt = chooser->directory().absolutePath();
        foldersOnly = chooser->fileMode() == QFileDialog::Directory &&
                      chooser->testOption(QFileDialog::ShowDirsOnly);
        QCOMPARE(chooser->parentWidget(), static_cast<QWidget*>(ui::qt::Widget(*options_)));
        chooser->setDirectory(root + "/Music/Chosen");
        QMetaObject::invokeMethod(chooser, "accept"); // protected: as its Choose button does
    });
    // The click returns once the chooser has been closed, so the answer has to be arranged
    // beforehand and the field can be read directly afterwards.
    QTest::mouseClick(ui::qt::Control(*options_, res::IDC_FOLDER_BROWSE), Qt::LeftButton);
    QVERIFY(answerer.answered());
    // The folder was typed with a slash at its end, but absolutePath() gives it without one.
    QCOMPARE(shownAt, root + "/Music");
    QVERIFY(foldersOnly);
    QCOMPARE(Folder()->text(), root + "/Music/Chosen");
}

} // namespace corvane::settings
