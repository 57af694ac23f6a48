#pragma once

// What the help viewer's tests share: the help file the build makes, waiting for
// the engines' threads, and a viewer with a recorded error list.

#include "windows/helpbrowser.h"
#include "windows/helpviewer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QHelpContentModel>
#include <QHelpEngine>
#include <QHelpIndexModel>
#include <QHelpSearchEngine>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#ifndef PELGOR_HELP_FILE
#error "PELGOR_HELP_FILE must name the help collection made by the build"
#endif

// Readable values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QUrl& url, std::ostream* out) {
    *out << '<' << url.toString().toStdString() << '>';
}

namespace pelgor::helptest {

inline const QString HelpFile = QStringLiteral(PELGOR_HELP_FILE);

// Runs the event loop until `done` holds. The engines read the help in their
// own threads; the deadline only keeps a broken build from hanging the run.
inline bool waitUntil(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(std::chrono::minutes(2));
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

struct Topic {
    QString title;
    QUrl url;
};

inline void collectTopics(QHelpContentModel* model, const QModelIndex& parent,
                          QList<Topic>& topics) {
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (QHelpContentItem* item = model->contentItemAt(index))
            topics.append({item->title(), item->url()});
        collectTopics(model, index, topics);
    }
}

class HelpViewerTest : public testing::Test {
  protected:
    QWidget owner;
    HelpViewer viewer{&owner};
    QStringList errors;
    int searches = 0;

    HelpViewerTest() {
        QObject::connect(&viewer, &HelpViewer::error,
                         [this](const QString& text) { errors.append(text); });
        QObject::connect(&viewer, &HelpViewer::searchFinished, [this](int) { ++searches; });
    }

    void SetUp() override {
        ASSERT_TRUE(QFileInfo(HelpFile).isFile()) << "the build makes " << HelpFile.toStdString();
    }

    QList<Topic> topics() {
        QList<Topic> all;
        if (viewer.engine())
            collectTopics(viewer.engine()->contentModel(), {}, all);
        return all;
    }

    QStringList keywords() {
        return viewer.engine() ? viewer.engine()->indexModel()->stringList() : QStringList();
    }

    // Runs a full-text search and gives the pages (file names) it found.
    QStringList searchPages(const QString& words) {
        const int before = searches;
        viewer.search(words);
        if (!waitUntil([&] { return searches > before; }))
            return {QStringLiteral("<no answer>")};
        QStringList pages;
        for (const QHelpSearchResult& result : viewer.searchResults())
            pages.append(result.url().fileName());
        pages.sort();
        return pages;
    }

    QString pageText() { return viewer.browser()->toPlainText(); }
};

} // namespace pelgor::helptest
