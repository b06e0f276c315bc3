; The Windows installer: both programs, the manual and the licence in one folder, for the current
; user (no administrator rights needed) or for every user of the machine; a Start-menu folder, the
; command line's folder on PATH (optional), Explorer's "Open with" for the image files, and an
; uninstaller listed among the installed programs that removes exactly what was added.
; makensis -DVERSION=1.0.0 -DPROGRAM=<ombrelune.exe> -DCLI=<ombrelune-cli.exe> -DSOURCE=<source tree>
;          -DICON=<ombrelune.ico> -DURL=<project page> -DOUTFILE=<installer> [-DSIGN=<command>]
;          ombrelune.nsi (as package.sh runs it)
; Silent: /S, with /CurrentUser or /AllUsers, /NoPath, and /D=<folder> last.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Ombrelune"
!define USER_ENVIRONMENT "Environment"
!define MACHINE_ENVIRONMENT "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"

; Administrators are asked to elevate and install for all users by default; anyone else installs
; for themselves. The command line's /CurrentUser and /AllUsers choose, as the page does.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "Ombrelune"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"
!include MultiUser.nsh
!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include WordFunc.nsh
!include WinMessages.nsh

!ifdef SIGN
  !finalize `${SIGN} "%1"`
  !uninstfinalize `${SIGN} "%1"`
!endif

Name "Ombrelune ${VERSION}"
OutFile "${OUTFILE}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Ombrelune"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Ombrelune ${VERSION} installer"
VIAddVersionKey "LegalCopyright" "MIT licence, the Ombrelune developers"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Run Ombrelune"
!define MUI_FINISHPAGE_RUN_FUNCTION RunProgram

!insertmacro MUI_PAGE_LICENSE "${SOURCE}/LICENSE"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The file types Explorer offers to open with Ombrelune: a type of ours per format, named in each
; extension's OpenWithProgids, which leaves the extension's default program as it is.
!macro ForEachExtension MACRO
  !insertmacro ${MACRO} ".hex" "Ombrelune.IntelHex"
  !insertmacro ${MACRO} ".ihx" "Ombrelune.IntelHex"
  !insertmacro ${MACRO} ".s19" "Ombrelune.SRecord"
  !insertmacro ${MACRO} ".s28" "Ombrelune.SRecord"
  !insertmacro ${MACRO} ".s37" "Ombrelune.SRecord"
  !insertmacro ${MACRO} ".srec" "Ombrelune.SRecord"
  !insertmacro ${MACRO} ".mot" "Ombrelune.SRecord"
!macroend

!macro OfferOpenWith EXTENSION TYPE
  WriteRegStr SHCTX "Software\Classes\${EXTENSION}\OpenWithProgids" "${TYPE}" ""
  WriteRegStr SHCTX "Software\Classes\Applications\ombrelune.exe\SupportedTypes" "${EXTENSION}" ""
!macroend

; Removes our value, and the keys that it leaves empty; whatever else is there stays.
!macro WithdrawOpenWith EXTENSION TYPE
  DeleteRegValue SHCTX "Software\Classes\${EXTENSION}\OpenWithProgids" "${TYPE}"
  DeleteRegKey /ifempty SHCTX "Software\Classes\${EXTENSION}\OpenWithProgids"
  DeleteRegKey /ifempty SHCTX "Software\Classes\${EXTENSION}"
!macroend

!macro FileType TYPE DESCRIPTION
  WriteRegStr SHCTX "Software\Classes\${TYPE}" "" "${DESCRIPTION}"
  WriteRegStr SHCTX "Software\Classes\${TYPE}\DefaultIcon" "" "$INSTDIR\ombrelune.exe,0"
  WriteRegStr SHCTX "Software\Classes\${TYPE}\shell\open\command" "" '"$INSTDIR\ombrelune.exe" "%1"'
!macroend

Var PathKey
Var PathRoot

; $PathRoot and $PathKey: the PATH that matches the install kind, the user's or the machine's.
!macro ChoosePath
  ${If} $MultiUser.InstallMode == "AllUsers"
    StrCpy $PathRoot "HKLM"
    StrCpy $PathKey "${MACHINE_ENVIRONMENT}"
  ${Else}
    StrCpy $PathRoot "HKCU"
    StrCpy $PathKey "${USER_ENVIRONMENT}"
  ${EndIf}
!macroend

; Reads that PATH into $0, unexpanded. $1 is "ok"; "absent" when there is no such value; or "long"
; when it is longer than the installer can hold: it is then left alone, since writing back a cut
; value would lose entries.
!macro ReadPath UN
  Function ${UN}ReadPath
    StrCpy $0 ""
    StrCpy $1 "ok"
    ClearErrors
    ${If} $PathRoot == "HKLM"
      ReadRegStr $0 HKLM $PathKey "Path"
    ${Else}
      ReadRegStr $0 HKCU $PathKey "Path"
    ${EndIf}
    ${If} ${Errors}
      ; An absent value reads as an error too: only a present one is too long.
      ${If} $PathRoot == "HKLM"
        System::Call 'advapi32::RegGetValueW(p 0x80000002, w "$PathKey", w "Path", i 0x1000000e, p 0, p 0, *i .r2) i .r3'
      ${Else}
        System::Call 'advapi32::RegGetValueW(p 0x80000001, w "$PathKey", w "Path", i 0x1000000e, p 0, p 0, *i .r2) i .r3'
      ${EndIf}
      ${If} $3 == 2
        StrCpy $1 "absent"
      ${Else}
        StrCpy $1 "long"
      ${EndIf}
    ${EndIf}
  FunctionEnd
!macroend
!insertmacro ReadPath ""
!insertmacro ReadPath "un."

; Writes $0 as that PATH (expandable, as Windows keeps it) and tells running programs. An empty
; PATH, when $1 is "absent", goes: there was none before the install.
!macro WritePath UN
  Function ${UN}WritePath
    ${If} $0 == ""
    ${AndIf} $1 == "absent"
      ${If} $PathRoot == "HKLM"
        DeleteRegValue HKLM $PathKey "Path"
      ${Else}
        DeleteRegValue HKCU $PathKey "Path"
      ${EndIf}
    ${ElseIf} $PathRoot == "HKLM"
      WriteRegExpandStr HKLM $PathKey "Path" $0
    ${Else}
      WriteRegExpandStr HKCU $PathKey "Path" $0
    ${EndIf}
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=2000
  FunctionEnd
!macroend
!insertmacro WritePath ""
!insertmacro WritePath "un."

; Removes every entry of $0 that is $INSTDIR (in any case), touching no other entry or separator.
!macro WithoutInstallFolder UN
  Function ${UN}WithoutInstallFolder
    StrCpy $0 ";$0;"
    ${Do}
      StrCpy $2 $0
      ${${UN}WordReplace} $0 ";$INSTDIR;" ";" "+1" $0
    ${LoopUntil} $0 == $2
    StrCpy $0 $0 -1 1
  FunctionEnd
!macroend
!insertmacro WithoutInstallFolder ""
!insertmacro WithoutInstallFolder "un."

Function un.onInit
  SetRegView 64
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

; An elevated installer would start the window elevated, where Explorer cannot drop files on it:
; Explorer starts it instead, as the user.
Function RunProgram
  ${If} $MultiUser.InstallMode == "AllUsers"
    Exec '"$WINDIR\explorer.exe" "$INSTDIR\ombrelune.exe"'
  ${Else}
    Exec '"$INSTDIR\ombrelune.exe"'
  ${EndIf}
FunctionEnd

Section "Ombrelune" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${PROGRAM}"
  File "${CLI}"
  File "/oname=README.txt" "${SOURCE}/README.md"
  File "/oname=LICENSE.txt" "${SOURCE}/LICENSE"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\Ombrelune"
  CreateShortcut "$SMPROGRAMS\Ombrelune\Ombrelune.lnk" "$INSTDIR\ombrelune.exe"
  CreateShortcut "$SMPROGRAMS\Ombrelune\Ombrelune manual.lnk" "$INSTDIR\README.txt"
  CreateShortcut "$SMPROGRAMS\Ombrelune\Uninstall Ombrelune.lnk" "$INSTDIR\uninstall.exe" \
    "/$MultiUser.InstallMode"

  !insertmacro FileType "Ombrelune.IntelHex" "Intel HEX firmware image"
  !insertmacro FileType "Ombrelune.SRecord" "Motorola S-record firmware image"
  WriteRegStr SHCTX "Software\Classes\Applications\ombrelune.exe" "FriendlyAppName" "Ombrelune"
  WriteRegStr SHCTX "Software\Classes\Applications\ombrelune.exe\shell\open\command" "" \
    '"$INSTDIR\ombrelune.exe" "%1"'
  !insertmacro ForEachExtension OfferOpenWith
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Ombrelune"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "The Ombrelune developers"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\ombrelune.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "URLInfoAbout" "${URL}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "HelpLink" "${URL}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" \
    '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" \
    '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; The folder of ombrelune-cli.exe at the end of PATH, unless it is there already. The uninstall
; entry remembers whether it was added here (1), with the PATH value itself (2), so that only
; what was added is ever removed.
Section "Add the command line to PATH" SecPath
  !insertmacro ChoosePath
  Call ReadPath
  ${If} $1 == "long"
    DetailPrint "PATH is too long to change here: add $INSTDIR to it yourself."
    Return
  ${EndIf}
  StrCpy $R0 $0
  Call WithoutInstallFolder
  ${If} $0 != $R0
    Return
  ${EndIf}
  ${If} $0 == ""
    StrCpy $0 "$INSTDIR"
  ${ElseIf} $0 == ";"
    StrCpy $0 ";$INSTDIR;"
  ${Else}
    StrCpy $3 $0 "" -1
    ${If} $3 == ";"
      StrCpy $0 "$0$INSTDIR;"
    ${Else}
      StrCpy $0 "$0;$INSTDIR"
    ${EndIf}
  ${EndIf}
  ${If} $1 == "absent"
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "PathEntry" 2
  ${Else}
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "PathEntry" 1
  ${EndIf}
  StrCpy $1 "ok"
  Call WritePath
SectionEnd

Function .onInit
  SetRegView 64
  ; The install kind chooses the folder, unless /D= named one.
  StrCpy $R9 $INSTDIR
  !insertmacro MULTIUSER_INIT
  ${If} $R9 != ""
    StrCpy $INSTDIR $R9
  ${EndIf}
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/NoPath" $R1
  ${IfNot} ${Errors}
    !insertmacro UnselectSection ${SecPath}
  ${EndIf}
FunctionEnd

; Installed again without the PATH component: an entry an earlier install added goes.
Function .onInstSuccess
  ${IfNot} ${SectionIsSelected} ${SecPath}
    ReadRegDWORD $R1 SHCTX "${UNINSTALL_KEY}" "PathEntry"
    ${If} $R1 != ""
      !insertmacro ChoosePath
      Call ReadPath
      ${If} $1 == "ok"
        Call WithoutInstallFolder
        ${If} $R1 == 2
          StrCpy $1 "absent"
        ${EndIf}
        Call WritePath
        DeleteRegValue SHCTX "${UNINSTALL_KEY}" "PathEntry"
      ${EndIf}
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "Uninstall"
  ReadRegDWORD $R1 SHCTX "${UNINSTALL_KEY}" "PathEntry"
  ${If} $R1 != ""
    !insertmacro ChoosePath
    Call un.ReadPath
    ${If} $1 == "ok"
      Call un.WithoutInstallFolder
      ${If} $R1 == 2
        StrCpy $1 "absent"
      ${EndIf}
      Call un.WritePath
    ${Else}
      DetailPrint "PATH is too long to change here: remove $INSTDIR from it yourself."
    ${EndIf}
  ${EndIf}

  !insertmacro ForEachExtension WithdrawOpenWith
  DeleteRegKey SHCTX "Software\Classes\Ombrelune.IntelHex"
  DeleteRegKey SHCTX "Software\Classes\Ombrelune.SRecord"
  DeleteRegKey SHCTX "Software\Classes\Applications\ombrelune.exe"
  DeleteRegKey /ifempty SHCTX "Software\Classes\Applications"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  Delete "$SMPROGRAMS\Ombrelune\Ombrelune.lnk"
  Delete "$SMPROGRAMS\Ombrelune\Ombrelune manual.lnk"
  Delete "$SMPROGRAMS\Ombrelune\Uninstall Ombrelune.lnk"
  RMDir "$SMPROGRAMS\Ombrelune"
  Delete "$INSTDIR\ombrelune.exe"
  Delete "$INSTDIR\ombrelune-cli.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
