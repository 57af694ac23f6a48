#include "windows/help.h"

#include "base/dialogs.h"
#include "base/program.h"

#include <QLibrary>

namespace pelgor {

Help::Help(QWidget* owner, const QString& folder) : owner_(owner), folder_(folder) {}

bool Help::contents(const QString& helpFile) {
    HelpWindow* window = load();
    return window && window->contents(helpFile);
}

bool Help::finder(const QString& helpFile) {
    HelpWindow* window = load();
    return window && window->finder(helpFile);
}

void Help::quit(const QString& helpFile) {
    if (widget_)
        window_->quit(helpFile);
}

// The window, made on first use from the module, which stays loaded for the
// rest of the run (QLibrary's destructor keeps it). Null when the module cannot
// be loaded or refuses, which error() has told.
HelpWindow* Help::load() {
    if (widget_)
        return window_;
    const QString file =
        appDirFrom(folder_.isEmpty() ? program().AppDir : folder_) + QLatin1String(HelpModuleFile);
    const auto cannotLoad = [this](const QString& why) {
        emit error(tr("The help could not be shown:") + CR + why);
        return nullptr;
    };
    QLibrary library(file);
    const auto entry = reinterpret_cast<HelpEntry>(library.resolve(HelpEntryName));
    if (!entry)
        return cannotLoad(library.errorString());
    const HelpReport report = [](void* context, const QString& text) {
        emit static_cast<Help*>(context)->error(text);
    };
    HelpWindow* window = entry(HelpInterface, owner_, report, this);
    if (!window)
        return cannotLoad(
            tr("%1 refused to make the window: another version, or no owner").arg(file));
    window_ = window;
    widget_ = window->widget();
    return window_;
}

} // namespace pelgor
