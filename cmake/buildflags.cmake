# Debian's compiler and linker flags, as its packages are built with them:
# `dpkg-buildflags` with every hardening feature on (stack protector, fortified
# C library calls, read-only relocations, immediate binding) and the source
# folder mapped to "." in debugging information, so that the package does not
# depend on where it was built. The build type keeps choosing the optimisation
# level and whether there is debugging information. Sanitizer builds keep their
# own flags.
option(PELGOR_DEBIAN_BUILDFLAGS
    "Build optimised builds with Debian's hardened compiler and linker flags" ON)

if(PELGOR_DEBIAN_BUILDFLAGS
   AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$"
   AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    find_program(PELGOR_DPKG_BUILDFLAGS dpkg-buildflags)
    if(NOT PELGOR_DPKG_BUILDFLAGS)
        message(WARNING "dpkg-buildflags not found (package dpkg-dev): building without "
                        "Debian's hardening flags")
    else()
        set(PELGOR_HARDENING_COMPILE_FLAGS)
        set(PELGOR_HARDENING_LINK_FLAGS)
        foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
            execute_process(
                COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                        ${PELGOR_DPKG_BUILDFLAGS} --get ${kind}
                WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                OUTPUT_VARIABLE flags
                OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
            separate_arguments(flags UNIX_COMMAND "${flags}")
            list(FILTER flags EXCLUDE REGEX "^-(O[0-9s]?|g)$")
            if(kind STREQUAL LDFLAGS)
                list(APPEND PELGOR_HARDENING_LINK_FLAGS ${flags})
            else()
                list(APPEND PELGOR_HARDENING_COMPILE_FLAGS ${flags})
            endif()
        endforeach()
        add_compile_options(${PELGOR_HARDENING_COMPILE_FLAGS})
        add_link_options(${PELGOR_HARDENING_LINK_FLAGS})
        message(STATUS "Debian build flags: ${PELGOR_HARDENING_COMPILE_FLAGS} "
                       "${PELGOR_HARDENING_LINK_FLAGS}")
    endif()
endif()
