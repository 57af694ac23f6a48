#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace pelgor {

// The help window (HelpViewer, windows/helpviewer.h) lives in a module of its
// own in the application folder, so that the game neither links nor loads Qt
// Help, nor the Qt Sql its files are read with, until the player first asks for
// help. It sits in the modules folder beside the Last Race window's.
inline constexpr char HelpModuleFile[] = "modules/libpelgor_help.so";

// What the module's window does for the game: HelpViewer's own contents(),
// finder() and quit(), and the window itself.
class HelpWindow {
  public:
    virtual bool contents(const QString& helpFile) = 0;
    virtual bool finder(const QString& helpFile) = 0;
    virtual void quit(const QString& helpFile) = 0;
    virtual QWidget* widget() = 0;

  protected:
    ~HelpWindow() = default; // the window goes with its owner
};

// The module's entry point: makes the help window, a hidden top-level window
// owned by `owner` that goes with it, whose messages for the player go to
// `report` with `context`. Null for another interface version or no owner.
inline constexpr char HelpEntryName[] = "pelgor_make_help_window";
inline constexpr int HelpInterface = 1;
using HelpReport = void (*)(void* context, const QString& text);
using HelpEntry = HelpWindow* (*)(int version, QWidget* owner, HelpReport report, void* context);

// The game's help (F1 and Shift+F1) as the executable holds it: the module is
// loaded from `folder` (the application folder by default) and the window made
// at the first request, and kept for the rest of the run. A module that cannot
// be loaded is reported through error() like a help file that cannot be shown,
// and loading is tried again at the next request.
class Help : public QObject {
    Q_OBJECT
  public:
    explicit Help(QWidget* owner, const QString& folder = {});

    // Opens the window on the table of contents, or on the keyword index, of
    // `helpFile` (HelpViewer::contents() and finder()); false when the module
    // or the file cannot be opened, which error() has told.
    bool contents(const QString& helpFile);
    bool finder(const QString& helpFile);
    // Closes the window and lets go of the file, if it is open for `helpFile`.
    // Before the first request there is nothing to close, and nothing is loaded.
    void quit(const QString& helpFile);

    // The help window once a request has made it, null before (or once its
    // owner has gone).
    QWidget* window() const { return widget_; }

  signals:
    // A message for the player: the help file cannot be shown (HelpViewer::error)
    // or the module cannot be loaded. Lines are broken with CR.
    void error(const QString& text);

  private:
    HelpWindow* load();

    QPointer<QWidget> owner_;
    QString folder_;
    HelpWindow* window_ = nullptr; // owned by owner_, as widget_
    QPointer<QWidget> widget_;
};

} // namespace pelgor
