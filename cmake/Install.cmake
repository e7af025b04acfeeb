# What `cmake --install` lays out: the program folder that the program runs
# from, under the data folder as a user's install keeps it
# (--prefix ~/.local gives ~/.local/share/nupika), and beside it the desktop's
# launcher, icons and AppStream entry.
#
#   share/nupika/          nupika  nupika-lookup  最新版のダウンロード.html
#                          data/about.dat  data/KEN_ALL.CSV  data/JIGYOSYO.CSV
#   share/applications/nupika.desktop
#   share/icons/hicolor/<size>/apps/nupika.{png,svg}
#   share/metainfo/example.nupika.nupika.metainfo.xml
#   share/man/man1/nupika.1  nupika-lookup.1   share/man/ja/man1/ (the same in Japanese)
#
# Components: `program` (the executables, about.dat and the link file),
# `lists` (our small sample lists), `desktop` and `manual`. scripts/install.sh
# takes `program`, `desktop` and `manual` and puts in the lists it has checked
# itself.
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/ManPages.cmake)

set(NUPIKA_INSTALL_FOLDER "${CMAKE_INSTALL_DATADIR}/nupika")

install(TARGETS nupika-lookup RUNTIME DESTINATION "${NUPIKA_INSTALL_FOLDER}" COMPONENT program)
install(FILES "${PROJECT_SOURCE_DIR}/data/about.dat"
    DESTINATION "${NUPIKA_INSTALL_FOLDER}/data" COMPONENT program)
install(FILES "${PROJECT_SOURCE_DIR}/data/最新版のダウンロード.html"
    DESTINATION "${NUPIKA_INSTALL_FOLDER}" COMPONENT program)
install(FILES "${PROJECT_SOURCE_DIR}/data/KEN_ALL.CSV" "${PROJECT_SOURCE_DIR}/data/JIGYOSYO.CSV"
    DESTINATION "${NUPIKA_INSTALL_FOLDER}/data" COMPONENT lists)

if(NUPIKA_BUILD_GUI)
    install(TARGETS nupika RUNTIME DESTINATION "${NUPIKA_INSTALL_FOLDER}" COMPONENT program)

    set(_nupika_icons "${CMAKE_INSTALL_DATADIR}/icons/hicolor")
    foreach(size 16 24 32 48 256)
        install(FILES "${PROJECT_BINARY_DIR}/app/icons/${size}x${size}/nupika.png"
            DESTINATION "${_nupika_icons}/${size}x${size}/apps" COMPONENT desktop)
    endforeach()
    install(FILES "${PROJECT_SOURCE_DIR}/ui/icons/nupika.svg"
        DESTINATION "${_nupika_icons}/scalable/apps" COMPONENT desktop)
    install(FILES "${PROJECT_SOURCE_DIR}/app/nupika.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo"
        RENAME example.nupika.nupika.metainfo.xml COMPONENT desktop)
    # The launcher names the installed program, whose path is known only when
    # installing (--prefix).
    install(CODE "
        set(NUPIKA_LAUNCHER_TEMPLATE \"${PROJECT_SOURCE_DIR}/app/nupika.desktop\")
        set(NUPIKA_INSTALL_FOLDER \"${NUPIKA_INSTALL_FOLDER}\")
        set(NUPIKA_LAUNCHER_FOLDER \"${CMAKE_INSTALL_DATADIR}/applications\")
        include(\"${PROJECT_SOURCE_DIR}/cmake/InstallLauncher.cmake\")"
        COMPONENT desktop)
endif()
