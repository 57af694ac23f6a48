// The entry point of the module libpelgor_help.so, which the game loads at the
// first request for help (help.cpp).
#include "windows/help.h"
#include "windows/helpviewer.h"

#include <type_traits>

namespace {

// The help viewer as the game's help window.
class GameHelpWindow final : public pelgor::HelpViewer, public pelgor::HelpWindow {
  public:
    using HelpViewer::HelpViewer;

    bool contents(const QString& helpFile) override { return HelpViewer::contents(helpFile); }
    bool finder(const QString& helpFile) override { return HelpViewer::finder(helpFile); }
    void quit(const QString& helpFile) override { HelpViewer::quit(helpFile); }
    QWidget* widget() override { return this; }
};

} // namespace

extern "C" Q_DECL_EXPORT pelgor::HelpWindow*
pelgor_make_help_window(int version, QWidget* owner, pelgor::HelpReport report, void* context) {
    static_assert(std::is_same_v<decltype(&pelgor_make_help_window), pelgor::HelpEntry>);
    if (version != pelgor::HelpInterface || !owner || !report)
        return nullptr;
    auto* window = new GameHelpWindow(owner);
    QObject::connect(window, &pelgor::HelpViewer::error, window,
                     [report, context](const QString& text) { report(context, text); });
    return window;
}
