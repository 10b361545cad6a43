# cmake -DIN=<text file> -DOUT=<file> -P windows_text.cmake
# The text with Windows line ends, as Notepad and the installer's licence
# page read it.
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}" "${text}")
