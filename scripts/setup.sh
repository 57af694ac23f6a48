# Shared by play.sh and test.sh: installs the Debian packages the game needs to
# build, run and be tested, then configures and builds it. Sourced, not run.

PELGOR_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# To build and run the game. The Last Race window draws on Qt Charts, whose
# CMake package needs Qt OpenGL's. On a Wayland desktop the game's window is a
# native one through Qt's Wayland platform.
PELGOR_PACKAGES=(
    build-essential dpkg-dev cmake ninja-build pkg-config
    qt6-base-dev qt6-tools-dev qt6-tools-dev-tools qt6-documentation-tools
    qt6-charts-dev libqt6opengl6-dev
    libsdl2-dev libfluidsynth-dev libvorbis-dev timgm6mb-soundfont
    libxcb1-dev libxcb-xinput-dev libx11-dev qt6-wayland
    fonts-ipafont-gothic fonts-liberation2
)
# To test it: the test framework, a virtual X display with its tools, the
# checkers of the desktop entry, the AppStream metainfo, the scalable icon and
# the Debian package, the desktop's MIME database and GIO's `gio`, which
# resolves a run file's type and opens it as a file manager does, man to render the manual page, `file`, which cpack needs
# to make the Debian package (a minimal Debian lacks it), a comma-decimal
# locale, a window manager, and two desktops' clipboard managers (Xfce's
# xfsettingsd and parcellite) with a session bus for them. The game also plays
# through the two sound servers desktops run, PipeWire (with its session
# manager WirePlumber and its PulseAudio service) and PulseAudio, which
# pulseaudio-utils (pactl, parecord) drives and records; the session bus serves
# them as well. The music's renderer is tested with the two other General MIDI
# soundfonts Debian has besides TimGM6mb, FluidR3_GM (which becomes the
# system's default soundfont) and MuseScore's small sf3 one. The Wayland tests
# run the game under a headless sway with its Xwayland, take screenshots with
# grim and read the clipboard with wl-clipboard; jq reads sway's answers, and
# their input client builds on libwayland (with wayland-scanner) and xkbcommon.
# The touch tests run the game under a test compositor of their own, built on
# wlroots 0.15 (its headless backend gives the seat a touch screen) with the
# xdg-shell protocol file from wayland-protocols, and Xwayland for X clients.
# The motion-to-photon benchmark moves the pointer through XTest and watches
# the window through the Damage and XFixes extensions.
PELGOR_TEST_PACKAGES=(
    libgtest-dev xvfb xauth xdotool xclip x11-utils imagemagick
    desktop-file-utils appstream libxml2-utils lintian man-db file
    shared-mime-info libglib2.0-bin
    locales openbox xfce4-settings parcellite dbus-daemon
    pipewire pipewire-bin pipewire-pulse wireplumber pulseaudio pulseaudio-utils
    fluid-soundfont-gm musescore-general-soundfont-small
    sway xwayland grim wl-clipboard jq libwayland-dev libxkbcommon-dev
    libwlroots-dev wayland-protocols libxtst-dev libxdamage-dev libxfixes-dev
)
# The comma-decimal locale that tests run the game in, as many players do.
PELGOR_TEST_LOCALE=de_DE.UTF-8

pelgor_missing_packages() {
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            echo "$pkg"
        fi
    done
}

pelgor_install() {
    local missing
    mapfile -t missing < <(pelgor_missing_packages "$@")
    [ ${#missing[@]} -eq 0 ] && return 0

    echo "Installing: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo=(sudo)
        else
            echo "error: these packages are missing and installing them needs root or sudo: ${missing[*]}" >&2
            return 1
        fi
    fi
    export DEBIAN_FRONTEND=noninteractive
    if ! "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -q; then
        echo "error: apt-get update failed; check the network and the package sources." >&2
        return 1
    fi
    if ! "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"; then
        echo "error: could not install the packages: ${missing[*]}" >&2
        return 1
    fi
}

# Generates a locale that is not yet installed (as root or through sudo).
pelgor_locale() {
    local locale=$1 name
    name=$(echo "${locale}" | sed 's/UTF-8/utf8/')
    locale -a 2>/dev/null | grep -qx "$name" && return 0
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    echo "Generating the locale $locale"
    if ! grep -q "^$locale UTF-8" /etc/locale.gen 2>/dev/null; then
        echo "$locale UTF-8" | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
    fi
    "${sudo[@]}" locale-gen >/dev/null
}

# Configures and builds into $PELGOR_ROOT/build (Release unless BUILD_TYPE says otherwise).
pelgor_build() {
    local build_type=${BUILD_TYPE:-Release}
    cmake -S "$PELGOR_ROOT" -B "$PELGOR_ROOT/build" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" "$@" &&
        cmake --build "$PELGOR_ROOT/build" -j "$(nproc)"
}
