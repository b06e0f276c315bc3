; The Windows installer: both programs, the README and the licence in one folder, a Start-menu
; shortcut to the window, and an uninstaller listed among the installed programs.
; makensis -DVERSION=1.0.0 -DPROGRAM=<ombrelune.exe> -DCLI=<ombrelune-cli.exe> -DSOURCE=<source tree>
;          -DICON=<ombrelune.ico> -DOUTFILE=<installer> ombrelune.nsi
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Ombrelune"

Name "Ombrelune ${VERSION}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$PROGRAMFILES64\Ombrelune"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
LicenseData "${SOURCE}/LICENSE"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Ombrelune"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Ombrelune ${VERSION} installer"
VIAddVersionKey "LegalCopyright" "MIT licence, the Ombrelune developers"

Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Ombrelune"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${PROGRAM}"
  File "${CLI}"
  File "${SOURCE}/README.md"
  File "${SOURCE}/LICENSE"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Ombrelune.lnk" "$INSTDIR\ombrelune.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Ombrelune"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The Ombrelune developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\ombrelune.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\Ombrelune.lnk"
  Delete "$INSTDIR\ombrelune.exe"
  Delete "$INSTDIR\ombrelune-cli.exe"
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\LICENSE"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
