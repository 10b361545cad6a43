; The Windows installer: both programs, the README, the changelog and the
; licence; Start-menu entries for the panel, the panel on the simulated
; kit and the uninstaller; quillonctl on the machine's PATH (an option);
; an uninstaller registered with Windows' list of installed programs.
; Built by CMake (target quillon_installer) with makensis, which passes:
;   VERSION  OUTFILE  PANEL  CTL  README  LICENSE  CHANGELOG
; (README, LICENSE and CHANGELOG as text with Windows line ends).
; Silent use: Quillon-<version>-setup.exe /S [/D=C:\path] and
; "<folder>\Uninstall.exe" /S.

; A 64-bit installer, like the programs it installs (it starts on 64-bit
; Windows only, and needs no 32-bit layer under Wine).
Target amd64-unicode
!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"
!include "WinMessages.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillon"
; The machine's environment: its PATH is every user's.
!define ENVIRONMENT_KEY "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"
!define MAKERS "the Quillon developers"
!define LEGAL_NOTICE "Copyright (C) 2026 the Quillon developers, MIT licence"

Name "Quillon ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Quillon"
; An upgrade goes where the earlier version is.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
BrandingText "Quillon ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "Quillon"
VIAddVersionKey /LANG=1033 "FileDescription" "Quillon ${VERSION} installer"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "${MAKERS}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${LEGAL_NOTICE}"

; What the finish page says and offers, decided once the files are in.
Var FinishText
Var RunText
Var D2xxMissing   ; 1: no Ftd2xx.dll in the system folder or beside the programs
Var PathNote      ; why PATH was left as it was, or empty

!define MUI_ICON "${NSISDIR}\Contrib\Graphics\Icons\modern-install.ico"
!define MUI_UNICON "${NSISDIR}\Contrib\Graphics\Icons\modern-uninstall.ico"
!define MUI_ABORTWARNING

!define MUI_WELCOMEPAGE_TEXT "This installs Quillon ${VERSION} on this computer: the control panel for the ZT7410 / ZT7410C timer evaluation kit (quillon.exe) and its command line (quillonctl.exe).$\r$\n$\r$\nThe kit also needs FTDI's D2XX driver, which is not part of Quillon; the last page says whether this computer has it.$\r$\n$\r$\nClick Next to continue."
!insertmacro MUI_PAGE_WELCOME

; The MIT licence asks nothing of the user: the page shows it, Next goes on.
!define MUI_PAGE_HEADER_TEXT "Licence"
!define MUI_PAGE_HEADER_SUBTEXT "Quillon is free software under the MIT licence."
!define MUI_LICENSEPAGE_TEXT_TOP "Quillon's licence (also in LICENSE.txt in the program's folder):"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "You may use, copy, change and pass on Quillon under these terms; installing it asks no agreement of you. Click Next to continue."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"

!insertmacro MUI_PAGE_DIRECTORY

!define MUI_PAGE_HEADER_TEXT "Options"
!define MUI_PAGE_HEADER_SUBTEXT "Choose what Setup does besides installing the programs."
!define MUI_COMPONENTSPAGE_TEXT_TOP "The programs, the README and the Start-menu entries $\"Quillon$\" and $\"Quillon (simulated kit)$\" are always installed.$\r$\n$\r$\nAdd quillonctl to PATH: a command prompt of any user of this computer then starts quillonctl by name. The uninstaller takes it out again."
!define MUI_COMPONENTSPAGE_TEXT_COMPLIST "Options:"
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_COMPONENTS

; The list of what was done stays until Next: whether PATH was changed, and
; whether FTDI's driver was found.
!define MUI_FINISHPAGE_NOAUTOCLOSE
!insertmacro MUI_PAGE_INSTFILES

!define MUI_PAGE_CUSTOMFUNCTION_PRE PrepareFinishPage
!define MUI_PAGE_CUSTOMFUNCTION_SHOW MakeRoomOnFinishPage
!define MUI_FINISHPAGE_TITLE "Quillon ${VERSION} is installed"
!define MUI_FINISHPAGE_TEXT "$FinishText"
!define MUI_FINISHPAGE_TEXT_LARGE
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "$RunText"
!define MUI_FINISHPAGE_RUN_FUNCTION StartPanel
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; For every user of the machine: Start menu, PATH and programs list alike.
Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

!include "${__FILEDIR__}/path_without.nsh"
!insertmacro PATH_WITHOUT_FUNCTION ""
!insertmacro PATH_WITHOUT_FUNCTION "un."

; A value NSIS cannot hold whole (its strings end at ${NSIS_MAX_STRLEN}
; characters) is never written back: ReadRegStr fails on it, and a longer
; result would be cut.
!define PATH_TOO_LONG "PATH was left as it is: with this folder added it would be longer than this installer can change without cutting it (${NSIS_MAX_STRLEN} characters)."

Section "-Quillon" SecQuillon
  ; An earlier installation is removed by its own uninstaller first, so that
  ; nothing it put on the machine outlives it.
  ClearErrors
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${IfNot} ${Errors}
  ${AndIf} ${FileExists} "$0\Uninstall.exe"
    DetailPrint "Removing the earlier version in $0"
    ExecWait '"$0\Uninstall.exe" /S _?=$0'
    Delete "$0\Uninstall.exe"
    RMDir "$0"
  ${EndIf}

  SetOutPath "$INSTDIR"
  File "/oname=quillon.exe" "${PANEL}"
  File "/oname=quillonctl.exe" "${CTL}"
  File "/oname=README.txt" "${README}"
  File "/oname=CHANGELOG.txt" "${CHANGELOG}"
  File "/oname=LICENSE.txt" "${LICENSE}"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateDirectory "$SMPROGRAMS\Quillon"
  CreateShortcut "$SMPROGRAMS\Quillon\Quillon.lnk" "$INSTDIR\quillon.exe" "" "$INSTDIR\quillon.exe" 0
  CreateShortcut "$SMPROGRAMS\Quillon\Quillon (simulated kit).lnk" "$INSTDIR\quillon.exe" "--driver sim" \
    "$INSTDIR\quillon.exe" 0
  CreateShortcut "$SMPROGRAMS\Quillon\Uninstall Quillon.lnk" "$INSTDIR\Uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Quillon"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${MAKERS}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quillon.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

  ; FTDI's D2XX library, where quillon.exe looks for it.
  StrCpy $D2xxMissing 1
  ${If} ${FileExists} "$SYSDIR\Ftd2xx.dll"
  ${OrIf} ${FileExists} "$INSTDIR\Ftd2xx.dll"
    StrCpy $D2xxMissing 0
  ${Else}
    DetailPrint "FTDI's D2XX driver (Ftd2xx.dll) is not on this computer."
  ${EndIf}
SectionEnd

Section "Add quillonctl to PATH" SecPath
  ClearErrors
  ReadRegStr $0 HKLM "${ENVIRONMENT_KEY}" "Path"
  ${If} ${Errors}
    StrCpy $PathNote "${PATH_TOO_LONG}"
  ${Else}
    Push $0
    Push $INSTDIR
    Call PathWithout
    Pop $1
    ${If} $1 == $0
      ; Not there yet: added, when the whole value fits.
      StrLen $2 $0
      StrLen $3 $INSTDIR
      IntOp $2 $2 + $3
      IntOp $2 $2 + 1
      ${If} $2 >= ${NSIS_MAX_STRLEN}
        StrCpy $PathNote "${PATH_TOO_LONG}"
      ${Else}
        ${If} $0 == ""
          StrCpy $1 $INSTDIR
        ${Else}
          StrCpy $1 "$0;$INSTDIR"
        ${EndIf}
        WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" $1
        WriteRegDWORD HKLM "${UNINSTALL_KEY}" "AddedToPath" 1
        SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
        DetailPrint "Added $INSTDIR to PATH"
      ${EndIf}
    ${Else}
      DetailPrint "$INSTDIR is on PATH already"
    ${EndIf}
  ${EndIf}
  ${If} $PathNote != ""
    DetailPrint "$PathNote"
    MessageBox MB_OK|MB_ICONINFORMATION "$PathNote$\r$\n$\r$\nquillonctl runs all the same as $\"$INSTDIR\quillonctl.exe$\"; add $INSTDIR to PATH by hand (Settings, System, About, Advanced system settings, Environment Variables) to start it by name." /SD IDOK
  ${EndIf}
SectionEnd

Function PrepareFinishPage
  StrCpy $FinishText "Quillon ${VERSION} is in $INSTDIR."
  StrCpy $RunText "Start the Quillon panel"
  ${If} $D2xxMissing == 1
    StrCpy $FinishText "$FinishText$\r$\n$\r$\nFTDI's D2XX driver is not on this computer; the panel needs it to reach the kit. Install FTDI's D2XX driver from FTDI's web site, or put Ftd2xx.dll beside quillon.exe. Until then, start $\"Quillon (simulated kit)$\"."
    StrCpy $RunText "Start the Quillon panel on the simulated kit"
  ${EndIf}
  ${If} $PathNote != ""
    StrCpy $FinishText "$FinishText$\r$\n$\r$\n$PathNote"
  ${EndIf}
FunctionEnd

; Both notes take more lines than the page gives its text above the start
; option: the text grows by its own height, and the option moves down.
Function MakeRoomOnFinishPage
  ${If} $D2xxMissing != 1
  ${OrIf} $PathNote == ""
    Return
  ${EndIf}
  System::Call "*(i, i, i, i) p.r0"
  System::Call "user32::GetWindowRect(p $mui.FinishPage.Text, p r0)"
  System::Call "user32::MapWindowPoints(p 0, p $mui.FinishPage, p r0, i 2)"
  System::Call "*$0(i .r1, i .r2, i .r3, i .r4)"
  IntOp $3 $3 - $1
  IntOp $4 $4 - $2
  IntOp $5 $4 * 2
  ; SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE
  System::Call "user32::SetWindowPos(p $mui.FinishPage.Text, p 0, i 0, i 0, i r3, i r5, i 0x16)"
  System::Call "user32::GetWindowRect(p $mui.FinishPage.Run, p r0)"
  System::Call "user32::MapWindowPoints(p 0, p $mui.FinishPage, p r0, i 2)"
  System::Call "*$0(i .r1, i .r2)"
  IntOp $2 $2 + $4
  ; SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE
  System::Call "user32::SetWindowPos(p $mui.FinishPage.Run, p 0, i r1, i r2, i 0, i 0, i 0x15)"
  System::Free $0
FunctionEnd

; Without FTDI's driver the panel would stop at its start-up messages: the
; first start is then on the simulated kit.
Function StartPanel
  ${If} $D2xxMissing == 1
    Exec '"$INSTDIR\quillon.exe" --driver sim'
  ${Else}
    Exec '"$INSTDIR\quillon.exe"'
  ${EndIf}
FunctionEnd

; The program's folder goes last: once it has gone, so has everything else.
Section "Uninstall"
  ClearErrors
  ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "AddedToPath"
  ${If} $0 == 1
    ClearErrors
    ReadRegStr $1 HKLM "${ENVIRONMENT_KEY}" "Path"
    ${If} ${Errors}
      DetailPrint "PATH was left as it is: it is too long for this uninstaller to change."
      MessageBox MB_OK|MB_ICONINFORMATION "PATH was left as it is: it is longer than this uninstaller can change without cutting it (${NSIS_MAX_STRLEN} characters). Take $INSTDIR out of it by hand (Settings, System, About, Advanced system settings, Environment Variables)." /SD IDOK
    ${Else}
      Push $1
      Push $INSTDIR
      Call un.PathWithout
      Pop $2
      ${If} $2 != $1
        WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" $2
        SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
        DetailPrint "Took $INSTDIR out of PATH"
      ${EndIf}
    ${EndIf}
  ${EndIf}

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  Delete "$SMPROGRAMS\Quillon\Quillon.lnk"
  Delete "$SMPROGRAMS\Quillon\Quillon (simulated kit).lnk"
  Delete "$SMPROGRAMS\Quillon\Uninstall Quillon.lnk"
  RMDir "$SMPROGRAMS\Quillon"
  Delete "$INSTDIR\quillon.exe"
  Delete "$INSTDIR\quillonctl.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\CHANGELOG.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
