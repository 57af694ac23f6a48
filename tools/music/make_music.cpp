// make_music PATH: writes the race music as a Standard MIDI File to PATH.
#include "song.h"

#include <exception>
#include <iostream>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::cerr << "usage: make_music OUTPUT.mid\n";
        return 2;
    }
    try {
        if (!pelgor::music::writeSong(argv[1])) {
            std::cerr << "make_music: cannot write " << argv[1] << '\n';
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "make_music: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
