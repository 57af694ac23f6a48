#pragma once

#include "base/dialogs.h"

#include <QString>

#include <vector>

namespace pelgor::fakes {

// Message boxes that are answered at once with a set answer, and remembered.
class FakeDialogs final : public Dialogs {
  public:
    struct Shown {
        QString text;
        Buttons buttons;
        Icon icon;
        QString title;
    };
    std::vector<Shown> shown;
    Answer answer = Answer::Yes;

    Answer message(const QString& text, Buttons buttons, Icon icon, const QString& title) override {
        shown.push_back({text, buttons, icon, title});
        return buttons == Buttons::Ok ? Answer::Ok : answer;
    }
};

} // namespace pelgor::fakes
