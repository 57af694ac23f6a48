# The game's data file and its pad as the tests drive them, on any display:
# sourced by the real-window tests' lib.sh and by the Wayland harness. The
# positions are counted from CLIENT_X and CLIENT_Y, the client area's origin
# the harness's locate_field finds.

# Writes the game's data file with an empty table and these options:
# direction (#TRUE# clockwise, #FALSE# anticlockwise), size, character, sound.
write_data_file() {
    local empty=('"Date","01-02-2026"' '"Time","03:04:05"')
    printf '%s\r\n' '"Brantic Lumo! Score/Config"' "\"Clockwise\",$1" "\"MSSize\",$2" \
        '"HighScore(1):",9999' "${empty[@]}" '"HighScore(2):",9999' "${empty[@]}" \
        '"HighScore(3):",9999' "${empty[@]}" "\"Character Number\",$3" \
        "\"Audio Switch\",$4" >"$APP/Pelgor.dat"
}

# Screen position of a point given in twips of the client area.
at() {
    echo "$((CLIENT_X + $1 / 15)) $((CLIENT_Y + $2 / 15))"
}

# Screen position of a quadrant's centre on a pad of size $PAD_SIZE (1, as the
# game starts; a test that races another size sets it), clockwise: each
# quadrant is 750 x PAD_SIZE twips, the pad's corner stays where it is.
PAD_SIZE=1
centre() {
    local q=$((750 * PAD_SIZE / 2)) x=120 y=1080
    case $1 in
    0) at $((x + q)) $((y + q)) ;;
    1) at $((x + 3 * q)) $((y + q)) ;;
    2) at $((x + 3 * q)) $((y + 3 * q)) ;;
    3) at $((x + q)) $((y + 3 * q)) ;;
    esac
}

# The row of the field's black top border in a screenshot of the main window,
# counted from the window's top edge at (x, y), taken at `scale` pixels per
# layout pixel; empty when none is found. The border has the green field right
# below it.
field_border_row() { # screenshot, x, y, scale
    convert "$1" -crop "1x$((120 * $4))+$((($2 + 100) * $4))+$(($3 * $4))" +repage txt:- |
        awk -F'[,:]' '/#000000/ { black = $2 } /#00FF00/ && black == $2 - 1 && !found { print black; found = 1 }'
}
