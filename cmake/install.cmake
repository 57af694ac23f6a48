# Installing the game as a desktop application, and its Debian package.
#
# `cmake --install <build> [--prefix <prefix>]` lays out:
#
#   <prefix>/lib/pelgor/           the application folder: the executable and every
#                                  file it reads beside itself (all of build/app/,
#                                  never a Pelgor.dat a run left there)
#   <prefix>/bin/pelgor            launcher script, runs ../lib/pelgor/pelgor
#   <prefix>/share/applications/org.tamsel.Pelgor.desktop
#   <prefix>/share/icons/hicolor/<n>x<n>/apps/org.tamsel.Pelgor.png   n = 16 .. 256
#   <prefix>/share/metainfo/org.tamsel.Pelgor.metainfo.xml
#
# The installed application folder is normally not writable, so the game then
# keeps Pelgor.dat in the user's data folder (~/.local/share/Pelgor).
#
# `cpack -G DEB` (or `cpack`) in the build folder makes pelgor_<version>_<arch>.deb
# holding the same tree under /usr.

include(GNUInstallDirs)

set(PELGOR_DESKTOP_ID org.tamsel.Pelgor)
set(PELGOR_HOMEPAGE https://tamsel.org/pelgor/)
set(PELGOR_RELEASE_DATE 2026-12-13)
set(PELGOR_INSTALL_APPDIR lib/pelgor CACHE STRING
    "The installed application folder, relative to the install prefix")

set(PELGOR_DIST_DIR ${CMAKE_SOURCE_DIR}/dist)
set(PELGOR_DIST_BINARY_DIR ${CMAKE_BINARY_DIR}/dist)

# --- The application folder --------------------------------------------------

install(TARGETS pelgor RUNTIME DESTINATION ${PELGOR_INSTALL_APPDIR})
# Every other file the build put beside the executable. A data file or a trial
# file left by running the game from the build folder is not part of the game.
install(DIRECTORY ${PELGOR_APP_DIR}/
    DESTINATION ${PELGOR_INSTALL_APPDIR}
    USE_SOURCE_PERMISSIONS
    PATTERN pelgor EXCLUDE
    PATTERN Pelgor.dat* EXCLUDE
    REGEX "/\\.[^/]*$" EXCLUDE)

# --- The launcher on the PATH ------------------------------------------------

# A script rather than a symbolic link: the game finds its files from its own
# folder, and a script names that folder without relying on /proc.
file(RELATIVE_PATH PELGOR_LAUNCHER_TO_APPDIR
    /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${PELGOR_INSTALL_APPDIR})
configure_file(${PELGOR_DIST_DIR}/pelgor.sh.in ${PELGOR_DIST_BINARY_DIR}/pelgor @ONLY)
install(PROGRAMS ${PELGOR_DIST_BINARY_DIR}/pelgor DESTINATION ${CMAKE_INSTALL_BINDIR})

# --- Desktop entry, icons, AppStream metainfo --------------------------------

configure_file(${PELGOR_DIST_DIR}/${PELGOR_DESKTOP_ID}.desktop.in
    ${PELGOR_DIST_BINARY_DIR}/${PELGOR_DESKTOP_ID}.desktop @ONLY)
install(FILES ${PELGOR_DIST_BINARY_DIR}/${PELGOR_DESKTOP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

configure_file(${PELGOR_DIST_DIR}/${PELGOR_DESKTOP_ID}.metainfo.xml.in
    ${PELGOR_DIST_BINARY_DIR}/${PELGOR_DESKTOP_ID}.metainfo.xml @ONLY)
install(FILES ${PELGOR_DIST_BINARY_DIR}/${PELGOR_DESKTOP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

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
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# --- The Debian package --------------------------------------------------------

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelgor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Tamsel)
set(CPACK_PACKAGE_CONTACT "Tamsel <pelgor@tamsel.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "100-metre sprint raced with the mouse")
set(CPACK_PACKAGE_DESCRIPTION
    "Pelgor with Lumo! is a 100-metre sprint for one player. Keep the pointer on the \
start quadrant of the pad until GO, then circle it over the pad's four quadrants: \
every quadrant entered is one metre, and the 100th stops the clock. The best three \
times are kept in a high-score table; six runners, five pad sizes and either \
direction of rotation can be chosen.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PELGOR_HOMEPAGE})
# The libraries the executable links are found by dpkg-shlibdeps (when present);
# these are what it loads or reads at run time besides them: the widgets and help
# libraries, the X11 platform plugin (in libqt6gui6), the SQLite driver the help
# engine opens its files with, SDL2_mixer with FluidSynth and a General MIDI
# sound font for the music, and the fonts the windows are drawn with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6widgets6, libqt6help6, libqt6gui6, libqt6sql6-sqlite, libsdl2-mixer-2.0-0, \
libfluidsynth3, timgm6mb-soundfont, fonts-ipafont-gothic, fonts-liberation2")

include(CPack)
