#include "resources/Resources.h"

#include "resources/ResourceIds.h"

#include <array>

namespace corvane::res {
namespace {

using namespace style;

const std::array<DialogTemplate, 3>& DialogTemplates()
{
    static const std::array<DialogTemplate, 3> templates{{
        {IDD_ABOUTBOX,
         u"About Corvane(c)",
         u"Courier New",
         9,
         true,
         235,
         127,
         {
             {-1, ControlKind::StaticIcon, u"", 11, 14, 21, 20, 0, IDR_MAINFRAME},
             {-1, ControlKind::StaticText, u"Corvane(c) version " CORVANE_VERSION, 42, 14, 186, 10,
              0},
             {-1, ControlKind::StaticText, u"A small MP3 recorder.", 42, 26, 186, 10, 0},
             {-1, ControlKind::StaticText, u"MP3 encoding: the Shine encoder library.", 42, 44, 186,
              10, 0},
             {-1, ControlKind::StaticText, u"MP3 decoding: libmpg123.", 42, 56, 186, 10, 0},
             {-1, ControlKind::StaticText, u"Sound input: libpulse, or ALSA.", 42, 68, 186, 10, 0},
             {-1, ControlKind::StaticText, u"Free software under the MIT licence.", 42, 86, 186, 10,
              0},
             {IDOK, ControlKind::PushButton, u"OK", 178, 104, 50, 16,
              TabStop | Group | DefaultButton},
         }},
        {IDD_CORVANE_DIALOG,
         u"Corvane(c)",
         u"Courier New",
         11,
         true,
         238,
         200,
         {
             // The list takes the room of an enlarged window; the button and the label stay
             // beside it at the right.
             {IDC_RECORDINGS_LIST, ControlKind::ListBox, u"", 7, 15, 163, 171,
              Border | VScroll | AlwaysVScroll | Notify | NoIntegralHeight | TabStop | SunkenEdge |
                  StaticEdge,
              0, anchor::All},
             {IDC_RECORD_BUTTON, ControlKind::PushButton, u"Start Record", 175, 21, 56, 164,
              TabStop, 0, anchor::Top | anchor::Right},
             {IDC_STATUS_LABEL, ControlKind::StaticText, u"0", 175, 7, 54, 12,
              Hidden | Group | SunkenEdge, 0, anchor::Top | anchor::Right},
             // Beside the seconds counter while a recording runs ("Resume" while paused).
             {IDC_PAUSE_BUTTON, ControlKind::PushButton, u"Pause", 133, 6, 40, 13, Hidden | TabStop,
              0, anchor::Top | anchor::Right},
         },
         true},
        {IDD_OPTIONS,
         u"Options",
         u"Courier New",
         10,
         true,
         186,
         105,
         {
             // In the order they are seen, which is the tab order: each label before its field
             // (its mnemonic goes to that field), Save and Cancel last. The rows the program adds
             // (the Input choice, the voice options) stand at stripAt, above Save and Cancel.
             {-1, ControlKind::StaticText, u"&MP3 Bitrate (KBS):", 7, 7, 83, 12,
              Group | SunkenEdge},
             {IDC_BITRATE_COMBO, ControlKind::ComboBox, u"", 95, 7, 84, 19, VScroll | TabStop},
             {-1, ControlKind::StaticText, u"S&torage Folder:", 7, 31, 172, 10, Group | SunkenEdge},
             {IDC_FOLDER_EDIT, ControlKind::Edit, u"", 7, 41, 118, 12,
              Border | AutoHScroll | TabStop},
             {IDC_FOLDER_BROWSE, ControlKind::PushButton, u"&Browse\u2026", 129, 40, 50, 14,
              TabStop},
             // How long a recording may run; kept in the preferences, not in Settings.dat.
             {-1, ControlKind::StaticText, u"Time &limit:", 7, 60, 83, 12, Group | SunkenEdge},
             {IDC_TIME_LIMIT_COMBO, ControlKind::ComboBox, u"", 95, 60, 84, 80,
              VScroll | TabStop | DropList},
             {IDC_OPTIONS_SAVE, ControlKind::PushButton, u"Save", 7, 79, 82, 19,
              TabStop | DefaultButton},
             {IDC_OPTIONS_CANCEL, ControlKind::PushButton, u"Cancel", 98, 80, 81, 18, TabStop},
         },
         false,
         79},
    }};
    return templates;
}

const MenuTemplate& MainMenu()
{
    static const MenuTemplate menu{
        IDR_MENU,
        {
            {u"&File",
             {{u"&Pause Recording", ID_FILE_PAUSERECORDING, u"Ctrl+P"},
              {u"&Quit Program", ID_FILE_QUITPROGRAM, u"Ctrl+Q"}}},
            {u"&Items",
             {{u"&New Recording", ID_ITEMS_NEWRECORDING, u"Ctrl+R"},
              {u"&Rename Mp3", ID_ITEMS_RENAMEMP3, u"F2"},
              {u"&Delete Mp3", ID_ITEMS_DELETEMP3, u"Delete"},
              {u"&Undo Delete", ID_ITEMS_UNDODELETE, u"Ctrl+Z"},
              {u"&Copy", ID_ITEMS_COPY, u"Ctrl+C"},
              {u"Show in &Folder", ID_ITEMS_SHOWINFOLDER},
              {u"Add &Marker", ID_ITEMS_ADDMARKER, u"Ctrl+M"}}},
            {u"&Options", {{u"&Options\u2026", ID_OPTIONS_OPTIONS}}},
            {u"&About", {{u"&About Corvane", ID_ABOUT_ABOUTCORVANE, u"F1"}}},
        }};
    return menu;
}

} // namespace

const DialogTemplate* FindDialogTemplate(int id)
{
    for (const auto& t : DialogTemplates()) {
        if (t.id == id) {
            return &t;
        }
    }
    return nullptr;
}

const MenuTemplate* FindMenuTemplate(int id)
{
    return id == IDR_MENU ? &MainMenu() : nullptr;
}

std::u16string LoadResourceString(int id)
{
    return id == IDS_ABOUTBOX ? std::u16string(u"&About Corvane...") : std::u16string();
}

std::string IconResourcePath(int id)
{
    return id == IDR_MAINFRAME ? std::string(":/icons/128.png") : std::string();
}

} // namespace corvane::res
