# Unpacks Japan Post's national list from NUPIKA_SHARED_DATA into the build tree
# once, for the tests and benchmarks that run on it. NUPIKA_REAL_LIST is the
# path of the unpacked KEN_ALL.CSV, or empty when the archive is absent;
# NUPIKA_REAL_OFFICES that of the offices' list JIGYOSYO.CSV, the same way.
set(NUPIKA_REAL_LIST "")
set(_nupika_zip "${NUPIKA_SHARED_DATA}/ken_all.zip")
set(_nupika_real_dir "${CMAKE_BINARY_DIR}/real_list")
if(EXISTS "${_nupika_zip}")
    if(NOT EXISTS "${_nupika_real_dir}/KEN_ALL.CSV"
       OR "${_nupika_zip}" IS_NEWER_THAN "${_nupika_real_dir}/KEN_ALL.CSV")
        file(ARCHIVE_EXTRACT INPUT "${_nupika_zip}" DESTINATION "${_nupika_real_dir}")
    endif()
    set(NUPIKA_REAL_LIST "${_nupika_real_dir}/KEN_ALL.CSV")
else()
    message(STATUS "ken_all.zip not found in ${NUPIKA_SHARED_DATA}: real-list tests will skip")
endif()

set(NUPIKA_REAL_OFFICES "")
set(_nupika_offices_zip "${NUPIKA_SHARED_DATA}/jigyosyo.zip")
set(_nupika_offices_dir "${CMAKE_BINARY_DIR}/real_offices")
if(EXISTS "${_nupika_offices_zip}")
    if(NOT EXISTS "${_nupika_offices_dir}/JIGYOSYO.CSV"
       OR "${_nupika_offices_zip}" IS_NEWER_THAN "${_nupika_offices_dir}/JIGYOSYO.CSV")
        file(ARCHIVE_EXTRACT INPUT "${_nupika_offices_zip}" DESTINATION "${_nupika_offices_dir}")
    endif()
    set(NUPIKA_REAL_OFFICES "${_nupika_offices_dir}/JIGYOSYO.CSV")
else()
    message(STATUS "jigyosyo.zip not found in ${NUPIKA_SHARED_DATA}: real office-list tests will skip")
endif()
