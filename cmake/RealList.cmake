# Unpacks Japan Post's lists from NUPIKA_SHARED_DATA into the build tree once,
# for the tests and benchmarks that run on them. NUPIKA_REAL_LIST is the path
# of the unpacked national list KEN_ALL.CSV, or empty when the archive is
# absent; NUPIKA_REAL_UTF8_LIST the same for its UTF-8 edition,
# utf_ken_all.csv, and NUPIKA_REAL_OFFICES for the offices' list JIGYOSYO.CSV.

# Sets `variable` to the path of `entry` unpacked from the archive `zip` into
# the build tree's folder `folder` (again when the archive is newer), or to
# the empty text when the archive is absent.
function(nupika_unpack_real_list variable zip entry folder)
    set(_zip "${NUPIKA_SHARED_DATA}/${zip}")
    set(_dir "${CMAKE_BINARY_DIR}/${folder}")
    if(NOT EXISTS "${_zip}")
        message(STATUS "${zip} not found in ${NUPIKA_SHARED_DATA}: its real-list tests will skip")
        set(${variable} "" PARENT_SCOPE)
        return()
    endif()
    if(NOT EXISTS "${_dir}/${entry}" OR "${_zip}" IS_NEWER_THAN "${_dir}/${entry}")
        file(ARCHIVE_EXTRACT INPUT "${_zip}" DESTINATION "${_dir}")
    endif()
    set(${variable} "${_dir}/${entry}" PARENT_SCOPE)
endfunction()

nupika_unpack_real_list(NUPIKA_REAL_LIST ken_all.zip KEN_ALL.CSV real_list)
nupika_unpack_real_list(NUPIKA_REAL_UTF8_LIST utf_ken_all.zip utf_ken_all.csv real_list_utf8)
nupika_unpack_real_list(NUPIKA_REAL_OFFICES jigyosyo.zip JIGYOSYO.CSV real_offices)
