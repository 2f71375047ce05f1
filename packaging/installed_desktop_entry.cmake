# Run by `cmake --install`: writes the menu entry with the installed program's path in Exec.
# A per-user prefix such as ~/.local/bin is not on every session's PATH, so a bare name would
# leave the entry unable to start anything. Expects ENTRY_IN, ENTRY_OUT, EXECUTABLE_DIR (the
# program's folder below the prefix) and EXECUTABLE_NAME (its name, the build's Exec value);
# CMAKE_INSTALL_PREFIX is the prefix of this install.

set(executable "${CMAKE_INSTALL_PREFIX}/${EXECUTABLE_DIR}/${EXECUTABLE_NAME}")
# An argument holding a reserved character is quoted, and inside the quotes four characters
# take a backslash; then the whole value escapes its backslashes as every string value does.
if(executable MATCHES "[ \t\"'\\\\<>~|&;$*?#()`]")
    string(REPLACE "\\" "\\\\" executable "${executable}")
    string(REPLACE "\"" "\\\"" executable "${executable}")
    string(REPLACE "`" "\\`" executable "${executable}")
    string(REPLACE "$" "\\$" executable "${executable}")
    set(executable "\"${executable}\"")
    string(REPLACE "\\" "\\\\" executable "${executable}")
endif()

file(READ "${ENTRY_IN}" entry)
string(REPLACE "\nExec=${EXECUTABLE_NAME}\n" "\nExec=${executable}\n" entry "${entry}")
file(WRITE "${ENTRY_OUT}" "${entry}")
