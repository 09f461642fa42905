# Install step: writes the desktop entry TORQUILL_DESKTOP_SOURCE with Exec= naming the program
# of this install prefix by its full path (staged below the folder TORQUILL_DESKTOP_STAGED) and
# installs it.
set(path "${CMAKE_INSTALL_PREFIX}/bin/torquill")
string(REPLACE "%" "%%" path "${path}")
if(path MATCHES "[^A-Za-z0-9_./+-]")
    # Quoted as the desktop entry specification says: \ " ` $ escaped inside the quotes, then
    # every backslash doubled for the string value.
    string(REPLACE "\\" "\\\\" path "${path}")
    string(REPLACE "\"" "\\\"" path "${path}")
    string(REPLACE "`" "\\`" path "${path}")
    string(REPLACE "$" "\\$" path "${path}")
    string(REPLACE "\\" "\\\\" path "${path}")
    set(path "\"${path}\"")
endif()
file(READ "${TORQUILL_DESKTOP_SOURCE}" entry)
string(REPLACE "\nExec=torquill " "\nExec=${path} " entry "${entry}")
# Staged in a folder of this destination's own: installs to several prefixes at once (the
# tests, a package build) do not write over each other's entry.
string(MD5 destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(staged "${TORQUILL_DESKTOP_STAGED}/${destination}/torquill.desktop")
file(WRITE "${staged}" "${entry}")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE
    FILES "${staged}")
file(REMOVE_RECURSE "${TORQUILL_DESKTOP_STAGED}/${destination}")
