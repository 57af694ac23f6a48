# Installing the game as a desktop application, and its Debian package.
#
# `cmake --install <build> [--prefix <prefix>]` lays out:
#
#   <prefix>/lib/pelgor/           the application folder: the executable and every
#                                  file it reads beside itself (all of build/app/,
#                                  never a Pelgor.dat or Pelgor.runs a run left there), and the
#                                  file `installed-copy` that marks it as installed
#   <prefix>/bin/pelgor            launcher script, runs ../lib/pelgor/pelgor
#   <prefix>/share/applications/org.tamsel.pelgor.desktop
#   <prefix>/share/icons/hicolor/<n>x<n>/apps/org.tamsel.pelgor.png   n = 16 .. 256
#   <prefix>/share/icons/hicolor/scalable/apps/org.tamsel.pelgor.svg
#   <prefix>/share/metainfo/org.tamsel.pelgor.metainfo.xml
#   <prefix>/share/mime/packages/org.tamsel.pelgor.xml   the type of shared runs
#   <prefix>/share/man/man6/pelgor.6.gz
#   <prefix>/share/doc/pelgor/     copyright, changelog.gz (Debian's formats)
#
# An installed copy keeps Pelgor.dat in the user's data folder
# (~/.local/share/Pelgor), whoever runs it.
#
# `cpack -G DEB` (or `cpack`) in the build folder makes pelgor_<version>_<arch>.deb
# holding the same tree under /usr, except that the launcher is /usr/games/pelgor,
# as Debian keeps games. Its build flags: cmake/buildflags.cmake.

include(GNUInstallDirs)

set(PELGOR_DESKTOP_ID org.tamsel.pelgor)
# The type of a shared run, "*.pelgor-run", which the desktop entry opens.
set(PELGOR_RUN_MIME_TYPE application/x-pelgor-run)
set(PELGOR_HOMEPAGE https://tamsel.org/pelgor/)
set(PELGOR_RELEASE_DATE 2026-12-13)
set(PELGOR_INSTALL_APPDIR lib/pelgor CACHE STRING
    "The installed application folder, relative to the install prefix")

set(PELGOR_DIST_DIR ${CMAKE_SOURCE_DIR}/dist)
set(PELGOR_DIST_BINARY_DIR ${CMAKE_BINARY_DIR}/dist)

# Every file and folder is installed with the mode named here, whatever the mode
# of its source: a tree unpacked from an archive under a umask of 002 has files
# that the group may write, and those must not be installed so. Data 0644,
# programs, scripts and folders 0755.
set(PELGOR_DATA_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(PELGOR_PROGRAM_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${PELGOR_PROGRAM_PERMISSIONS})
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${PELGOR_PROGRAM_PERMISSIONS})

# --- The application folder --------------------------------------------------

install(TARGETS pelgor pelgor-music RUNTIME DESTINATION ${PELGOR_INSTALL_APPDIR}
    PERMISSIONS ${PELGOR_PROGRAM_PERMISSIONS})
# Every other file the build put beside the executable. A data file or a trial
# file left by running the game from the build folder is not part of the game.
install(DIRECTORY ${PELGOR_APP_DIR}/
    DESTINATION ${PELGOR_INSTALL_APPDIR}
    FILE_PERMISSIONS ${PELGOR_DATA_PERMISSIONS}
    DIRECTORY_PERMISSIONS ${PELGOR_PROGRAM_PERMISSIONS}
    PATTERN pelgor EXCLUDE
    PATTERN pelgor-music EXCLUDE
    PATTERN Pelgor.dat* EXCLUDE
    PATTERN Pelgor.runs* EXCLUDE
    REGEX "/\\.[^/]*$" EXCLUDE)

# The mark of an installed copy: the game then keeps its data file in the
# user's data folder, even where it could write to this folder (as root).
install(FILES ${PELGOR_DIST_DIR}/installed-copy DESTINATION ${PELGOR_INSTALL_APPDIR}
    PERMISSIONS ${PELGOR_DATA_PERMISSIONS})

# --- The launcher on the PATH ------------------------------------------------

# A script rather than a symbolic link: the game finds its files from its own
# folder, and a script names that folder without relying on /proc. It goes to
# bin/ (~/.local/bin is on a user's PATH); the package's goes to /usr/games
# instead, from the component that only the package installs. Both folders sit
# beside lib/, so one script serves both.
set(PELGOR_PACKAGE_BINDIR games)
file(RELATIVE_PATH PELGOR_LAUNCHER_TO_APPDIR
    /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${PELGOR_INSTALL_APPDIR})
file(RELATIVE_PATH package_launcher_to_appdir
    /prefix/${PELGOR_PACKAGE_BINDIR} /prefix/${PELGOR_INSTALL_APPDIR})
if(NOT package_launcher_to_appdir STREQUAL PELGOR_LAUNCHER_TO_APPDIR)
    message(FATAL_ERROR "${CMAKE_INSTALL_BINDIR} and ${PELGOR_PACKAGE_BINDIR} must lie side by side")
endif()
configure_file(${PELGOR_DIST_DIR}/pelgor.sh.in ${PELGOR_DIST_BINARY_DIR}/pelgor @ONLY)
install(PROGRAMS ${PELGOR_DIST_BINARY_DIR}/pelgor DESTINATION ${CMAKE_INSTALL_BINDIR}
    PERMISSIONS ${PELGOR_PROGRAM_PERMISSIONS} COMPONENT Launcher)
install(PROGRAMS ${PELGOR_DIST_BINARY_DIR}/pelgor DESTINATION ${PELGOR_PACKAGE_BINDIR}
    PERMISSIONS ${PELGOR_PROGRAM_PERMISSIONS} COMPONENT PackageLauncher EXCLUDE_FROM_ALL)

# --- Manual page, copyright and changelog --------------------------------------

# Compressed as Debian has them: gzip -9, without a name or time stamp, so that
# the same text always gives the same bytes. The copyright file stays plain.
find_program(PELGOR_GZIP gzip REQUIRED)
configure_file(${PELGOR_DIST_DIR}/pelgor.6.in ${PELGOR_DIST_BINARY_DIR}/pelgor.6 @ONLY)
set(compressed)
foreach(pair "${PELGOR_DIST_BINARY_DIR}/pelgor.6|pelgor.6.gz"
             "${PELGOR_DIST_DIR}/debian/changelog|changelog.gz")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 plain)
    list(GET pair 1 name)
    add_custom_command(
        OUTPUT ${PELGOR_DIST_BINARY_DIR}/${name}
        COMMAND ${PELGOR_GZIP} -9 -n -c ${plain} > ${PELGOR_DIST_BINARY_DIR}/${name}
        DEPENDS ${plain}
        COMMENT "Compressing ${name}")
    list(APPEND compressed ${PELGOR_DIST_BINARY_DIR}/${name})
endforeach()
add_custom_target(pelgor_docs ALL DEPENDS ${compressed})
install(FILES ${PELGOR_DIST_BINARY_DIR}/pelgor.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6
    PERMISSIONS ${PELGOR_DATA_PERMISSIONS})

# The copyright file in Debian's machine-readable format: its header, then the
# licence text of LICENSE, each line indented by one space and empty lines as " .".
file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence)
string(FIND "${licence}" "Permission" start)
string(SUBSTRING "${licence}" ${start} -1 licence)
string(STRIP "${licence}" licence)
string(REPLACE "\n" "\n " licence " ${licence}")
string(REPLACE "\n \n" "\n .\n" licence "${licence}")
file(READ ${PELGOR_DIST_DIR}/debian/copyright.in copyright)
file(CONFIGURE OUTPUT ${PELGOR_DIST_BINARY_DIR}/copyright
    CONTENT "${copyright}${licence}\n" @ONLY)
set(PELGOR_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/pelgor)
install(FILES ${PELGOR_DIST_BINARY_DIR}/copyright ${PELGOR_DIST_BINARY_DIR}/changelog.gz
    DESTINATION ${PELGOR_DOC_DIR} PERMISSIONS ${PELGOR_DATA_PERMISSIONS})

# --- Desktop entry, icons, AppStream metainfo --------------------------------

configure_file(${PELGOR_DIST_DIR}/${PELGOR_DESKTOP_ID}.desktop.in
    ${PELGOR_DIST_BINARY_DIR}/${PELGOR_DESKTOP_ID}.desktop @ONLY)
install(FILES ${PELGOR_DIST_BINARY_DIR}/${PELGOR_DESKTOP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications PERMISSIONS ${PELGOR_DATA_PERMISSIONS})

# The screenshots the metainfo shows are kept in the repository at
# dist/screenshots/ and published under the homepage's screenshots/: the first
# is the default. Each is a file name and its caption.
set(PELGOR_SCREENSHOTS
    "race.png|The runner on the track and the pad at the lower left"
    "ghost.png|A race against the ghost of the best run"
    "last-race.png|The last race: speed, splits against the best run and progress")
set(PELGOR_BUGTRACKER ${PELGOR_HOMEPAGE}bugs/)
set(PELGOR_HELP_URL ${PELGOR_HOMEPAGE}help/)
set(PELGOR_SCREENSHOTS_XML "")
set(screenshot_type " type=\"default\"")
foreach(entry IN LISTS PELGOR_SCREENSHOTS)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 name)
    list(GET entry 1 caption)
    set(picture ${PELGOR_DIST_DIR}/screenshots/${name})
    # A PNG's width and height: two big-endian 32-bit numbers at byte 16.
    file(READ ${picture} png_size OFFSET 16 LIMIT 8 HEX)
    string(SUBSTRING "${png_size}" 0 8 hex_width)
    string(SUBSTRING "${png_size}" 8 8 hex_height)
    math(EXPR width "0x${hex_width}")
    math(EXPR height "0x${hex_height}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${picture})
    string(APPEND PELGOR_SCREENSHOTS_XML
        "    <screenshot${screenshot_type}>\n"
        "      <caption>${caption}</caption>\n"
        "      <image type=\"source\" width=\"${width}\" height=\"${height}\">"
        "${PELGOR_HOMEPAGE}screenshots/${name}</image>\n"
        "    </screenshot>\n")
    set(screenshot_type "")
endforeach()
string(REGEX REPLACE "\n$" "" PELGOR_SCREENSHOTS_XML "${PELGOR_SCREENSHOTS_XML}")
configure_file(${PELGOR_DIST_DIR}/${PELGOR_DESKTOP_ID}.metainfo.xml.in
    ${PELGOR_DIST_BINARY_DIR}/${PELGOR_DESKTOP_ID}.metainfo.xml @ONLY)
install(FILES ${PELGOR_DIST_BINARY_DIR}/${PELGOR_DESKTOP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo PERMISSIONS ${PELGOR_DATA_PERMISSIONS})

# The type of a shared run, for file managers to open it in the game. The
# package leaves the database's update to shared-mime-info's trigger; an install
# elsewhere runs update-mime-database on <prefix>/share/mime.
configure_file(${PELGOR_DIST_DIR}/${PELGOR_DESKTOP_ID}.mime.xml.in
    ${PELGOR_DIST_BINARY_DIR}/${PELGOR_DESKTOP_ID}.xml @ONLY)
install(FILES ${PELGOR_DIST_BINARY_DIR}/${PELGOR_DESKTOP_ID}.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages PERMISSIONS ${PELGOR_DATA_PERMISSIONS})

# The icons are drawn at build time from the program's 32 x 32 icon.
# (Cached so that the install test compares the icons with the same picture.)
unset(PELGOR_ICON_SOURCE CACHE)
foreach(candidate icon.xpm icon.png)
    if(EXISTS ${CMAKE_SOURCE_DIR}/assets/pictures/${candidate})
        set(PELGOR_ICON_SOURCE ${CMAKE_SOURCE_DIR}/assets/pictures/${candidate}
            CACHE INTERNAL "The program icon the desktop icons are drawn from")
        break()
    endif()
endforeach()
if(NOT PELGOR_ICON_SOURCE)
    message(FATAL_ERROR "The program icon assets/pictures/icon.xpm (or icon.png) is missing")
endif()
add_subdirectory(${CMAKE_SOURCE_DIR}/tools/icons ${CMAKE_BINARY_DIR}/tools/icons)
foreach(size IN LISTS PELGOR_ICON_SIZES)
    install(FILES ${PELGOR_ICON_DIR}/${size}x${size}/apps/${PELGOR_DESKTOP_ID}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
        PERMISSIONS ${PELGOR_DATA_PERMISSIONS})
endforeach()
install(FILES ${PELGOR_ICON_DIR}/scalable/apps/${PELGOR_DESKTOP_ID}.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    PERMISSIONS ${PELGOR_DATA_PERMISSIONS})

# --- The Debian package --------------------------------------------------------

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelgor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Tamsel)
set(CPACK_PACKAGE_CONTACT "Tamsel <pelgor@tamsel.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "100-metre sprint raced with the mouse")
# Under the summary, in lines of at most 80 characters, as Debian's description
# field wants them.
set(CPACK_PACKAGE_DESCRIPTION "Pelgor with Lumo! is a 100-metre sprint for one player. Keep the pointer
on the start quadrant of the pad until GO, then circle it over the pad's
four quadrants: every quadrant entered is one metre, and the 100th stops
the clock.
.
The best three times are kept in a high-score table; six runners, five pad
sizes and either direction of rotation can be chosen.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
# Stripped as Debian strips programs, without the compiler's notes either: the
# executables and the modules of the help window and of the Last Race window.
string(CONFIGURE [[
    if(CMAKE_INSTALL_DO_STRIP)
        foreach(program pelgor pelgor-music modules/libpelgor_help.so
                        modules/libpelgor_lastrace.so)
            execute_process(
                COMMAND "@CMAKE_STRIP@" --remove-section=.comment --remove-section=.note
                        --strip-unneeded
                        "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/@PELGOR_INSTALL_APPDIR@/${program}"
                COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
    endif()
]] strip_as_debian @ONLY)
install(CODE "${strip_as_debian}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PELGOR_HOMEPAGE})
# One package of everything a plain install lays out, except that its launcher
# is the one for /usr/games.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified PackageLauncher)
# dpkg-shlibdeps names the libraries the executables and the modules link: Qt's
# core, GUI (with the X11 platform plugin) and widgets, XCB, Qt Help (the help
# window's module) and Qt Charts (the Last Race window's), FluidSynth and Vorbis
# (the music's renderer), and the C and C++ runtimes. These are what the game
# loads or reads at run time besides them: the SQLite driver the help engine
# opens its files with, SDL2 and libvorbisfile (loaded when the audio output
# opens), a General MIDI soundfont (TimGM6mb, or any other that provides the
# system's default), the fonts the windows are drawn with, and Qt's Wayland
# platform, which gives the game a native window on a Wayland desktop.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, libsdl2-2.0-0, libvorbisfile3, timgm6mb-soundfont | sf2-soundfont-gm, \
fonts-ipafont-gothic, fonts-liberation2, qt6-wayland")

# The files' times in the package are those of the last commit
# (SOURCE_DATE_EPOCH), so that building the same commit again gives the same
# bytes; the package config file sets it for cpack unless it is set already
# (cmake/sourcedate.cmake has the same rule for the build).
configure_file(${CMAKE_SOURCE_DIR}/cmake/cpackconfig.cmake.in
    ${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake)

include(CPack)
