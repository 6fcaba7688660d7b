; vandrel's Windows installer (scripts/package-windows.sh runs makensis):
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.0.0 -DDIST64=... -DDIST32=...
;            -DSTAGE=... -DOUTFILE=... vandrel.nsi
; It runs as the user who starts it: the folder is one the user can write,
; the component is registered for that user (regsvr32 /n /i:user) and the
; Uninstall entry lives under HKCU. The folder is the shop's: the tables,
; vandrel-cae.log, the CAEA store, the QR images, the certificate and key
; and the result files live there, and nothing here ever removes them.
;
; Layout: the programs of the machine's bitness and their qorbix.dll in the
; folder; on 64-bit Windows the 32-bit qorbix.dll, for 32-bit callers
; (Visual FoxPro, VB6, 32-bit Office), in its subfolder 32bits.
; TARGET=amd64-unicode makes a 64-bit build of the same installer, for the
; tests on machines whose wine runs no 32-bit program; what ships is x86,
; which runs on both Windows.
!ifdef TARGET
  Target ${TARGET}
!else
  Unicode true
!endif
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include MUI2.nsh
!include LogicLib.nsh
!include x64.nsh

; Every shipped file carries project()'s version (its VERSIONINFO): a file
; built without it, or from another version, fails the installer's build.
!macro CheckVersion file
  !getdllversion "${file}" got_
  !if "${got_1}.${got_2}.${got_3}" != "${VERSION}"
    !error "${file} carries version ${got_1}.${got_2}.${got_3}, not ${VERSION}"
  !endif
  !undef got_1
  !undef got_2
  !undef got_3
  !undef got_4
!macroend
!insertmacro CheckVersion "${DIST64}\vandrel.exe"
!insertmacro CheckVersion "${DIST64}\qorbix.dll"
!insertmacro CheckVersion "${DIST64}\registrar.exe"
!insertmacro CheckVersion "${DIST32}\vandrel.exe"
!insertmacro CheckVersion "${DIST32}\qorbix.dll"
!insertmacro CheckVersion "${DIST32}\registrar.exe"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\vandrel"
!define UNINSTALLER "desinstalar.exe"
!define MENU "$SMPROGRAMS\vandrel"

Name "vandrel ${VERSION}"
OutFile "${OUTFILE}"
; A folder a user may create; an earlier installation's folder wins, so
; that an update lands where the shop's tables are.
InstallDir "C:\vandrel"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1034 "ProductName" "vandrel"
VIAddVersionKey /LANG=1034 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1034 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1034 "FileDescription" "Instalador de vandrel ${VERSION}"
VIAddVersionKey /LANG=1034 "CompanyName" "vandrel"
VIAddVersionKey /LANG=1034 "LegalCopyright" "(C) 2026 vandrel"

!define MUI_ABORTWARNING
!define MUI_DIRECTORYPAGE_TEXT_TOP "vandrel abre las tablas de la aplicación de facturación (fact_e.dbf, fact_tr.dbf, fact_ca.dbf) en su propia carpeta. Elija la carpeta donde la aplicación las escribe."
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Spanish"

; regsvr32 of the DLL's own bitness, asked to register for this user
; alone (or, with /u, to remove that registration). Pops the exit code.
; The installer is a 32-bit program: System32 is SysWOW64 for it unless
; the redirection is off; on 64-bit Windows the 32-bit regsvr32 is
; SysWOW64's. $0 is -1 when regsvr32 could not be started.
!macro Regsvr un bits dll
  StrCpy $0 -1
  !if ${bits} == 64
    ${DisableX64FSRedirection}
    ExecWait '"$SYSDIR\regsvr32.exe" /s ${un} /n /i:user "${dll}"' $0
    ${EnableX64FSRedirection}
  !else
    ${If} ${RunningX64}
      ExecWait '"$WINDIR\SysWOW64\regsvr32.exe" /s ${un} /n /i:user "${dll}"' $0
    ${Else}
      ExecWait '"$SYSDIR\regsvr32.exe" /s ${un} /n /i:user "${dll}"' $0
    ${EndIf}
  !endif
!macroend

; Registers one DLL for the user; a failure is said, in the log and in a
; message (skipped by /S), and becomes the installer's exit code 2.
!macro RegisterFor bits dll
  !insertmacro Regsvr "" ${bits} "${dll}"
  ${If} $0 == 0
    DetailPrint "QORBIX (${bits} bits) registrado para este usuario: ${dll}"
  ${Else}
    DetailPrint "No se pudo registrar QORBIX (${bits} bits): ${dll} (regsvr32 terminó con $0)"
    MessageBox MB_ICONEXCLAMATION|MB_OK "No se pudo registrar el componente QORBIX de ${bits} bits (${dll}); regsvr32 terminó con el código $0.$\r$\n$\r$\nRegístrelo con registrar.exe, o desde una ventana de comandos en la carpeta:$\r$\n    regsvr32 /n /i:user qorbix.dll" /SD IDOK
    SetErrorLevel 2
  ${EndIf}
!macroend

Section "vandrel"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  ${If} ${RunningX64}
    File "${DIST64}\vandrel.exe"
    File "${DIST64}\registrar.exe"
    File "${DIST64}\qorbix.dll"
    SetOutPath "$INSTDIR\32bits"
    File "${DIST32}\qorbix.dll"
    SetOutPath "$INSTDIR"
  ${Else}
    File "${DIST32}\vandrel.exe"
    File "${DIST32}\registrar.exe"
    File "${DIST32}\qorbix.dll"
  ${EndIf}
  File "${STAGE}\GUIA.html"
  File "${STAGE}\LEAME.txt"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  ${If} ${RunningX64}
    !insertmacro RegisterFor 64 "$INSTDIR\qorbix.dll"
    !insertmacro RegisterFor 32 "$INSTDIR\32bits\qorbix.dll"
  ${Else}
    !insertmacro RegisterFor 32 "$INSTDIR\qorbix.dll"
  ${EndIf}

  CreateDirectory "${MENU}"
  CreateShortcut "${MENU}\Registrar QORBIX.lnk" "$INSTDIR\registrar.exe"
  CreateShortcut "${MENU}\Guía de vandrel.lnk" "$INSTDIR\GUIA.html"
  CreateShortcut "${MENU}\Carpeta de vandrel.lnk" "$INSTDIR"
  CreateShortcut "${MENU}\Desinstalar vandrel.lnk" "$INSTDIR\${UNINSTALLER}"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "vandrel ${VERSION} (factura electrónica AFIP)"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "vandrel"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vandrel.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes the program's own files by name, and folders only when empty:
; whatever the shop keeps in the folder stays.
Section "Uninstall"
  SetShellVarContext current
  ${If} ${RunningX64}
    !insertmacro Regsvr /u 64 "$INSTDIR\qorbix.dll"
    !insertmacro Regsvr /u 32 "$INSTDIR\32bits\qorbix.dll"
  ${Else}
    !insertmacro Regsvr /u 32 "$INSTDIR\qorbix.dll"
  ${EndIf}
  Delete "$INSTDIR\vandrel.exe"
  Delete "$INSTDIR\registrar.exe"
  Delete "$INSTDIR\qorbix.dll"
  Delete "$INSTDIR\32bits\qorbix.dll"
  Delete "$INSTDIR\GUIA.html"
  Delete "$INSTDIR\LEAME.txt"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR\32bits"
  RMDir "$INSTDIR"

  Delete "${MENU}\Registrar QORBIX.lnk"
  Delete "${MENU}\Guía de vandrel.lnk"
  Delete "${MENU}\Carpeta de vandrel.lnk"
  Delete "${MENU}\Desinstalar vandrel.lnk"
  RMDir "${MENU}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
