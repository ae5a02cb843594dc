; Corvane's setup program for Windows, built by scripts/windows-build.sh with makensis:
;   makensis -DVERSION=1.0.0 -DPROGRAM=<folder> -DICON=<corvane.ico> -DOUTFILE=<setup.exe> corvane.nsi
; PROGRAM is the folder of the stripped programs, their DLLs and licences/ (the zip's folder).
;
; It installs for the user who runs it, with no elevation: by default into
; %LOCALAPPDATA%\Programs\Corvane, a shortcut "Corvane" in the user's Start menu, and the
; uninstaller's entry under HKCU's Uninstall key, where "Apps & features" finds it. /S installs
; silently, /D=<folder> (last, unquoted) chooses the folder. A setup run over an installed
; Corvane first removes that one with its own uninstaller, so no file of the old version stays.
; Neither program ever touches the user's recordings, c:\Corvane\ (Settings.dat) or the input
; choice in %APPDATA%\corvane\: they are the user's, and outlive the program.

!ifndef VERSION | PROGRAM | ICON | OUTFILE
  !error "define VERSION, PROGRAM, ICON and OUTFILE (see the top of this file)"
!endif

Unicode true
; The program is x86-64 only, so its setup program is too (and needs no 32-bit Wine).
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvane"
!define PUBLISHER "The Corvane developers"
; The main window (a dialog) by its caption, to tell whether the program is running.
!define MAIN_WINDOW_CLASS "#32770"
!define MAIN_WINDOW_CAPTION "Corvane(c)"

Name "Corvane"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Corvane"
; A setup run over an installed Corvane offers its folder (/D still decides).
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Corvane ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "Corvane"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "Corvane ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (c) 2025 ${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\corvane.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Corvane"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; A running corvane.exe cannot be replaced or deleted: the user is asked to close it (a silent
; run gives up, with exit code 2).
!macro CORVANE_CLOSED_CHECK PREFIX
Function ${PREFIX}CorvaneClosed
  ${Do}
    FindWindow $0 "${MAIN_WINDOW_CLASS}" "${MAIN_WINDOW_CAPTION}"
    ${If} $0 == 0
      Return
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "Corvane is running. Close it, then click Retry." /SD IDCANCEL IDRETRY retry
    SetErrorLevel 2
    Quit
    retry:
  ${Loop}
FunctionEnd
!macroend
!insertmacro CORVANE_CLOSED_CHECK ""
!insertmacro CORVANE_CLOSED_CHECK "un."

; The installed Corvane, wherever it is, goes first through its own uninstaller, run in place
; (_?=) so that it ends before the new files come.
Function RemoveInstalled
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == ""
  ${OrIfNot} ${FileExists} "$0\Uninstall.exe"
    Return
  ${EndIf}
  DetailPrint "Removing the installed Corvane from $0"
  ClearErrors
  ExecWait '"$0\Uninstall.exe" /S _?=$0' $1
  ${If} ${Errors}
  ${OrIf} $1 != 0
    MessageBox MB_OK|MB_ICONSTOP \
      "The installed Corvane in $0 could not be removed. Uninstall it in Apps & features, then run this setup again." \
      /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  ; An uninstaller run in place cannot delete itself.
  Delete "$0\Uninstall.exe"
  RMDir "$0"
FunctionEnd

Function .onInit
  Call CorvaneClosed
FunctionEnd

Section "Corvane" SecCorvane
  SectionIn RO
  Call CorvaneClosed
  Call RemoveInstalled

  SetOutPath "$INSTDIR"
  File "${PROGRAM}/corvane.exe"
  File "${PROGRAM}/corvane-convert.exe"
  File "${PROGRAM}/libshine-3.dll"
  File "${PROGRAM}/libmpg123.dll"
  File "${PROGRAM}/libtag.dll"
  SetOutPath "$INSTDIR\licences"
  File "${PROGRAM}/licences/*"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateShortcut "$SMPROGRAMS\Corvane.lnk" "$INSTDIR\corvane.exe" "" "$INSTDIR\corvane.exe" 0 \
    SW_SHOWNORMAL "" "Record from the microphone into MP3 files"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Corvane"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\corvane.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ; The program's own size, not the folder's: the folder may hold recordings (c:\Corvane\).
  SectionGetSize ${SecCorvane} $0
  ${GetSize} "$INSTDIR" "/M=Uninstall.exe /S=0K /G=0" $1 $2 $3
  IntOp $0 $0 + $1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
  ; The uninstaller deletes only what setup put here, and only where setup put it.
  ${IfNot} ${FileExists} "$INSTDIR\corvane.exe"
  ${AndIfNot} ${FileExists} "$INSTDIR\Uninstall.exe"
    MessageBox MB_OK|MB_ICONSTOP "$INSTDIR does not hold Corvane; nothing was removed." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  Call un.CorvaneClosed
FunctionEnd

; Only the program's own files: the folder itself goes only when nothing else is left in it
; (it may be c:\Corvane\, or hold recordings).
Section "Uninstall"
  Delete "$INSTDIR\corvane.exe"
  Delete "$INSTDIR\corvane-convert.exe"
  Delete "$INSTDIR\libshine-3.dll"
  Delete "$INSTDIR\libmpg123.dll"
  Delete "$INSTDIR\libtag.dll"
  RMDir /r "$INSTDIR\licences"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"

  ; The entry and the shortcut are this copy's unless the entry names a folder that still holds
  ; an uninstaller (another copy). The file decides, not the text: one folder has many names.
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == ""
  ${OrIfNot} ${FileExists} "$0\Uninstall.exe"
    Delete "$SMPROGRAMS\Corvane.lnk"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ${EndIf}
SectionEnd
