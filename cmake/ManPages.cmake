# The manual pages nupika(1) and nupika-lookup(1), in English and Japanese,
# made from their sources in docs/man/ by cmake/man_page.py and installed
# under share/man (component `manual`): man1/ for English, ja/man1/ for
# Japanese, which `man` shows in a Japanese locale.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(NUPIKA_MAN_PAGES "")
foreach(language en ja)
    if(language STREQUAL "en")
        set(_folder "")
    else()
        set(_folder "${language}/")
    endif()
    foreach(name nupika nupika-lookup)
        set(_source "${PROJECT_SOURCE_DIR}/docs/man/${_folder}${name}.1")
        set(_page "${PROJECT_BINARY_DIR}/man/${_folder}man1/${name}.1")
        add_custom_command(
            OUTPUT "${_page}"
            COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/cmake/man_page.py"
                "${_source}" "${_page}" "${PROJECT_VERSION}" "${language}"
            DEPENDS "${_source}" "${PROJECT_SOURCE_DIR}/cmake/man_page.py"
            COMMENT "Making the manual page ${_folder}${name}.1"
            VERBATIM)
        list(APPEND NUPIKA_MAN_PAGES "${_page}")
        install(FILES "${_page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/${_folder}man1"
            COMPONENT manual)
    endforeach()
endforeach()
add_custom_target(nupika_man ALL DEPENDS ${NUPIKA_MAN_PAGES})
