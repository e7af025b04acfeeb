# Unpacks Japan Post's lists from NUPIKA_SHARED_DATA into the build tree once,
# for the tests and benchmarks that run on them. NUPIKA_REAL_LIST is the path
# of the unpacked national list KEN_ALL.CSV, NUPIKA_REAL_OFFICES that of the
# offices' list JIGYOSYO.CSV; each is empty when its archive is absent.
function(nupika_real_list variable zip entry folder)
    set(_path "")
    set(_zip "${NUPIKA_SHARED_DATA}/${zip}")
    set(_dir "${CMAKE_BINARY_DIR}/${folder}")
    if(EXISTS "${_zip}")
        if(NOT EXISTS "${_dir}/${entry}" OR "${_zip}" IS_NEWER_THAN "${_dir}/${entry}")
            file(ARCHIVE_EXTRACT INPUT "${_zip}" DESTINATION "${_dir}")
        endif()
        set(_path "${_dir}/${entry}")
    else()
        message(STATUS "${zip} not found in ${NUPIKA_SHARED_DATA}: tests on ${entry} will skip")
    endif()
    set(${variable} "${_path}" PARENT_SCOPE)
endfunction()

nupika_real_list(NUPIKA_REAL_LIST ken_all.zip KEN_ALL.CSV real_list)
nupika_real_list(NUPIKA_REAL_OFFICES jigyosyo.zip JIGYOSYO.CSV real_offices)
