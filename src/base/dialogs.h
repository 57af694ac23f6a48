#pragma once

#include <QString>

#include <optional>

namespace pelgor {

// Message boxes, behind a small interface so that tests can answer them.
// Texts break lines with a carriage return (character 13); a box shows each
// one as a line break. A box shows its text as plain text, without
// bidirectional controls (shownText()), since a text may name a file or a run.
class Dialogs {
  public:
    enum class Buttons { Ok, YesNo };
    enum class Icon { None, Information, Critical };
    enum class Answer { Ok, Yes, No };

    virtual ~Dialogs();
    virtual Answer message(const QString& text, Buttons buttons, Icon icon,
                           const QString& title) = 0;

    // The standard dialogs that ask for a file to save to, a file to open (in
    // `folder`) and a line of at most `maxLength` characters; `filter` names the
    // files offered, as "Runs (*.ext)". Each gives nothing when the player
    // cancels (so do these defaults).
    virtual QString saveFileName(const QString& title, const QString& suggested,
                                 const QString& filter);
    virtual QString openFileName(const QString& title, const QString& folder,
                                 const QString& filter);
    virtual std::optional<QString> text(const QString& title, const QString& label, int maxLength);
};

// The line break of the program's message texts.
inline constexpr QChar CR = QChar(13);

} // namespace pelgor
