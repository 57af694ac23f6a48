#pragma once

#include "base/dialogs.h"
#include "sound/mmcontrol.h"

#include <QString>

#include <deque>
#include <vector>

namespace pelgor::fakes {

// Players and message boxes that write what happens to them into one shared
// log, so that a test sees the order of everything.
using Log = std::vector<QString>;

// A player that writes every property and command into the shared log.
class LoggingPlayer : public MMControl {
  public:
    LoggingPlayer(QString name, Log& log) : name_(std::move(name)), log_(log) {}
    void setDeviceType(const QString& v) override { add("DeviceType " + v); }
    void setFileName(const QString& v) override { add("FileName " + v); }
    void setNotify(bool v) override { add(v ? "Notify true" : "Notify false"); }
    void setFrom(int v) override { add("From " + QString::number(v)); }
    void setCommand(const QString& v) override { add("Command " + v); }

  private:
    void add(const QString& what) { log_.push_back(name_ + ' ' + what); }
    QString name_;
    Log& log_;
};

// Answers boxes from a script (Ok once it runs out) and keeps what they showed.
class LoggingDialogs : public Dialogs {
  public:
    struct Shown {
        QString text;
        Buttons buttons;
        Icon icon;
        QString title;
    };
    explicit LoggingDialogs(Log& log) : log_(log) {}
    Answer message(const QString& text, Buttons buttons, Icon icon, const QString& title) override {
        shown.push_back({text, buttons, icon, title});
        log_.push_back("box " + title);
        if (answers.empty())
            return Answer::Ok;
        const Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // The file and text dialogs answer from their own scripts (cancelled once
    // each runs out), and keep what they were asked with.
    QString saveFileName(const QString& title, const QString& suggested, const QString&) override {
        log_.push_back("save dialog " + title);
        suggestedPaths.push_back(suggested);
        return next(savePaths);
    }
    QString openFileName(const QString& title, const QString& folder, const QString&) override {
        log_.push_back("open dialog " + title);
        openFolders.push_back(folder);
        return next(openPaths);
    }
    std::optional<QString> text(const QString& title, const QString& label,
                                int maxLength) override {
        log_.push_back("text dialog " + title);
        textsAsked.push_back({label, maxLength});
        if (texts.empty())
            return std::nullopt;
        return next(texts);
    }
    struct TextAsked {
        QString label;
        int maxLength;
    };
    std::deque<Answer> answers;
    std::vector<Shown> shown;
    std::deque<QString> savePaths, openPaths, texts;
    std::vector<QString> suggestedPaths, openFolders;
    std::vector<TextAsked> textsAsked;

  private:
    static QString next(std::deque<QString>& script) {
        if (script.empty())
            return {};
        QString value = script.front();
        script.pop_front();
        return value;
    }
    Log& log_;
};

} // namespace pelgor::fakes
