# Install step: writes the desktop entry TORQUILL_DESKTOP_SOURCE with Exec= naming the program
# of this install prefix by its full path (staged in TORQUILL_DESKTOP_STAGED) and installs it.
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
file(WRITE "${TORQUILL_DESKTOP_STAGED}" "${entry}")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE
    FILES "${TORQUILL_DESKTOP_STAGED}")
