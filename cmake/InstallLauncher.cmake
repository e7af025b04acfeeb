# Writes the launcher nupika.desktop at install time, with Exec= and Path=
# naming the installed program folder. Run by install(CODE) with
# NUPIKA_LAUNCHER_TEMPLATE, NUPIKA_INSTALL_FOLDER and NUPIKA_LAUNCHER_FOLDER set.

# An Exec= value that starts the executable at `path` whatever the path holds:
# quoted, with the quoting's own escapes, then the escapes of any string value
# of a desktop entry, and % doubled.
function(nupika_exec_value path out)
    string(REPLACE "\\" "\\\\" path "${path}")
    string(REPLACE "\"" "\\\"" path "${path}")
    string(REPLACE "`" "\\`" path "${path}")
    string(REPLACE "$" "\\$" path "${path}")
    set(path "\"${path}\"")
    string(REPLACE "\\" "\\\\" path "${path}")
    string(REPLACE "%" "%%" path "${path}")
    set(${out} "${path}" PARENT_SCOPE)
endfunction()

get_filename_component(_prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(_program "${_prefix}/${NUPIKA_INSTALL_FOLDER}")
if(_program MATCHES "\n")
    message(FATAL_ERROR "Cannot install into a folder whose name holds a line break: ${_program}")
endif()
nupika_exec_value("${_program}/nupika" _exec)
string(REPLACE "\\" "\\\\" _path "${_program}")

# The template's lines but its own Exec= and Path=, which name no folder.
file(READ "${NUPIKA_LAUNCHER_TEMPLATE}" _launcher)
string(REGEX REPLACE "\n(Exec|Path)=[^\n]*" "" _launcher "\n${_launcher}")
string(SUBSTRING "${_launcher}" 1 -1 _launcher)
string(APPEND _launcher "Exec=${_exec}\nPath=${_path}\n")

set(_file "$ENV{DESTDIR}${_prefix}/${NUPIKA_LAUNCHER_FOLDER}/nupika.desktop")
message(STATUS "Installing: ${_file}")
file(WRITE "${_file}" "${_launcher}")
