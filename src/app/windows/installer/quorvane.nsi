; The Windows installer: the program for the current user alone, without administrator rights,
; in %LOCALAPPDATA%\Programs\Quorvane; a Start-menu shortcut that carries the program's
; AppUserModelID; an entry in Apps & features; a check for the WebView2 runtime; and an
; uninstaller that removes what was installed and keeps the user's data unless asked.
;
; scripts/package runs makensis on this file unchanged; what differs per build comes in as
; defines: VERSION (the project's), OUTFILE, ICON, SIZE_KB, and the two file lists it writes
; from the packed folder, INSTALL_FILES (File commands) and REMOVE_FILES (Delete and RMDir
; commands for the same files), so the uninstaller removes exactly what was installed.
;
; Command lines, refused otherwise with a message (a window, and a line on the standard error
; it was given, which a silent run has as its only voice), status 2 and nothing changed:
;   setup.exe [/S]                 /S: silent; a missing WebView2 runtime is only reported
;   uninstall.exe [/S] [/REMOVEDATA]   /REMOVEDATA: the user's data goes too

!ifndef VERSION | OUTFILE | ICON | SIZE_KB | INSTALL_FILES | REMOVE_FILES
  !error "scripts/package defines VERSION, OUTFILE, ICON, SIZE_KB, INSTALL_FILES, REMOVE_FILES"
!endif

Unicode true
; The program is x64 only; a 64-bit installer reads the registry as the program's system has it.
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!include LogicLib.nsh
!include FileFunc.nsh
!include TextFunc.nsh
!include Sections.nsh
!include WinVer.nsh
!include MUI2.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane"
; The folder is fixed: the uninstaller removes files by name, and only from there.
!define INSTALL_FOLDER "$LOCALAPPDATA\Programs\Quorvane"
; Where the program keeps its data (platform/windows/known_folder_path_provider.h): the
; only folder the uninstaller empties, and only when asked.
!define DATA_FOLDER "$LOCALAPPDATA\Quorvane"
; The runtime's client key, per machine (64-bit Windows) and per user, as the WebView2
; documentation names them; its "pv" value is the installed version.
!define WEBVIEW2_CLIENT "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define WEBVIEW2_PAGE "https://developer.microsoft.com/microsoft-edge/webview2/"
!define SHORTCUT "$SMPROGRAMS\Quorvane.lnk"

Name "Quorvane"
OutFile "${OUTFILE}"
InstallDir "${INSTALL_FOLDER}"
BrandingText "Quorvane ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Quorvane"
VIAddVersionKey "CompanyName" "Quorvane"
VIAddVersionKey "FileDescription" "Quorvane setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Quorvane"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\quorvane.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Quorvane"
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_PAGE_HEADER_TEXT "What to remove"
!define MUI_PAGE_HEADER_SUBTEXT "Your data stays unless you tick it."
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Writes the text on the stack as one UTF-8 line on the standard error the process was given
; (a console, a pipe, a test); nothing when it has none.
!macro DEFINE_SAY PREFIX
  Function ${PREFIX}Say
    Exch $0
    Push $1
    Push $2
    Push $3
    StrCpy $0 "quorvane-setup: $0$\r$\n"
    System::Call "kernel32::GetStdHandle(i -12) p .r1"
    ${If} $1 P<> 0
    ${AndIf} $1 P<> -1
      System::Call "kernel32::WideCharToMultiByte(i 65001, i 0, w r0, i -1, p 0, i 0, p 0, p 0) i .r2"
      ${If} $2 > 1
        System::Alloc $2
        Pop $3
        System::Call "kernel32::WideCharToMultiByte(i 65001, i 0, w r0, i -1, p r3, i r2, p 0, p 0)"
        IntOp $2 $2 - 1
        System::Call "kernel32::WriteFile(p r1, p r3, i r2, *i 0, p 0)"
        System::Free $3
      ${EndIf}
    ${EndIf}
    Pop $3
    Pop $2
    Pop $1
    Pop $0
  FunctionEnd

  ; Refuses the text on the stack: says it, shows it unless silent, and ends with status 2.
  Function ${PREFIX}Refuse
    Exch $0
    Push $0
    Call ${PREFIX}Say
    MessageBox MB_OK|MB_ICONSTOP "$0" /SD IDOK
    SetErrorLevel 2
    Quit
  FunctionEnd

  ; The command line after the program's name, split at spaces; each word must be one of the
  ; space-separated words in $R9, matched exactly. NSIS itself takes " /D=" and " _?=" with
  ; the rest of the line off the command line before this runs.
  Function ${PREFIX}CheckArguments
    ${GetParameters} $R0
    ${Do}
      ${Do}
        StrCpy $R1 $R0 1
        ${IfThen} $R1 != " " ${|} ${ExitDo} ${|}
        StrCpy $R0 $R0 "" 1
      ${Loop}
      ${IfThen} $R0 == "" ${|} ${ExitDo} ${|}
      StrCpy $R2 0
      ${Do}
        StrCpy $R1 $R0 1 $R2
        ${IfThen} $R1 == "" ${|} ${ExitDo} ${|}
        ${IfThen} $R1 == " " ${|} ${ExitDo} ${|}
        IntOp $R2 $R2 + 1
      ${Loop}
      StrCpy $R3 $R0 $R2
      StrCpy $R0 $R0 "" $R2
      StrCpy $R4 " $R9 "
      StrLen $R5 " $R3 "
      StrCpy $R6 0
      StrCpy $R7 no
      ${Do}
        StrCpy $R8 $R4 $R5 $R6
        ${IfThen} $R8 == "" ${|} ${ExitDo} ${|}
        ${If} $R8 S== " $R3 "
          StrCpy $R7 yes
          ${ExitDo}
        ${EndIf}
        IntOp $R6 $R6 + 1
      ${Loop}
      ${If} $R7 != yes
        Push "Unknown argument $\"$R3$\": this program takes $R9"
        Call ${PREFIX}Refuse
      ${EndIf}
    ${Loop}
  FunctionEnd
!macroend
!insertmacro DEFINE_SAY ""
!insertmacro DEFINE_SAY "un."

Function .onInit
  ${IfNot} ${AtLeastBuild} 10240
    Push "Quorvane needs Windows 10 or later."
    Call Refuse
  ${EndIf}
  StrCpy $R9 "/S /NCRC"
  Call CheckArguments
  ${If} "$INSTDIR" != "${INSTALL_FOLDER}"
    Push "Quorvane installs into ${INSTALL_FOLDER} only; /D= cannot choose another folder ($INSTDIR)."
    Call Refuse
  ${EndIf}
FunctionEnd

; Says whether the WebView2 runtime is there; when it is not, tells the user where to get it
; (a silent install only says it on the standard error and goes on).
Function CheckWebView2
  ReadRegStr $0 HKLM "SOFTWARE\WOW6432Node\${WEBVIEW2_CLIENT}" "pv"
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    ReadRegStr $0 HKCU "Software\${WEBVIEW2_CLIENT}" "pv"
  ${EndIf}
  ${If} $0 != ""
  ${AndIf} $0 != "0.0.0.0"
    DetailPrint "WebView2 Runtime $0 found"
    Push "WebView2 Runtime $0 found"
    Call Say
    Return
  ${EndIf}
  DetailPrint "The Microsoft Edge WebView2 Runtime is missing"
  Push "The Microsoft Edge WebView2 Runtime is missing: Quorvane needs it; get it from ${WEBVIEW2_PAGE}"
  Call Say
  StrCpy $1 "Quorvane needs the Microsoft Edge WebView2 Runtime, which this computer does not"
  StrCpy $1 "$1 have yet.$\r$\n$\r$\nInstall the Evergreen runtime from Microsoft's page"
  StrCpy $1 "$1 ${WEBVIEW2_PAGE}, then start Quorvane (or tap Retry in it).$\r$\n$\r$\n"
  MessageBox MB_YESNO|MB_ICONINFORMATION "$1Open that page now?" /SD IDNO IDNO done
  ExecShell "open" "${WEBVIEW2_PAGE}"
  done:
FunctionEnd

Section "Quorvane"
  SetOutPath "$INSTDIR"
  !include "${INSTALL_FILES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The shortcut starts the program in its folder. NSIS cannot give it the program's
  ; AppUserModelID, so the program stamps it; without the ID the shortcut still starts the
  ; program, but a pinned button would not be the running window's.
  SetOutPath "$INSTDIR"
  CreateDirectory "$SMPROGRAMS"
  CreateShortcut "${SHORTCUT}" "$INSTDIR\quorvane.exe" "" "$INSTDIR\quorvane.exe" 0
  nsExec::ExecToStack '"$INSTDIR\quorvane.exe" --stamp-shortcut "${SHORTCUT}"'
  Pop $0
  Pop $1
  ${TrimNewLines} "$1" $1
  DetailPrint "$1"
  Push "$1 (status $0)"
  Call Say

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Quorvane"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Quorvane"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quorvane.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1

  Call CheckWebView2
  Push "installed Quorvane ${VERSION} in $INSTDIR"
  Call Say
SectionEnd

Section "un.Quorvane, its shortcut and its entry in Apps"
  SectionIn RO
  Delete "${SHORTCUT}"
  !include "${REMOVE_FILES}"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: whatever else the user put there stays.
  RMDir "$INSTDIR"
SectionEnd

; Removes the folder on the stack with everything in it, and never follows a link: a link
; inside (a junction, a symbolic link) is removed as a link, and what it leads to stays. NSIS's
; own RMDir /r goes through links.
Function un.RemoveTree
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  FindFirst $1 $2 "$0\*.*"
  ${DoWhile} $2 != ""
    ${If} $2 != "."
    ${AndIf} $2 != ".."
      StrCpy $4 "$0\$2"
      System::Call "kernel32::GetFileAttributesW(w r4) i .r3"
      ${If} $3 = -1
        ; Gone meanwhile.
      ${ElseIf} $3 & 0x400
        RMDir "$4"
        Delete "$4"
      ${ElseIf} $3 & 0x10
        Push "$4"
        Call un.RemoveTree
      ${Else}
        Delete "$4"
      ${EndIf}
    ${EndIf}
    FindNext $1 $2
  ${Loop}
  FindClose $1
  RMDir "$0"
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

Section /o "un.Your data: sign-in, settings, the browser's storage" DataSection
  ${If} "$LOCALAPPDATA" == ""
    Push "no local application data folder: the data stays"
    Call un.Say
    Return
  ${EndIf}
  StrCpy $0 "${DATA_FOLDER}"
  System::Call "kernel32::GetFileAttributesW(w r0) i .r1"
  ${If} $1 = -1
    Return
  ${EndIf}
  IntOp $2 $1 & 0x400
  ${If} $2 <> 0
    ; A link to another place: the link goes, never what it leads to.
    RMDir "$0"
    System::Call "kernel32::GetFileAttributesW(w r0) i .r1"
    ${If} $1 = -1
      Push "removed the link $0, not what it leads to"
    ${Else}
      Push "the data folder $0 is a link that could not be removed; what it leads to stays"
    ${EndIf}
    Call un.Say
    Return
  ${EndIf}
  Push "$0"
  Call un.RemoveTree
  System::Call "kernel32::GetFileAttributesW(w r0) i .r1"
  ${If} $1 = -1
    Push "removed the data in $0"
  ${Else}
    Push "some of the data in $0 stays: it is in use (is Quorvane running?) or cannot be removed"
  ${EndIf}
  Call un.Say
SectionEnd

; Last, so that the entry is gone only when everything else is done.
Section "-un.Entry"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  Push "uninstalled Quorvane from $INSTDIR"
  Call un.Say
SectionEnd

; After the sections: it selects one by its name.
Function un.onInit
  StrCpy $R9 "/S /NCRC /REMOVEDATA"
  Call un.CheckArguments
  ; A copy of the uninstaller elsewhere would delete files of those names there.
  ${If} "$INSTDIR" != "${INSTALL_FOLDER}"
    Push "This uninstaller removes Quorvane from ${INSTALL_FOLDER} only, not from $INSTDIR."
    Call un.Refuse
  ${EndIf}
  ${GetParameters} $R0
  ClearErrors
  ${GetOptionsS} "$R0" "/REMOVEDATA" $R1
  ${IfNot} ${Errors}
    SectionGetFlags ${DataSection} $R1
    IntOp $R1 $R1 | ${SF_SELECTED}
    SectionSetFlags ${DataSection} $R1
  ${EndIf}
FunctionEnd
