// The Win32 window services under Wine on the test run's own X server: the program's dialogs
// built from their templates, the menu and its shortcuts, the routing of keys, clicks and
// changes, list and combo boxes, timers and posted tasks in every loop, the message boxes and the
// layout changes. corvane-ui-probe.exe drives them with real input and prints what it saw.
#include "TestFiles.h"
#include "WineRunner.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>

namespace corvane::test {
namespace {

class WindowsUiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::optional<std::string> skip = UseTestDisplay()) {
            GTEST_SKIP() << *skip;
        }
    }

    static std::string Probe(const std::vector<std::string>& args)
    {
        const WineRun run = RunWindows("probe/corvane-ui-probe.exe", args);
        EXPECT_EQ(Fact(run.output, "done"), args.front()) << run.output;
        return run.output;
    }
};

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);) {
        parts.push_back(part);
    }
    if (!text.empty() && text.back() == separator) {
        parts.emplace_back();
    }
    return parts;
}

std::vector<int> Numbers(const std::string& text)
{
    std::vector<int> numbers;
    for (const std::string& part : Split(text, ',')) {
        numbers.push_back(std::atoi(part.c_str()));
    }
    return numbers;
}

struct ControlCase {
    std::string id;
    std::string kind;
    std::string text;
    std::string styles;
};

struct LayoutCase {
    int templateId;
    std::string caption;
    std::string font; // face|pixel height at 96 dpi|weight
    bool resizable;
    std::vector<ControlCase> controls;
};

// Each control at the rectangle MapDialogRect gives for its template rectangle, with its text and
// styles; the static icon as large as its icon, the combo box's field within its template height
// (which includes the drop-down list).
TEST_F(WindowsUiTest, DialogsAreBuiltFromTheirTemplates)
{
    const std::vector<LayoutCase> cases = {
        {102,
         "Corvane(c)",
         "Courier New|15|bold",
         true,
         {{"1001", "ListBox", "",
           "tabstop vscroll clientedge staticedge notify disablenoscroll nointegralheight"},
          {"1000", "Button", "Start Record", "tabstop"},
          {"1005", "Static", "0", "group hidden clientedge left"},
          {"1010", "Button", "Pause", "tabstop hidden"}}},
        {131,
         "Options",
         "Courier New|13|bold",
         false,
         {{"-1", "Static", "&MP3 Bitrate (KBS):", "group clientedge left"},
          {"1007", "ComboBox", "", "tabstop dropdown"},
          {"-1", "Static", "S&torage Folder:", "group clientedge left"},
          {"1008", "Edit", "", "tabstop clientedge autohscroll"},
          {"1011", "Button", "&Browse\u2026", "tabstop"},
          {"-1", "Static", "Time &limit:", "group clientedge left"},
          {"1009", "ComboBox", "", "tabstop droplist"},
          {"1", "Button", "Save", "tabstop default"},
          {"1000", "Button", "Cancel", "tabstop"}}},
        {100,
         "About Corvane(c)",
         "Courier New|12|bold",
         false,
         {{"-1", "Static", "<icon>", "icon"},
          {"-1", "Static", "Corvane(c) version 1.0.0", "left"},
          {"-1", "Static", "A small MP3 recorder.", "left"},
          {"-1", "Static", "MP3 encoding: the Shine encoder library.", "left"},
          {"-1", "Static", "MP3 decoding: libmpg123.", "left"},
          {"-1", "Static", "Sound input: libpulse, or ALSA.", "left"},
          {"-1", "Static", "Free software under the MIT licence.", "left"},
          {"1", "Button", "OK", "tabstop group default"}}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.caption);
        const std::string output = Probe({"layout", std::to_string(c.templateId)});
        EXPECT_EQ(Fact(output, "caption"), c.caption) << output;
        EXPECT_EQ(Fact(output, "font"), c.font);
        EXPECT_EQ(Fact(output, "font-used"), "Courier New");
        EXPECT_EQ(Fact(output, "resizable"), c.resizable ? "yes" : "no");
        EXPECT_EQ(Fact(output, "system-menu"), "yes");
        EXPECT_EQ(Fact(output, "client"), Fact(output, "template-client"));
        const std::vector<std::string> controls = Facts(output, "control");
        ASSERT_EQ(controls.size(), c.controls.size());
        for (std::size_t i = 0; i < controls.size(); ++i) {
            SCOPED_TRACE(controls[i]);
            const std::vector<std::string> f = Split(controls[i], '|');
            ASSERT_EQ(f.size(), 6u);
            EXPECT_EQ(f[0], c.controls[i].id);
            EXPECT_EQ(f[1], c.controls[i].kind);
            EXPECT_EQ(f[2], c.controls[i].text);
            EXPECT_EQ(f[5], c.controls[i].styles);
            const std::vector<int> actual = Numbers(f[3]);
            const std::vector<int> expected = Numbers(f[4]);
            ASSERT_EQ(actual.size(), 4u);
            ASSERT_EQ(expected.size(), 4u);
            if (f[1] == "ComboBox") {
                EXPECT_EQ(std::vector<int>(actual.begin(), actual.begin() + 3),
                          std::vector<int>(expected.begin(), expected.begin() + 3));
                EXPECT_GT(actual[3], 15);
                EXPECT_LE(actual[3], expected[3]);
            } else if (f[2] == "<icon>") {
                EXPECT_EQ(actual, (std::vector<int>{expected[0], expected[1], 32, 32}));
            } else {
                EXPECT_EQ(actual, expected);
            }
        }
    }
}

// Options with its Input row: the row stands between the Time limit and Save and Cancel, Tab
// walks the controls in the order they are seen, and Browse asks the folder chooser from the
// folder typed (a stand-in first, whose choice Save stores; then the system's folder picker,
// over Options and cancelled, which leaves the field alone).
TEST_F(WindowsUiTest, OptionsTabsInTheOrderSeenAndBrowsesForTheFolder)
{
    const TempFolder dir;
    const std::string root = WindowsPath(dir.Path());
    const std::string output = Probe({"options", root});
    EXPECT_EQ(Fact(output, "input-found"), "yes") << output;
    EXPECT_EQ(Fact(output, "input-between"), "yes");
    EXPECT_EQ(Fact(output, "save-inside"), "yes");
    EXPECT_EQ(Fact(output, "tab-order"), "1007,1008,1011,1009,input,1,1000,1007");
    EXPECT_EQ(Fact(output, "mnemonic-input"), "input");
    EXPECT_EQ(Fact(output, "browse-asked"), "1");
    EXPECT_EQ(Fact(output, "browse-start"), root + "\\Chosen");
    EXPECT_EQ(Fact(output, "browse-field"), root + "\\Chosen");
    EXPECT_EQ(Fact(output, "saved-open"), "no");
    EXPECT_EQ(Fact(output, "stored-folder"), root + "\\Chosen");
    EXPECT_EQ(Fact(output, "picker-caption"), "Storage Folder");
    EXPECT_EQ(Fact(output, "picker-field"), root);
    EXPECT_EQ(Fact(output, "picker-closed"), "yes");
    EXPECT_TRUE(Facts(output, "warning").empty()) << output;
}

TEST_F(WindowsUiTest, MainWindowHasItsMenuShortcutsAndIcon)
{
    const std::string output = Probe({"menu"});
    EXPECT_EQ(Fact(output, "set-menu"), "yes") << output;
    EXPECT_EQ(Fact(output, "set-same-menu"), "yes");
    EXPECT_EQ(Fact(output, "unknown-menu"), "no");
    EXPECT_EQ(Fact(output, "menu-id"), "130");
    // The menu bar adds to the window, not to the template's client area.
    EXPECT_EQ(Fact(output, "client"), Fact(output, "template-client"));
    EXPECT_EQ(Fact(output, "grown-by-menu"), "yes");
    EXPECT_EQ(Facts(output, "popup"),
              (std::vector<std::string>{"&File", "&Items", "&Options", "&About"}));
    EXPECT_EQ(Facts(output, "item"), (std::vector<std::string>{
                                         "&Pause Recording\tCtrl+P|32782",
                                         "&Quit Program\tCtrl+Q|32777",
                                         "&New Recording\tCtrl+R|32771",
                                         "&Rename Mp3\tF2|32780",
                                         "&Delete Mp3\tDelete|32772",
                                         "&Undo Delete\tCtrl+Z|32781",
                                         "&Copy\tCtrl+C|32784",
                                         "Show in &Folder|32785",
                                         "Add &Marker\tCtrl+M|32783",
                                         "&Options\u2026|32779",
                                         "&About Corvane\tF1|32773",
                                     }));
    EXPECT_EQ(Fact(output, "icon"), "128|" + Fact(output, "icon-sizes"));
    EXPECT_EQ(Fact(output, "key-ctrl-r"), "32771");
    EXPECT_EQ(Fact(output, "key-delete"), "32772");
    EXPECT_EQ(Fact(output, "key-f1"), "32773");
    EXPECT_EQ(Fact(output, "key-ctrl-q"), "32777");
    EXPECT_EQ(Fact(output, "key-r"), "none");
    EXPECT_EQ(Fact(output, "key-alt-i-d"), "32772");
    EXPECT_EQ(Fact(output, "key-alt-f-q"), "32777");
}

// Enter, Escape and the close button as the dialog header routes them; clicks; changes by the
// user reach the handlers, changes by the program do not (an edit field's reach them too).
TEST_F(WindowsUiTest, KeysClicksAndChangesAreRouted)
{
    const std::string output = Probe({"routing"});
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"options-enter-in-edit", "ok"}, // the default button Save is IDOK
        {"options-escape", "cancel"},
        {"options-enter-on-button", "1000"}, // the focused button, not the default one
        {"options-click", "1000"},
        {"options-close-button", "cancel"},
        {"options-enter-disabled-default", "none"},
        {"options-typed", "edit,edit,edit,edit,edit,edit"},
        {"options-folder", "Müller"},
        {"options-program-edit", "edit"},
        {"options-combo-typed", "combo-edit,combo-edit"},
        {"options-combo-program", "none"},
        {"options-combo-picked", "combo-sel"},
        {"options-combo-text", "32"},
        {"main-program-selection", "none"},
        {"main-user-selection", "sel:1"},
        {"main-program-reset", "none"},
        {"main-click", "1000"},
        {"main-enter-no-default-button", "ok"}, // IDOK
        {"main-enter-on-button", "1000"},
        {"main-enter-after-click-away", "ok"},
        {"main-escape-with-handler", "cancel-handler"},
        {"main-open", "yes"},
        {"main-tab-into-strip", "yes"},
        {"main-enter-on-strip-button", "strip:77"},
    };
    for (const auto& [key, value] : expected) {
        EXPECT_EQ(Fact(output, key), value) << key << "\n" << output;
    }
    EXPECT_EQ(Facts(output, "options-result"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(Facts(output, "options-open"), (std::vector<std::string>{"no", "yes"}));
}

TEST_F(WindowsUiTest, ListAndComboBoxesKeepTextOutsideAscii)
{
    const std::string output = Probe({"lists"});
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"has-list", "yes"},
        {"has-static", "no"},
        {"has-unknown", "no"},
        {"add-indexes", "0 1 2 3 "},
        {"count", "4"},
        {"cursel-none", "-1"},
        {"cursel-set", "1"},
        {"cursel-out-of-range", "-1"},
        {"cursel-cleared", "-1"},
        {"after-reset", "1|again"},
        {"add-to-button", "-1"},
        {"count-of-button", "0"},
        {"list-text", "|"},
        {"button-text", "Stop \xF0\x9D\x84\x9E Müller"},
        {"button-text-7", "Stop "}, // 6 units would cut the surrogate pair
        {"button-text-8", "Stop \xF0\x9D\x84\x9E"},
        {"button-text-0", "|"},
        {"caption", "Corvane – Müller"},
        {"label-shown", "no"},
        {"label-shown-after", "yes"},
        {"sorted-indexes", "0 0 2 "},
        {"sorted-first", "a"},
        {"combo-indexes", "0 1 2 "},
        {"combo-count", "3"},
        {"combo-item-2", "Müller"},
        {"combo-item-3", "|"},
        {"combo-text", "128"}, // adding items leaves the field as it was
        {"combo-selected", "-1"},
    };
    for (const auto& [key, value] : expected) {
        EXPECT_EQ(Fact(output, key), value) << key << "\n" << output;
    }
    EXPECT_EQ(Facts(output, "line"), (std::vector<std::string>{
                                         "-1|",
                                         "0|2016-05-17 14.05.09.mp3  1 KB",
                                         "1|Müller – Ärger.mp3",
                                         "2|\xF0\x9D\x84\x9E clef.mp3",
                                         "3|",
                                         "4|",
                                     }));
}

// Timers tick and posted tasks run in whatever loop runs: a message box's, a modal dialog's;
// never before a loop runs, never after the dialog is gone.
TEST_F(WindowsUiTest, TimersAndPostedTasksRunInNestedLoops)
{
    const std::string output = Probe({"timers"});
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"has-timer", "yes"},
        {"posted-before-loop", "0"},
        {"posted", "first,second"},
        {"posted-ran-in", "box"},
        {"ticks-in-box-at-least-3", "yes"},
        {"owner-disabled-in-box", "yes"},
        {"owner-enabled-after-box", "yes"},
        {"restarted", "0|yes"},
        {"killed", "yes"},
        {"modal-result", "77"},
        {"modal-owner-disabled", "yes"},
        {"modal-owner-enabled-after", "yes"},
        {"modal-main-ticks", "yes"},
        {"posted-after-destroy-ran", "no"},
    };
    for (const auto& [key, value] : expected) {
        EXPECT_EQ(Fact(output, key), value) << key << "\n" << output;
    }
}

TEST_F(WindowsUiTest, MessageBoxesHaveTheirButtonsIconsAndOwner)
{
    const std::string output = Probe({"boxes"});
    EXPECT_EQ(Fact(output, "ask-default-yes"), "owner:yes button:&Yes* button:&No answer:yes")
        << output;
    EXPECT_EQ(Fact(output, "ask-default-no"), "owner:yes button:&Yes button:&No* answer:no");
    EXPECT_EQ(Fact(output, "inform"), "owner:yes icon:information button:OK*");
    EXPECT_EQ(Fact(output, "warn"), "owner:yes icon:warning button:OK*");
}

// A notice and a bottom strip below the controls grow the dialog and give the room back; the
// resizable main window's controls follow their anchors, never below the template's size; a
// dialog too large for the screen is built with a smaller font that fits.
TEST_F(WindowsUiTest, NoticeStripAndResizingLayTheDialogOut)
{
    const std::string output = Probe({"layout-changes"});
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"notice-window", "yes"},       {"notice-below-controls", "yes"},
        {"list-unmoved", "yes"},        {"strip-grown-by", "40"},
        {"strip-below-notice", "yes"},  {"notice-after-removal", "|"},
        {"back-to-start", "yes"},       {"resized-list", "100,80"},
        {"resized-button", "100,0,0"},  {"layout-listener", "yes"},
        {"enlarged-kept", "yes"},       {"minimum-is-start", "yes"},
        {"fixed-dialog-grown", "yes"},  {"large-fits", "yes"},
        {"large-corner-inside", "yes"}, {"large-font-smaller", "yes"},
    };
    for (const auto& [key, value] : expected) {
        EXPECT_EQ(Fact(output, key), value) << key << "\n" << output;
    }
    EXPECT_EQ(Fact(output, "notice"), "The input \"Müller\" is not available; recording uses the "
                                      "default input instead. Choose another one in Options.");
    // Wrapped to the dialog's width, and all of it inside the dialog.
    EXPECT_GE(std::atoi(Fact(output, "notice-lines").c_str()), 2);
    const std::vector<int> notice = Numbers(Fact(output, "notice-rect"));
    ASSERT_EQ(notice.size(), 4u);
    EXPECT_GT(std::atoi(Fact(output, "notice-grown-by").c_str()), notice[3]);
    // Across the client area's width, at its own height.
    const std::vector<int> strip = Numbers(Fact(output, "strip-rect"));
    ASSERT_EQ(strip.size(), 4u);
    EXPECT_EQ(strip[0], 0);
    EXPECT_EQ(strip[2], Numbers(Fact(output, "client"))[2]);
    EXPECT_EQ(strip[3], 40);
    const std::vector<std::string> shrunk = Split(Fact(output, "shrunk-to"), ' ');
    ASSERT_EQ(shrunk.size(), 3u);
    EXPECT_EQ(shrunk[0], shrunk[2]);
}

TEST_F(WindowsUiTest, BusyCursorShowsTheWaitCursorWhileAnyLives)
{
    const std::string output = Probe({"busy"});
    // Outer, inner, outer after inner, the window asked for its cursor, after both.
    EXPECT_EQ(Fact(output, "wait-cursor"), "yes,yes,yes,yes,no") << output;
}

} // namespace
} // namespace corvane::test
