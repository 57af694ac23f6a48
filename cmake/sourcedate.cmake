# The time the sources were last changed, in seconds since 1970, for whatever
# the build records a time in (the help collection, the package's files):
# SOURCE_DATE_EPOCH when set, otherwise the time of the last commit, otherwise
# the release date. The same commit thus always gives the same bytes.
set(PELGOR_RELEASE_EPOCH 1797163200) # 2026-12-13 12:00 UTC, the release date
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(PELGOR_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
    execute_process(
        COMMAND git -C ${CMAKE_SOURCE_DIR} log -1 --format=%ct
        OUTPUT_VARIABLE PELGOR_SOURCE_DATE_EPOCH
        OUTPUT_STRIP_TRAILING_WHITESPACE
        ERROR_QUIET
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT PELGOR_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
        set(PELGOR_SOURCE_DATE_EPOCH ${PELGOR_RELEASE_EPOCH})
    endif()
endif()
