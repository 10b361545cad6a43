; The installer's PathWithout, case by case: a silent program that exits
; with 1 and writes each wrong case to path_without_test.log beside it.
; makensis -DLIBRARY=<packaging/windows/path_without.nsh> -DOUTFILE=<exe>
Target amd64-unicode
Unicode true
!include "LogicLib.nsh"
!include "${LIBRARY}"

OutFile "${OUTFILE}"
SilentInstall silent
RequestExecutionLevel user
!insertmacro PATH_WITHOUT_FUNCTION ""

Var Failures
Var Log

!macro CASE path entry expected
  ; Every register but the result comes back as it was.
  StrCpy $0 "r0"
  StrCpy $1 "r1"
  StrCpy $2 "r2"
  StrCpy $3 "r3"
  StrCpy $4 "r4"
  StrCpy $5 "r5"
  StrCpy $6 "r6"
  Push "${path}"
  Push "${entry}"
  Call PathWithout
  Pop $R0
  ${If} $R0 S!= "${expected}"
    FileWrite $Log "'${path}' without '${entry}': '$R0', not '${expected}'$\r$\n"
    IntOp $Failures $Failures + 1
  ${EndIf}
  ${If} "$0$1$2$3$4$5$6" S!= "r0r1r2r3r4r5r6"
    FileWrite $Log "'${path}' without '${entry}': registers changed: $0 $1 $2 $3 $4 $5 $6$\r$\n"
    IntOp $Failures $Failures + 1
  ${EndIf}
!macroend

Section
  StrCpy $Failures 0
  FileOpen $Log "$EXEDIR\path_without_test.log" w
  !insertmacro CASE "A;B" "C:\Q" "A;B"
  !insertmacro CASE "A;C:\Q;B" "C:\Q" "A;B"
  !insertmacro CASE "A;c:\q\;B" "C:\Q" "A;B"
  !insertmacro CASE "C:\Q" "C:\Q" ""
  !insertmacro CASE "C:\Q;A" "C:\Q" "A"
  !insertmacro CASE "A;C:\Q" "C:\Q" "A"
  !insertmacro CASE "A;C:\Q;C:\Q\" "C:\Q" "A"
  !insertmacro CASE ";A;;B;C:\Q" "C:\Q" ";A;;B"
  !insertmacro CASE "A;;C:\Q;B;" "C:\Q" "A;;B;"
  !insertmacro CASE "C:\Q2;C:\Q\bin;D:\C:\Q" "C:\Q" "C:\Q2;C:\Q\bin;D:\C:\Q"
  !insertmacro CASE "%SystemRoot%\system32;C:\Program Files\Quillon" "C:\Program Files\Quillon" "%SystemRoot%\system32"
  !insertmacro CASE "" "C:\Q" ""
  FileClose $Log
  ${If} $Failures != 0
    SetErrorLevel 1
  ${EndIf}
SectionEnd
