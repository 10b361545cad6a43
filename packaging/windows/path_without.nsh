; The PATH of the machine, less one folder: the installer's and the
; uninstaller's own function (PATH_WITHOUT_FUNCTION "" and "un."). Needs
; LogicLib.nsh.
; PathWithout <path> <entry> -> <path without every entry equal to entry>
; Entries are compared as Windows compares names (letter case ignored), also
; with a trailing backslash; every other entry and separator is kept as it
; was.
!macro PATH_WITHOUT_FUNCTION prefix
Function ${prefix}PathWithout
  Exch $1 ; the entry
  Exch
  Exch $0 ; the path
  Push $2 ; the result
  Push $3 ; the entry being read
  Push $4 ; one character
  Push $5 ; position
  Push $6 ; 1 once an entry is kept
  StrCpy $2 ""
  StrCpy $3 ""
  StrCpy $5 0
  StrCpy $6 0
  ${Do}
    StrCpy $4 $0 1 $5
    ${If} $4 == ";"
    ${OrIf} $4 == ""
      ${If} $3 != $1
      ${AndIf} $3 != "$1\"
        ${If} $6 == 0
          StrCpy $2 $3
          StrCpy $6 1
        ${Else}
          StrCpy $2 "$2;$3"
        ${EndIf}
      ${EndIf}
      StrCpy $3 ""
      ${IfThen} $4 == "" ${|} ${ExitDo} ${|}
    ${Else}
      StrCpy $3 "$3$4"
    ${EndIf}
    IntOp $5 $5 + 1
  ${Loop}
  ; The stack holds (top first) the saved $6 to $2, $0 and $1: every
  ; register back as it was, the result on top.
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Exch $2
  Exch 2
  Pop $1
  Pop $0
FunctionEnd
!macroend
