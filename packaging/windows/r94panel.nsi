; The Windows installer, build-win/r94panel-setup.exe (makensis, from the
; folder the zip is packed from): the programs and documents in Program Files,
; a Start-menu folder, the example configuration as
; %ProgramData%\r94panel\r94panel.conf (kept as it is on an upgrade), and, when
; chosen, the kiosk start at logon. The uninstaller takes all of it away.
;   makensis -DVERSION=0.1.0 -DSTAGE=DIR -DOUTFILE=FILE r94panel.nsi
; Silent: r94panel-setup.exe /S [/KIOSK] [/D=DIR]; Uninstall.exe /S.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestSupportedOS all

!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\r94panel"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"

Name "R94 Operator Panel ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\r94panel"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

Page components
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "R94 Operator Panel (required)" SecMain
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${STAGE}\r94panel.exe"
  File "${STAGE}\r94sim.exe"
  File "${STAGE}\r94kiosk.exe"
  File "${STAGE}\README.md"
  File "${STAGE}\r94panel.conf.example"
  SetOutPath "$INSTDIR\docs"
  File "${STAGE}\docs\*.md"
  SetOutPath "$INSTDIR\docs\screens"
  File "${STAGE}\docs\screens\*.png"
  SetOutPath "$INSTDIR\docs\art"
  File "${STAGE}\docs\art\*.png"

  ; For every user of the PC; an existing one (an upgrade) stays as it is.
  SetShellVarContext all
  CreateDirectory "$APPDATA\r94panel"
  ${IfNot} ${FileExists} "$APPDATA\r94panel\r94panel.conf"
    CopyFiles /SILENT "$INSTDIR\r94panel.conf.example" "$APPDATA\r94panel\r94panel.conf"
  ${EndIf}

  ; The settings and captures in each user's %LOCALAPPDATA%\r94panel:
  ; Program Files is not the user's to write. The shortcuts start in the
  ; program's folder (the output folder when they are made).
  SetOutPath "$INSTDIR"
  CreateDirectory "$SMPROGRAMS\R94 Operator Panel"
  CreateShortcut "$SMPROGRAMS\R94 Operator Panel\R94 Operator Panel.lnk" \
    "$INSTDIR\r94panel.exe" "--state" "$INSTDIR\r94panel.exe" 0
  CreateShortcut "$SMPROGRAMS\R94 Operator Panel\R94 Operator Panel (demo).lnk" \
    "$INSTDIR\r94panel.exe" "--demo --state" "$INSTDIR\r94panel.exe" 0

  WriteUninstaller "$INSTDIR\Uninstall.exe"
  SetRegView 64
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "R94 Operator Panel"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\r94panel.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Off unless chosen (or /KIOSK given to a silent install): every user who
; logs on gets the terminal in full screen, started again after a crash.
Section /o "Start at logon, full screen" SecKiosk
  SetRegView 64
  WriteRegStr HKLM "${RUN_KEY}" "r94panel" '"$INSTDIR\r94kiosk.exe"'
SectionEnd

; An install without the choice takes an earlier kiosk start away.
Section "-kiosk off"
  ${IfNot} ${SectionIsSelected} ${SecKiosk}
    SetRegView 64
    DeleteRegValue HKLM "${RUN_KEY}" "r94panel"
  ${EndIf}
SectionEnd

Function .onInit
  SetRegView 64
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/KIOSK" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecKiosk}
  ${EndIf}
FunctionEnd

Section "Uninstall"
  SetShellVarContext all
  SetRegView 64
  DeleteRegValue HKLM "${RUN_KEY}" "r94panel"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  Delete "$SMPROGRAMS\R94 Operator Panel\R94 Operator Panel.lnk"
  Delete "$SMPROGRAMS\R94 Operator Panel\R94 Operator Panel (demo).lnk"
  RMDir "$SMPROGRAMS\R94 Operator Panel"
  ; The configuration goes with the program: nothing of it is left behind.
  Delete "$APPDATA\r94panel\r94panel.conf"
  RMDir "$APPDATA\r94panel"
  Delete "$INSTDIR\docs\art\*.png"
  RMDir "$INSTDIR\docs\art"
  Delete "$INSTDIR\docs\screens\*.png"
  RMDir "$INSTDIR\docs\screens"
  Delete "$INSTDIR\docs\*.md"
  RMDir "$INSTDIR\docs"
  Delete "$INSTDIR\r94panel.exe"
  Delete "$INSTDIR\r94sim.exe"
  Delete "$INSTDIR\r94kiosk.exe"
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\r94panel.conf.example"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
