// The entry point of the module libpelgor_lastrace.so, which the game loads on
// first use of the Last Race window (lastrace.cpp).
#include "windows/lastracewindow.h"

#include <type_traits>

extern "C" Q_DECL_EXPORT bool pelgor_show_last_race(int version, QWidget* owner,
                                                    const pelgor::LastRaceData* data) {
    static_assert(std::is_same_v<decltype(&pelgor_show_last_race), pelgor::LastRaceEntry>);
    if (version != pelgor::LastRaceInterface || !data || !data->last.isValid())
        return false;
    pelgor::LastRace window(*data, owner);
    window.exec();
    return true;
}
