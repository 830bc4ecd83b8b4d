; Setup of Corvix GUI: puts corvixgui.exe into the OpenVPN daemon's bin folder, beside openvpn.exe,
; and points the program's settings key at the daemon's folder.
;
; Built by scripts/package.sh:
;   makensis /DVERSION=1.0.3 /DPROGRAM_EXE=<corvixgui.exe> /DOUTFILE=<setup.exe> installer/corvixgui.nsi
;
; Command line of the setup (and of the uninstaller):
;   /S            no questions, no windows
;   /D=<folder>   the daemon's folder (last on the command line, no quotes)
; Exit codes: 0 done, 1 cancelled by the user, 2 aborted, 3 Corvix GUI is running and could not be
; closed, 4 no openvpn.exe in <folder>\bin.

!ifndef VERSION
  !error "VERSION is not defined (pass /DVERSION=x.y.z)"
!endif
!ifndef PROGRAM_EXE
  !error "PROGRAM_EXE is not defined (pass /DPROGRAM_EXE=path of corvixgui.exe)"
!endif
!ifndef OUTFILE
  !define OUTFILE "corvixgui-${VERSION}-setup.exe"
!endif

; The program is x86_64 only, so is its setup: it reads and writes the 64-bit registry view natively.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel admin

!define PRODUCT "Corvix GUI"
!define PUBLISHER "Corvix Networks"
!define PROGRAM_FILE "corvixgui.exe"
!define UNINSTALLER "corvixgui-uninstall.exe"
!define WINDOW_CLASS "Quenta-GUI"
!define SETTINGS_KEY "Software\CorVIX-GUI"
!define DAEMON_KEY "SOFTWARE\OpenVPN"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\CorvixGUI"
!define SHORTCUT_NAME "Corvix GUI.lnk"
!define PACKAGE_EXTENSION "corvix"
!define EXIT_PROGRAM_RUNNING 3
!define EXIT_NO_DAEMON 4
; How long the program gets to end after WM_CLOSE (it stops its connections first).
!define CLOSE_WAIT_MS 20000

!include MUI2.nsh
!include LogicLib.nsh
!include WinMessages.nsh

Name "${PRODUCT}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PUBLISHER}"

Var DaemonFolderFound
Var WhereText
Var ConfigFolder

!define MUI_ICON "${__FILEDIR__}\..\resources\icons\program.ico"
!define MUI_UNICON "${__FILEDIR__}\..\resources\icons\program.ico"
!define MUI_ABORTWARNING

!define MUI_WELCOMEPAGE_TEXT "Setup will install ${PRODUCT} ${VERSION}, the tray program that starts, watches and stops \
your OpenVPN connections.$\r$\n$\r$\n$WhereText$\r$\n$\r$\nClick Next to continue."
!insertmacro MUI_PAGE_WELCOME

; The folder page only appears when the daemon's folder is not known (or holds no bin\openvpn.exe).
!define MUI_PAGE_HEADER_TEXT "OpenVPN Daemon Folder"
!define MUI_PAGE_HEADER_SUBTEXT "Choose the folder the OpenVPN daemon is installed in."
!define MUI_DIRECTORYPAGE_TEXT_TOP "Setup could not find the OpenVPN daemon. Choose the folder it is installed in, \
the one whose bin folder holds openvpn.exe. ${PRODUCT} is installed into that bin folder and finds your \
configurations in its config folder."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "OpenVPN daemon folder"
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipFolderPageWhenFound
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE CheckChosenFolder
!insertmacro MUI_PAGE_DIRECTORY

!insertmacro MUI_PAGE_INSTFILES

!define MUI_FINISHPAGE_TEXT "${PRODUCT} ${VERSION} has been installed in $INSTDIR\bin.$\r$\n$\r$\nStart it from the \
Start menu; put your configurations (.conf or .ovpn files) into $ConfigFolder."
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "${PRODUCT} will be removed. Your configurations and logs (the config and log \
folders) and the OpenVPN daemon stay."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; Removes one trailing backslash (registry values may or may not carry one).
!macro WITHOUT_TRAILING_BACKSLASH VAR
  StrCpy $R9 ${VAR} "" -1
  ${If} $R9 == "\"
    StrCpy ${VAR} ${VAR} -1
  ${EndIf}
!macroend

; Asks a running Corvix GUI to end (it may ask its user first when connections are up) and waits for
; its process to end. Pushes "ok" or "running". A silent setup never waits for an answer: it asks the
; program once and gives up after the wait.
!macro CLOSE_RUNNING_PROGRAM_FUNCTION PREFIX
Function ${PREFIX}CloseRunningProgram
  Push $0
  Push $1
  Push $2
  Push $3
  StrCpy $3 ""  ; "posted" once WM_CLOSE was sent
  ${Do}
    FindWindow $0 "${WINDOW_CLASS}"
    ${If} $0 = 0
      StrCpy $0 "ok"
      ${Break}
    ${EndIf}
    ${If} $3 == ""
      ${IfNot} ${Silent}
        MessageBox MB_OKCANCEL|MB_ICONINFORMATION "${PRODUCT} is running and has to be closed first.$\r$\n$\r$\n\
Click OK to close it (it asks you first when connections are active), or Cancel to stop here." IDOK close_program
        StrCpy $0 "running"
        ${Break}
      ${EndIf}
      close_program:
      DetailPrint "Closing the running ${PRODUCT}"
      System::Call "user32::GetWindowThreadProcessId(p r0, *i 0 r1) i"
      System::Call "kernel32::OpenProcess(i 0x00100000, i 0, i r1) p .r2"
      System::Call "user32::PostMessage(p r0, i ${WM_CLOSE}, p 0, p 0) i"
      StrCpy $3 "posted"
      ; The window goes first; the file stays in use until the process has stopped its connections.
      ${If} $2 P<> 0
        System::Call "kernel32::WaitForSingleObject(p r2, i ${CLOSE_WAIT_MS}) i .r1"
        System::Call "kernel32::CloseHandle(p r2)"
      ${Else}
        StrCpy $1 0
        ${Do}
          FindWindow $0 "${WINDOW_CLASS}"
          ${IfThen} $0 = 0 ${|} ${ExitDo} ${|}
          Sleep 250
          IntOp $1 $1 + 250
        ${LoopUntil} $1 >= ${CLOSE_WAIT_MS}
      ${EndIf}
      ${Continue}
    ${EndIf}
    ; Still there: its user kept it (or has not answered yet). Asking again would stack a second
    ; question on the first, so only look again when told to.
    ${If} ${Silent}
      StrCpy $0 "running"
      ${Break}
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PRODUCT} is still running (it may be waiting for your answer \
about its active connections).$\r$\n$\r$\nClose it - answer its question, or choose Exit in its tray menu - \
then click Retry. Cancel stops here." IDRETRY look_again
    StrCpy $0 "running"
    ${Break}
    look_again:
    Sleep 500
  ${Loop}
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd
!macroend
!insertmacro CLOSE_RUNNING_PROGRAM_FUNCTION ""
!insertmacro CLOSE_RUNNING_PROGRAM_FUNCTION "un."

Function .onInit
  SetRegView 64
  ; One setup at a time: two would replace the same files.
  System::Call 'kernel32::CreateMutex(p 0, i 0, t "CorvixGuiSetup") p .r0 ?e'
  Pop $1
  ${If} $1 = 183
    MessageBox MB_OK|MB_ICONEXCLAMATION "${PRODUCT} Setup is already running." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}

  StrCpy $DaemonFolderFound ""
  StrCpy $WhereText "${PRODUCT} is installed into the OpenVPN daemon's folder, beside openvpn.exe; install the \
OpenVPN daemon first."
  ; /D= on the command line wins over the daemon's own record.
  ${If} $INSTDIR == ""
    ReadRegStr $INSTDIR HKLM "${DAEMON_KEY}" ""
  ${EndIf}
  !insertmacro WITHOUT_TRAILING_BACKSLASH $INSTDIR
  ${If} $INSTDIR != ""
  ${AndIf} ${FileExists} "$INSTDIR\bin\openvpn.exe"
    StrCpy $DaemonFolderFound "1"
    StrCpy $WhereText "${PRODUCT} is installed into $INSTDIR\bin, beside the OpenVPN daemon."
  ${ElseIf} ${Silent}
    ; Nobody can choose a folder: installing where no daemon is would leave a program that cannot start one.
    SetErrorLevel ${EXIT_NO_DAEMON}
    Quit
  ${ElseIf} $INSTDIR == ""
    StrCpy $INSTDIR "$PROGRAMFILES64\OpenVPN"
  ${EndIf}
FunctionEnd

; Pushes the folder the daemon's interactive service takes configurations from, as the service reads it:
; its config_dir, else <its folder>\config; without a record of the daemon, <install folder>\config.
Function DaemonConfigFolder
  Push $0
  ReadRegStr $0 HKLM "${DAEMON_KEY}" "config_dir"
  ${If} $0 == ""
    ReadRegStr $0 HKLM "${DAEMON_KEY}" ""
    !insertmacro WITHOUT_TRAILING_BACKSLASH $0
    ${IfThen} $0 == "" ${|} StrCpy $0 "$INSTDIR" ${|}
    StrCpy $0 "$0\config"
  ${Else}
    !insertmacro WITHOUT_TRAILING_BACKSLASH $0
  ${EndIf}
  Exch $0
FunctionEnd

Function SkipFolderPageWhenFound
  ${If} $DaemonFolderFound == "1"
    Abort
  ${EndIf}
FunctionEnd

Function CheckChosenFolder
  !insertmacro WITHOUT_TRAILING_BACKSLASH $INSTDIR
  ${IfNot} ${FileExists} "$INSTDIR\bin\openvpn.exe"
    MessageBox MB_OK|MB_ICONEXCLAMATION "There is no bin\openvpn.exe in $INSTDIR.$\r$\n$\r$\nChoose the folder the \
OpenVPN daemon is installed in, or install the daemon first."
    Abort
  ${EndIf}
FunctionEnd

Section "${PRODUCT}" SectionProgram
  SectionIn RO
  SetRegView 64
  SetShellVarContext all

  Call CloseRunningProgram
  Pop $0
  ${If} $0 != "ok"
    DetailPrint "${PRODUCT} is still running: nothing was changed."
    SetErrorLevel ${EXIT_PROGRAM_RUNNING}
    Abort "${PRODUCT} is running; close it and run Setup again."
  ${EndIf}

  SetOutPath "$INSTDIR\bin"
  SetOverwrite try
  retry_copy:
  ClearErrors
  File "/oname=${PROGRAM_FILE}" "${PROGRAM_EXE}"
  ${If} ${Errors}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$INSTDIR\bin\${PROGRAM_FILE} cannot be replaced: it is in use.\
$\r$\n$\r$\nClose ${PRODUCT} and click Retry." /SD IDCANCEL IDRETRY retry_copy
    SetErrorLevel ${EXIT_PROGRAM_RUNNING}
    Abort "$INSTDIR\bin\${PROGRAM_FILE} is in use."
  ${EndIf}

  ; The daemon's own folders; made only when missing, never emptied.
  CreateDirectory "$INSTDIR\config"
  CreateDirectory "$INSTDIR\log"

  ; The program derives config, log and bin\openvpn.exe from this folder.
  WriteRegStr HKLM "${SETTINGS_KEY}" "" "$INSTDIR"
  ; The menu lists the configurations of the daemon's service folder, the only ones the service starts for
  ; a user who is no administrator. A folder already set (an earlier installation, or the administrator's
  ; choice) stays where it is.
  ReadRegStr $ConfigFolder HKLM "${SETTINGS_KEY}" "config_dir"
  ${If} $ConfigFolder == ""
    Call DaemonConfigFolder
    Pop $ConfigFolder
    WriteRegStr HKLM "${SETTINGS_KEY}" "config_dir" "$ConfigFolder"
    CreateDirectory "$ConfigFolder"
    DetailPrint "Configurations: $ConfigFolder"
  ${EndIf}
  ; The program writes the default of every other setting, while the setup has the right to: an ordinary
  ; user's first start can only read the key.
  ExecWait '"$INSTDIR\bin\${PROGRAM_FILE}" --write-settings' $0
  ${If} $0 != 0
    DetailPrint "${PRODUCT} could not write its default settings (exit code $0); it writes them at its first start as an administrator."
  ${EndIf}

  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  CreateShortcut "$SMPROGRAMS\${SHORTCUT_NAME}" "$INSTDIR\bin\${PROGRAM_FILE}" "" "$INSTDIR\bin\${PROGRAM_FILE}" 0 \
    SW_SHOWNORMAL "" "${PRODUCT}"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\bin\${PROGRAM_FILE},0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize ${SectionProgram} $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Uninstall"
  SetRegView 64
  SetShellVarContext all

  Call un.CloseRunningProgram
  Pop $0
  ${If} $0 != "ok"
    DetailPrint "${PRODUCT} is still running: nothing was removed."
    SetErrorLevel ${EXIT_PROGRAM_RUNNING}
    Abort "${PRODUCT} is running; close it and run the uninstaller again."
  ${EndIf}

  retry_delete:
  ClearErrors
  Delete "$INSTDIR\bin\${PROGRAM_FILE}"
  ${If} ${Errors}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$INSTDIR\bin\${PROGRAM_FILE} cannot be removed: it is in use.\
$\r$\n$\r$\nClose ${PRODUCT} and click Retry." /SD IDCANCEL IDRETRY retry_delete
    SetErrorLevel ${EXIT_PROGRAM_RUNNING}
    Abort "$INSTDIR\bin\${PROGRAM_FILE} is in use."
  ${EndIf}

  Delete "$SMPROGRAMS\${SHORTCUT_NAME}"
  ; Made by the program's "Auto run" entry.
  Delete "$SMSTARTUP\${SHORTCUT_NAME}"

  ; The package association the program registers at every start (machine-wide, or per user when it
  ; ran without the right to write the machine's classes).
  ; The extension is only ours while it names our class.
  ReadRegStr $0 HKLM "Software\Classes\.${PACKAGE_EXTENSION}" ""
  ${If} $0 == "${PACKAGE_EXTENSION}file"
    DeleteRegKey HKLM "Software\Classes\.${PACKAGE_EXTENSION}"
  ${EndIf}
  ReadRegStr $0 HKCU "Software\Classes\.${PACKAGE_EXTENSION}" ""
  ${If} $0 == "${PACKAGE_EXTENSION}file"
    DeleteRegKey HKCU "Software\Classes\.${PACKAGE_EXTENSION}"
  ${EndIf}
  DeleteRegKey HKLM "Software\Classes\${PACKAGE_EXTENSION}file"
  DeleteRegKey HKCU "Software\Classes\${PACKAGE_EXTENSION}file"
  System::Call "shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)"

  ; The settings key belongs to this installation only while it points here.
  ReadRegStr $0 HKLM "${SETTINGS_KEY}" ""
  !insertmacro WITHOUT_TRAILING_BACKSLASH $0
  ${If} $0 == $INSTDIR
    DeleteRegKey HKLM "${SETTINGS_KEY}"
  ${EndIf}

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  Delete "$INSTDIR\${UNINSTALLER}"
  ; bin, config and log with everything in them belong to the daemon and to the user: they stay.
SectionEnd
