#pragma once

#include <QString>

namespace pelgor {

// Message boxes, behind a small interface so that tests can answer them.
// Texts break lines with a carriage return (character 13); a box shows each
// one as a line break.
class Dialogs {
  public:
    enum class Buttons { Ok, YesNo };
    enum class Icon { None, Information, Critical };
    enum class Answer { Ok, Yes, No };

    virtual ~Dialogs();
    virtual Answer message(const QString& text, Buttons buttons, Icon icon,
                           const QString& title) = 0;
};

// The line break of the program's message texts.
inline constexpr QChar CR = QChar(13);

} // namespace pelgor
